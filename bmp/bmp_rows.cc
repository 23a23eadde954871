#include "bmp/bmp_rows.h"

#include <cstdlib>
#include <cstring>

#include "bmp/rle_decoder.h"

namespace quillpix {
namespace {

// A block whose pixels all hold `index` (one a byte, or one a nibble when `nibbles`), with the
// unused last nibble of an odd-width 4-bit row and every pad byte 0.
std::optional<PixelBlock> filledBlock(const RowLayout& layout, uint32_t width, bool nibbles,
                                      uint8_t index) {
  std::optional<PixelBlock> block = PixelBlock::allocate(layout.rows, layout.workWidth);
  if (!block) return std::nullopt;
  const uint8_t fill = nibbles ? static_cast<uint8_t>(index << 4 | index) : index;
  const uint32_t workWidth = layout.workWidth;
  for (uint32_t i = 0; i < block->rows(); ++i) {
    uint8_t* row = block->rowToFill(i);
    std::memset(row, fill, workWidth);
    if (nibbles && (width & 1)) row[workWidth - 1] &= 0xF0;
    if (workWidth & 1) row[workWidth] = 0;
  }
  return block;
}

std::span<const uint8_t> bytesFrom(const BmpImage& image, uint64_t offset) {
  const std::span<const uint8_t> bytes = image.bytes();
  return offset < bytes.size() ? bytes.subspan(static_cast<size_t>(offset))
                               : std::span<const uint8_t>();
}

Result<PixelBlock, RowsError> decodeRunLengthImage(const BmpImage& image, const RowLayout& layout,
                                                   uint8_t backgroundIndex) {
  if (layout.topDown) return failure(RowsError::kRunLengthTopDown);
  const bool rle4 = image.biCompression == kCompressionRle4;
  // Skipped pixels are how run-length writers mark background.
  const uint8_t skipped = rle4 && backgroundIndex >= 16 ? 0 : backgroundIndex;
  std::optional<PixelBlock> block = filledBlock(layout, image.biWidth, rle4, skipped);
  if (!block) return failure(RowsError::kNoMemory);
  if (!decodeRunLengthRows(bytesFrom(image, image.bfOffBits),
                           rle4 ? RleEncoding::kRle4 : RleEncoding::kRle8, image.biWidth, *block)) {
    return failure(RowsError::kRunLengthCutShort);
  }
  return std::move(*block);
}

Result<PixelBlock, RowsError> decodeStoredImage(const BmpImage& image, const RowLayout& layout) {
  const StoredRows stored = storedRowsOf(image, layout);
  if (!storedRowsFit(stored, layout.rows)) return failure(RowsError::kRowsBeyondFile);
  // 4- and 8-bit rows are already in the output's packing: they are written from the loaded
  // file itself.
  if (stored.bitCount >= 4) return storedRowsInPlace(stored, layout.rows);
  std::optional<PixelBlock> block = PixelBlock::allocate(layout.rows, layout.workWidth);
  if (!block) return failure(RowsError::kNoMemory);
  unpackStoredRows(stored, *block);
  return std::move(*block);
}

}  // namespace

RowLayout computeRowLayout(const BmpImage& image) {
  RowLayout layout;
  const uint32_t width = image.biWidth;
  layout.width = width;
  layout.workWidth = workWidthFor(width, image.biBitCount != 8);
  const uint64_t rowBits = uint64_t{image.biBitCount} * width;
  layout.rowSize = static_cast<uint32_t>(((rowBits + 31) >> 5) * 4);
  layout.rows = static_cast<uint32_t>(std::llabs(int64_t{image.biHeight}));
  layout.topDown = image.biHeight < 0;
  return layout;
}

StoredRows storedRowsOf(const BmpImage& image, const RowLayout& layout) {
  StoredRows stored;
  stored.pixels = bytesFrom(image, image.bfOffBits);
  stored.bitCount = image.biBitCount;
  stored.width = image.biWidth;
  stored.rowSize = layout.rowSize;
  stored.topDown = layout.topDown;
  return stored;
}

Result<PixelBlock, RowsError> decodeIndexRows(const BmpImage& image, const RowLayout& layout,
                                              uint8_t backgroundIndex) {
  // Run-length data of another depth than the image's would be written with the wrong packing.
  if (!isDecodableCompression(image, false)) return failure(RowsError::kUndecodableCompression);
  return image.isRunLengthEncoded() ? decodeRunLengthImage(image, layout, backgroundIndex)
                                    : decodeStoredImage(image, layout);
}

}  // namespace quillpix
