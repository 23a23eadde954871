// A picture in linear light, with the pixels that count marked: what the measures compare.
#ifndef QUILLPIX_COLOUR_LINEAR_PICTURE_H_
#define QUILLPIX_COLOUR_LINEAR_PICTURE_H_

#include <cstdint>
#include <vector>

#include "colour/colour_space.h"
#include "image/colour.h"

namespace quillpix {

struct LinearPicture {
  uint32_t width = 0, height = 0;
  std::vector<LinearRgb> colours;  // rows top first
  std::vector<uint8_t> counts;     // 1 for a pixel that counts (an opaque one), else 0
};

// The picture's colours in linear light; its opaque pixels count.
LinearPicture linearPictureOf(const RgbaPicture& picture);

}  // namespace quillpix

#endif  // QUILLPIX_COLOUR_LINEAR_PICTURE_H_
