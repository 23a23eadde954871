// Decoding and validating a VKM v3 file held in memory (layout: docs/vkm-format.md).
#ifndef QUILLPIX_VKM_VKM_READER_H_
#define QUILLPIX_VKM_VKM_READER_H_

#include <cstdint>
#include <span>
#include <vector>

#include "base/result.h"
#include "image/pixel_block.h"
#include "vkm/colour_word.h"

namespace quillpix {

// A decoded VKM image. `pixels` points into the bytes it was decoded from.
struct VkmImage {
  uint8_t backgroundIndex = 0;
  uint8_t pixelFormat = 0;  // 1: two pixels per byte, 2: one pixel per byte
  uint16_t width = 0;
  uint16_t height = 0;
  std::vector<uint16_t> colours;  // the colour words
  uint32_t rowLength = 0;         // bytes per stored row, even
  std::span<const uint8_t> pixels;

  // The palette index of pixel (x, y), y = 0 being the top row.
  uint8_t pixelIndex(uint32_t x, uint32_t y) const {
    const uint8_t* row = pixels.data() + size_t{y} * rowLength;
    if (pixelFormat == 2) return row[x];
    return nibbleAt(row, x);
  }
  // Bytes of a row that hold pixels, without the pad byte.
  uint32_t workWidth() const { return pixelFormat == 2 ? width : (width + 1u) / 2; }
};

// What is wrong with a file that is no valid VKM file, in the order the tests are made, with the
// figures that say it.
enum class VkmErrorKind {
  kShorterThanHeader,   // first: the file's length
  kWrongMagic,          //
  kUnknownVersion,      // first: the version
  kUnknownPixelFormat,  // first: the pixel format
  kEmptyImage,          // first and second: width and height
  kPaletteInHeader,     //
  kBadPaletteLength,    // first: the palette's length in bytes (negative when it ends first)
  kPaletteCut,          // first: where the palette ends, second: the file's length
  kNotAColourWord,      // first: the entry, second: the word
  kRowsCut,             // first: the rows, second: the length they need, third: the file's
  kExtraBytes,          // first: how many bytes follow the last row
};
struct VkmError {
  VkmErrorKind kind = VkmErrorKind::kWrongMagic;
  int64_t first = 0, second = 0, third = 0;
};

// Checks every field against the file's length before it is used; never reads outside `file`.
Result<VkmImage, VkmError> decodeVkmFile(std::span<const uint8_t> file);

}  // namespace quillpix

#endif  // QUILLPIX_VKM_VKM_READER_H_
