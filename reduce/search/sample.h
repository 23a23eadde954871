// The part of a picture that candidate palettes are judged on.
#ifndef QUILLPIX_REDUCE_SEARCH_SAMPLE_H_
#define QUILLPIX_REDUCE_SEARCH_SAMPLE_H_

#include <cstdint>
#include <optional>

#include "image/colour.h"

namespace quillpix {

// The sample candidates are judged on: the whole picture when it has at most `maxPixels`
// pixels, else a mosaic of eight tiles of about that many pixels in all (64 x 64 each for the
// usual size), six of them spread evenly across the picture and two chosen for the colours
// the others lack. Nothing when memory is short.
inline constexpr uint64_t kJudgedSamplePixels = 32768;
// The palette search judges only a few candidates, the estimate having chosen them, and a given
// palette's mapping is one of a few variants: a smaller sample does for both.
inline constexpr uint64_t kSearchSamplePixels = 16384;
std::optional<RgbaPicture> sampleForJudging(const RgbaPicture& picture,
                                            uint64_t maxPixels = kJudgedSamplePixels);

}  // namespace quillpix

#endif  // QUILLPIX_REDUCE_SEARCH_SAMPLE_H_
