// What the ways of mapping pixels share: which pixels they map, and the small caches they keep.
#ifndef QUILLPIX_REDUCE_MAP_MAP_COMMON_H_
#define QUILLPIX_REDUCE_MAP_MAP_COMMON_H_

#include <algorithm>
#include <cstdint>

#include "colour/colour_space.h"
#include "image/colour.h"

namespace quillpix {

// Answers kept by a hash of what they answer (reduce/grid/level_grid.h colourSlot): 2^14 of
// them, and a key no colour has.
inline constexpr uint32_t kRememberedBits = 14;
inline constexpr uint32_t kNoKey = 0xFFFFFFFF;

inline bool isTransparent(const uint8_t* pixel) {
  return pixel[3] < kOpaqueAlpha;
}

inline LinearRgb clampUnit(LinearRgb c) {
  return {std::clamp(c.red, 0.0f, 1.0f), std::clamp(c.green, 0.0f, 1.0f),
          std::clamp(c.blue, 0.0f, 1.0f)};
}

// A run of rows of a picture to map: [firstRow, endRow), each pixel's index written to
// `indices` (one byte a pixel, rows top first). Transparent pixels get `transparentIndex`; with
// `forced` (one value a pixel), a pixel whose value is not negative takes that index.
struct RowsToMap {
  const RgbaPicture& picture;
  uint32_t firstRow, endRow;
  uint8_t transparentIndex;
  const int16_t* forced;
  uint8_t* indices;
};

// Visits the opaque pixels of the rows that no entry is forced on, and writes what
// `indexOf(pixel, x, y)` gives for each; the others get the transparent index or their forced
// entry.
template <typename IndexOf>
void mapFreePixels(const RowsToMap& rows, IndexOf indexOf) {
  const RgbaPicture& picture = rows.picture;
  for (uint32_t y = rows.firstRow; y < rows.endRow; ++y) {
    const uint8_t* pixel = picture.row(y);
    uint8_t* out = rows.indices + uint64_t{y} * picture.width();
    const int16_t* mustTake =
        rows.forced != nullptr ? rows.forced + uint64_t{y} * picture.width() : nullptr;
    for (uint32_t x = 0; x < picture.width(); ++x, pixel += 4) {
      if (isTransparent(pixel)) {
        out[x] = rows.transparentIndex;
      } else if (mustTake != nullptr && mustTake[x] >= 0) {
        out[x] = static_cast<uint8_t>(mustTake[x]);
      } else {
        out[x] = indexOf(pixel, x, y);
      }
    }
  }
}

}  // namespace quillpix

#endif  // QUILLPIX_REDUCE_MAP_MAP_COMMON_H_
