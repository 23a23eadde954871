// Builds small RGBA pictures in memory for the engine's tests, pixel by pixel.
#ifndef QUILLPIX_TESTS_PICTURE_BUILDER_H_
#define QUILLPIX_TESTS_PICTURE_BUILDER_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

#include "image/colour.h"

namespace quillpix::testing {

// A picture of `width` x `height` pixels of colour `at(x, y)`, fully opaque.
inline RgbaPicture pictureOf(uint32_t width, uint32_t height,
                             const std::function<Rgb8(uint32_t, uint32_t)>& at) {
  std::optional<RgbaPicture> picture = RgbaPicture::allocate(width, height);
  for (uint32_t y = 0; y < height; ++y) {
    uint8_t* row = picture->row(y);
    for (uint32_t x = 0; x < width; ++x) {
      const Rgb8 colour = at(x, y);
      row[4 * x] = colour.red, row[4 * x + 1] = colour.green, row[4 * x + 2] = colour.blue;
      row[4 * x + 3] = 255;
    }
  }
  return std::move(*picture);
}

}  // namespace quillpix::testing

#endif  // QUILLPIX_TESTS_PICTURE_BUILDER_H_
