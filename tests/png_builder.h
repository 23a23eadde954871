// Builds small PNG files in memory: RGBA pictures given pixel by pixel, and 8-bit palette
// pictures given index by index.
#ifndef QUILLPIX_TESTS_PNG_BUILDER_H_
#define QUILLPIX_TESTS_PNG_BUILDER_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "image/colour.h"
#include "png/png_codec.h"
#include "vkm/colour_word.h"

namespace quillpix::testing {

struct Pixel {
  uint8_t red, green, blue, alpha = 255;
};

inline ColourLevels levelsOfPixel(const Pixel& p) {
  return {scaleComponent(p.red), scaleComponent(p.green), scaleComponent(p.blue)};
}

// An RGBA PNG of `width` x `height` pixels given by `at(x, y)`.
inline std::vector<uint8_t> rgbaPng(uint32_t width, uint32_t height,
                                    const std::function<Pixel(uint32_t, uint32_t)>& at) {
  PngFormat format;
  format.width = width;
  format.height = height;
  format.colourType = PngColourType::kRgba;
  std::optional<std::vector<uint8_t>> png = encodePng(format, [&](uint32_t y, uint8_t* row) {
    for (uint32_t x = 0; x < width; ++x) {
      const Pixel p = at(x, y);
      row[4 * x] = p.red, row[4 * x + 1] = p.green, row[4 * x + 2] = p.blue,
              row[4 * x + 3] = p.alpha;
    }
  });
  EXPECT_TRUE(png.has_value());
  return png.value_or(std::vector<uint8_t>{});
}

// An 8-bit palette PNG whose table is `colours` (with tRNS `alpha`, which may be shorter) and
// whose pixels have the indices `at(x, y)`.
inline std::vector<uint8_t> palettePng(uint32_t width, uint32_t height,
                                       const std::vector<Rgb8>& colours,
                                       const std::vector<uint8_t>& alpha,
                                       const std::function<uint8_t(uint32_t, uint32_t)>& at) {
  PngFormat format;
  format.width = width;
  format.height = height;
  format.colourType = PngColourType::kPalette;
  format.palette = colours;
  format.paletteAlpha = alpha;
  std::optional<std::vector<uint8_t>> png = encodePng(format, [&](uint32_t y, uint8_t* row) {
    for (uint32_t x = 0; x < width; ++x) row[x] = at(x, y);
  });
  EXPECT_TRUE(png.has_value());
  return png.value_or(std::vector<uint8_t>{});
}

}  // namespace quillpix::testing

#endif  // QUILLPIX_TESTS_PNG_BUILDER_H_
