#include "png/png_image.h"

#include <cstring>

#include "base/byte_buffer.h"

namespace quillpix {

bool hasIndexSamples(const PngFormat& format) {
  return format.colourType == PngColourType::kPalette ||
         (format.colourType == PngColourType::kGrey && format.bitDepth <= 8);
}

std::vector<Rgb8> indexedColours(const PngFormat& format) {
  if (format.colourType == PngColourType::kPalette) return format.palette;
  const int levels = 1 << format.bitDepth;
  std::vector<Rgb8> greys;
  for (int value = 0; value < levels; ++value) {
    const uint8_t grey = static_cast<uint8_t>(value * 255 / (levels - 1));
    greys.push_back({grey, grey, grey});
  }
  return greys;
}

std::optional<uint8_t> transparentIndex(const PngFormat& format) {
  for (size_t i = 0; i < format.paletteAlpha.size(); ++i) {
    if (format.paletteAlpha[i] == 0) return static_cast<uint8_t>(i);
  }
  if (format.colourType == PngColourType::kGrey && format.transparentSamples &&
      (*format.transparentSamples)[0] < (1u << format.bitDepth)) {
    return static_cast<uint8_t>((*format.transparentSamples)[0]);
  }
  return std::nullopt;
}

std::array<uint8_t, 256> indexAlpha(const PngFormat& format) {
  std::array<uint8_t, 256> alpha;
  alpha.fill(0xFF);
  if (format.colourType == PngColourType::kPalette) {
    for (size_t i = 0; i < format.paletteAlpha.size() && i < alpha.size(); ++i) {
      alpha[i] = format.paletteAlpha[i];
    }
  } else if (format.colourType == PngColourType::kGrey && format.transparentSamples &&
             (*format.transparentSamples)[0] < alpha.size()) {
    alpha[(*format.transparentSamples)[0]] = 0;
  }
  return alpha;
}

Result<PixelBlock, PngError> readIndexRows(PngReader& reader) {
  const PngFormat& format = reader.format();
  const uint32_t width = format.width;
  const uint32_t workWidth = workWidthFor(width, format.bitDepth < 8);
  std::optional<PixelBlock> block = PixelBlock::allocate(format.height, workWidth);
  if (!block) return failure(PngError::of(PngErrorKind::kNoMemory));

  // 4- and 8-bit rows are already in the output's packing and are read straight into the
  // block; 1- and 2-bit rows are read packed and unpacked to one index a nibble afterwards.
  const bool unpack = format.bitDepth < 4;
  const uint64_t packedBytes = unpack ? format.rowBytes() * format.height : 0;
  std::optional<ByteBuffer> packed = ByteBuffer::allocate(static_cast<size_t>(packedBytes));
  if (!packed) return failure(PngError::of(PngErrorKind::kNoMemory));
  std::vector<uint8_t*> rows(format.height);
  for (uint32_t y = 0; y < format.height; ++y) {
    rows[y] = unpack ? packed->data() + y * format.rowBytes() : block->rowToFill(y);
  }
  if (Outcome<PngError> read = reader.readRows(rows); !read) return failure(read.error());

  for (uint32_t y = 0; y < format.height; ++y) {
    uint8_t* row = block->rowToFill(y);
    if (unpack) {
      unpackToNibbles(rows[y], static_cast<uint16_t>(format.bitDepth), width, row);
    } else if (format.bitDepth == 4 && (width & 1)) {
      row[workWidth - 1] &= 0xF0;  // the nibble past the last pixel holds no pixel
    }
    if (workWidth & 1) row[workWidth] = 0;
  }
  return std::move(*block);
}

}  // namespace quillpix
