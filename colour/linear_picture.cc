#include "colour/linear_picture.h"

namespace quillpix {

LinearPicture linearPictureOf(const RgbaPicture& picture) {
  LinearPicture linear;
  linear.width = picture.width();
  linear.height = picture.height();
  for (uint32_t y = 0; y < picture.height(); ++y) {
    const uint8_t* pixel = picture.row(y);
    for (uint32_t x = 0; x < picture.width(); ++x, pixel += 4) {
      linear.colours.push_back(toLinear(pixel[0], pixel[1], pixel[2]));
      linear.counts.push_back(pixel[3] >= kOpaqueAlpha ? 1 : 0);
    }
  }
  return linear;
}

}  // namespace quillpix
