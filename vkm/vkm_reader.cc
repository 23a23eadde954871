#include "vkm/vkm_reader.h"

#include "base/byte_order.h"
#include "vkm/vkm_file.h"

namespace quillpix {
namespace {

Failure<VkmError> refuse(VkmErrorKind kind, int64_t first = 0, int64_t second = 0,
                         int64_t third = 0) {
  return failure(VkmError{kind, first, second, third});
}

// The palette: every colour word between the two offsets, each of levels 0 to 24.
Outcome<VkmError> readColourWords(std::span<const uint8_t> file, uint32_t paletteStart,
                                  uint32_t pixelStart, VkmImage& image) {
  for (uint32_t at = paletteStart; at < pixelStart; at += 2) {
    const uint16_t word = readLe16(file, at);
    const ColourLevels levels = colourLevels(word);
    if ((word & 0x8000) != 0 || levels.red > 24 || levels.green > 24 || levels.blue > 24) {
      return refuse(VkmErrorKind::kNotAColourWord, int64_t(image.colours.size()), word);
    }
    image.colours.push_back(word);
  }
  return Done{};
}

}  // namespace

Result<VkmImage, VkmError> decodeVkmFile(std::span<const uint8_t> file) {
  if (file.size() < kVkmHeaderSize) {
    return refuse(VkmErrorKind::kShorterThanHeader, int64_t(file.size()));
  }
  if (file[0] != 0x7F || file[1] != 'V' || file[2] != 'K' || file[3] != 'M') {
    return refuse(VkmErrorKind::kWrongMagic);
  }
  if (file[4] != kVkmVersion) return refuse(VkmErrorKind::kUnknownVersion, file[4]);
  VkmImage image;
  image.backgroundIndex = file[5];
  image.pixelFormat = file[7];
  if (image.pixelFormat != 1 && image.pixelFormat != 2) {
    return refuse(VkmErrorKind::kUnknownPixelFormat, image.pixelFormat);
  }
  image.width = readLe16(file, 8);
  image.height = readLe16(file, 10);
  if (image.width == 0 || image.height == 0) {
    return refuse(VkmErrorKind::kEmptyImage, image.width, image.height);
  }
  // Both offsets count from the end of their own field.
  const uint32_t paletteStart = 14u + readLe16(file, 12);
  const uint32_t pixelStart = 16u + readLe16(file, 14);
  if (paletteStart < kVkmHeaderSize) return refuse(VkmErrorKind::kPaletteInHeader);
  if (pixelStart < paletteStart || (pixelStart - paletteStart) % 2 != 0 ||
      pixelStart - paletteStart < 2 || pixelStart - paletteStart > 512) {
    return refuse(VkmErrorKind::kBadPaletteLength, int64_t{pixelStart} - paletteStart);
  }
  if (file.size() < pixelStart) {
    return refuse(VkmErrorKind::kPaletteCut, pixelStart, int64_t(file.size()));
  }
  if (Outcome<VkmError> read = readColourWords(file, paletteStart, pixelStart, image); !read) {
    return failure(read.error());
  }
  image.rowLength = image.workWidth() + (image.workWidth() & 1);
  const uint64_t expectedLength = uint64_t{pixelStart} + uint64_t{image.rowLength} * image.height;
  if (file.size() < expectedLength) {
    return refuse(VkmErrorKind::kRowsCut, image.height, int64_t(expectedLength),
                  int64_t(file.size()));
  }
  if (file.size() > expectedLength) {
    return refuse(VkmErrorKind::kExtraBytes, int64_t(file.size() - expectedLength));
  }
  image.pixels = file.subspan(pixelStart);
  return image;
}

}  // namespace quillpix
