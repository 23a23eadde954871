#include "app/preview_files.h"

#include "bmp/bmp_writer.h"
#include "png/png_codec.h"

namespace quillpix {

std::optional<std::vector<uint8_t>> encodePreviewPng(
    const VkmImage& image, const std::vector<Rgb8>& palette,
    const std::vector<std::pair<std::string, std::string>>& text) {
  PngFormat format;
  format.text = text;
  format.width = image.width;
  format.height = image.height;
  format.bitDepth = 8;
  format.colourType = PngColourType::kPalette;
  format.palette = palette;
  return encodePng(format, [&](uint32_t y, uint8_t* row) {
    for (uint32_t x = 0; x < image.width; ++x) row[x] = image.pixelIndex(x, y);
  });
}

std::vector<uint8_t> encodePreviewBmp(const VkmImage& image, const std::vector<Rgb8>& palette) {
  const uint16_t bitCount = image.pixelFormat == 1 ? 4 : 8;
  const uint32_t rowSize = bmpRowSize(bitCount, image.width);
  BmpHeaderFields fields;
  fields.biWidth = image.width;
  fields.biHeight = image.height;
  fields.biBitCount = bitCount;
  fields.biClrUsed = static_cast<uint32_t>(palette.size());
  fields.bfOffBits = 54 + 4 * fields.biClrUsed;
  fields.biSizeImage = rowSize * image.height;
  fields.bfSize = fields.bfOffBits + fields.biSizeImage;

  std::vector<uint8_t> file;
  file.reserve(fields.bfSize);
  appendBmpHeaders(file, fields);
  for (const Rgb8& colour : palette) appendBmpColour(file, colour.red, colour.green, colour.blue);
  // Stored rows run bottom-up; each takes the VKM row's pixel bytes, pad byte dropped.
  for (uint32_t stored = 0; stored < image.height; ++stored) {
    const uint8_t* row = image.pixels.data() + size_t{image.height - 1 - stored} * image.rowLength;
    file.insert(file.end(), row, row + image.workWidth());
    file.resize(file.size() + rowSize - image.workWidth(), 0);
  }
  return file;
}

}  // namespace quillpix
