// Two measures of a colour-reduced picture for bench/quality, beside the blurred and eye judges:
// the pixel-level noise a viewer sees on the target's screen, and the worst region of the
// picture, where a mean over the whole hides a feature given away.
#ifndef QUILLPIX_BENCH_PICTURE_MEASURES_H_
#define QUILLPIX_BENCH_PICTURE_MEASURES_H_

#include <cstdint>
#include <vector>

#include "colour/colour_space.h"
#include "colour/linear_picture.h"

namespace quillpix {

// A viewer of a 320-pixel screen, from a desk or a sofa, sees 12 to 24 of its pixels a degree;
// the measures take the middle of that range (their geometric mean).
inline constexpr double kNoisePixelsPerDegree = 17.0;

// The side of the regions the worst region is chosen among, and the step between them.
inline constexpr uint32_t kRegionSide = 24;
inline constexpr uint32_t kRegionStride = 8;

struct NoiseFigures {
  double mean = 0;   // root mean square over the counted pixels, in CIELAB lightness units
  double worst = 0;  // the same over the worst region
};

// Pixel-level noise: what the viewer sees of the difference between `converted` and the
// original that the blurred judge averages away (see picture_measures.cc).
NoiseFigures measureNoise(const LinearPicture& original, const std::vector<LinearRgb>& converted,
                          double pixelsPerDegree = kNoisePixelsPerDegree);

// The largest mean of `values` (one a pixel of a width x height picture) over a square region of
// kRegionSide pixels a side (the whole of a smaller side), at positions kRegionStride apart and
// flush with the far edges; pixels whose count is 0 are left out, and so is a region of fewer
// than half counted pixels unless no region has more.
double worstRegionMean(const std::vector<double>& values, const std::vector<uint8_t>& counts,
                       uint32_t width, uint32_t height);

// The blurred judge's distance pixel by pixel: OKLab distance x 100 between the two pictures,
// each blurred as BlurredReference blurs; 0 where the original's pixel does not count.
std::vector<double> blurredDistances(const LinearPicture& original,
                                     const std::vector<LinearRgb>& converted);

}  // namespace quillpix

#endif  // QUILLPIX_BENCH_PICTURE_MEASURES_H_
