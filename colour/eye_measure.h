// How far a colour-reduced picture is from its original as the eye sees them from a viewing
// distance: S-CIELAB (Zhang & Wandell, "A spatial extension of CIELAB for digital color image
// reproduction", SID 1996). Both pictures go to opponent colours (luminance, red-green,
// blue-yellow), each opponent channel is blurred by that channel's sum of Gaussians, sized in
// degrees of visual angle, and the blurred pictures are compared pixel by pixel in CIELAB with
// CIEDE2000. A dither pattern finer than the eye resolves costs little; a coarser one costs.
#ifndef QUILLPIX_COLOUR_EYE_MEASURE_H_
#define QUILLPIX_COLOUR_EYE_MEASURE_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "colour/linear_picture.h"

namespace quillpix {

// A 320-pixel-wide screen seen under about 13 degrees of visual angle: its pixels per degree.
inline constexpr double kDefaultPixelsPerDegree = 320.0 / 13.0;

// How the wide Gaussians are applied: exactly, tap by tap, or approximated by a cascade of three
// boxes whose cost does not grow with their width, with the difference then taken at one pixel
// of each 2 x 2 block (within a per cent or so of the exact figure; for judging many candidates
// against one original).
enum class EyeFiltering { kExact, kFast };

// The original, filtered once; others are measured against it.
class EyeReference {
 public:
  // `pixelsPerDegree` must be positive and finite; with anything else, or an original whose
  // channels or counts are not width*height long, every distance is infinite.
  explicit EyeReference(const LinearPicture& original,
                        double pixelsPerDegree = kDefaultPixelsPerDegree,
                        EyeFiltering filtering = EyeFiltering::kExact);

  // Mean CIEDE2000 difference over counted pixels between the filtered original and `other`
  // (same size) filtered the same way. The original's counts say which pixels count for both
  // pictures; `other.counts` is not read. A picture of another size is infinitely far; with no
  // counted pixels the distance is 0.
  double distanceTo(const LinearPicture& other) const;

 private:
  // One Gaussian of an opponent channel's kernel, as taps along one axis.
  struct Lobe {
    int channel = 0;            // 0 luminance, 1 red-green, 2 blue-yellow
    float weight = 0;           // its share of the channel's kernel; a channel's shares sum to 1
    std::vector<float> taps;    // 2 * radius + 1 taps summing to 1, or
    std::vector<int> boxRadii;  // the radii of the boxes that stand in for them
    // 1 / (the taps' total weight over the pixels that count), per pixel; 0 for pixels that do
    // not count. Kept as a whole plane only when some pixel does not count: otherwise it is
    // the product of the per-column and per-row totals, which need far less memory.
    std::vector<float> inverseTotal;
    std::vector<float> inverseAlongX, inverseAlongY;
  };

  // The picture's three opponent channels, each blurred by its lobes over the pixels that
  // count, into `blurred` (three planes); `source`, `across` and `row` are scratch.
  void blurOpponents(const LinearPicture& picture, std::array<std::vector<float>, 3>& blurred,
                     std::vector<float>& source, std::vector<float>& across,
                     std::vector<float>& row) const;

  bool usable_ = false;
  bool fast_ = false;
  uint32_t width_ = 0, height_ = 0;
  std::vector<uint8_t> counts_;
  size_t counted_ = 0;
  std::vector<Lobe> lobes_;
  std::array<std::vector<float>, 3> blurred_;  // the filtered original in opponent colours
  std::vector<float> labL_, labA_, labB_;      // and in CIELAB
};

}  // namespace quillpix

#endif  // QUILLPIX_COLOUR_EYE_MEASURE_H_
