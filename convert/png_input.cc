// PNG files in a conversion: palette and grey pictures kept as they are, or every kind read as
// colours for --colors and --palette.
#include <array>

#include "convert/input.h"
#include "png/png_image.h"

namespace quillpix {
namespace {

// Reads a PNG's chunks up to its image data into the conversion; false, the failure
// recorded, when they are broken.
bool startPng(Conversion& conversion, PngReader& reader) {
  conversion.format = InputFormat::kPng;
  if (Outcome<PngError> read = reader.readFormat(); !read) {
    fail(conversion, ConversionError::kBrokenPng, ReportStage::kBeforeHeader, read.error());
    return false;
  }
  conversion.png = reader.format();
  conversion.bitsPerPixel = static_cast<uint16_t>(conversion.png.bitsPerPixel());
  return true;
}

// Reads the rows of a picture with index samples; records the failure and gives nothing when
// they cannot be read.
std::optional<PixelBlock> readIndexBlock(Conversion& conversion, PngReader& reader) {
  Result<PixelBlock, PngError> block = readIndexRows(reader);
  if (block) return std::move(*block);
  if (block.error().kind == PngErrorKind::kNoMemory) {
    fail(conversion, ConversionError::kNoMemory, ReportStage::kInRows);
  } else {
    fail(conversion, ConversionError::kBrokenPng, ReportStage::kInRows, block.error());
  }
  return std::nullopt;
}

// True when some pixel of the block has `index`.
bool blockHasIndex(const PixelBlock& block, uint32_t width, bool nibbles, uint8_t index) {
  for (uint32_t y = 0; y < block.rows(); ++y) {
    const uint8_t* row = block.row(y);
    for (uint32_t x = 0; x < width; ++x) {
      if ((nibbles ? nibbleAt(row, x) : row[x]) == index) return true;
    }
  }
  return false;
}

// A palette or grey PNG whose palette and index samples become the VKM file as they are.
void convertPngIndices(Conversion& conversion, PngReader& reader,
                       const ConversionSettings& settings) {
  const PngFormat& format = reader.format();
  if (!hasIndexSamples(format)) {
    return fail(conversion, ConversionError::kNeedsPalette, ReportStage::kAfterHeader);
  }
  std::vector<Rgb8> colours = indexedColours(format);
  conversion.paletteColours = colours;
  RowLayout layout;
  layout.width = format.width;
  layout.workWidth = workWidthFor(format.width, format.bitDepth < 8);
  layout.rowSize = static_cast<uint32_t>(format.rowBytes());
  layout.rows = format.height;
  if (!acceptLayout(conversion, layout)) return;
  std::optional<PixelBlock> block = readIndexBlock(conversion, reader);
  if (!block) return;
  if (!prepareIndices(conversion, *block, format.bitDepth < 8, colours, settings)) return;
  const std::optional<uint8_t> transparent = transparentIndex(format);
  const uint8_t given = settings.reduction.backgroundIndex;
  const uint8_t background = settings.backgroundGiven ? given : transparent.value_or(given);
  const bool usesTransparent = transparent && blockHasIndex(*block, conversion.layout->width,
                                                            format.bitDepth < 8, *transparent);
  finishIndices(conversion, std::move(colours), settings.reduction.fullColour, background,
                format.bitDepth <= 4 ? 4 : 8, std::move(*block));
  if (usesTransparent) conversion.image.transparentIndex = transparent;
}

// A picture of index samples as colours, its indices kept one a byte.
std::optional<RgbaPicture> readIndexPicture(Conversion& conversion, PngReader& reader,
                                            ByteBuffer& indices) {
  const PngFormat& format = reader.format();
  std::optional<PixelBlock> block = readIndexBlock(conversion, reader);
  if (!block) return std::nullopt;
  const bool nibbles = format.bitDepth < 8;
  std::optional<RgbaPicture> picture =
      expandIndices(*block, format.width, nibbles ? 4 : 8, indexedColours(format));
  std::optional<ByteBuffer> kept = indicesOf(*block, format.width, nibbles);
  if (!picture || !kept) {
    fail(conversion, ConversionError::kNoMemory, ReportStage::kInRows);
    return std::nullopt;
  }
  indices = std::move(*kept);
  const std::array<uint8_t, 256> alpha = indexAlpha(format);
  for (uint32_t y = 0; y < format.height; ++y) {
    uint8_t* pixel = picture->row(y);
    const uint8_t* index = indices.data() + uint64_t{y} * format.width;
    for (uint32_t x = 0; x < format.width; ++x, pixel += 4) pixel[3] = alpha[index[x]];
  }
  return picture;
}

// The pixels of a PNG of any colour type and depth as 8-bit RGBA; with `indices`, a picture of
// index samples keeps each pixel's index there too, one a byte. Records the failure and gives
// nothing when they cannot be read.
std::optional<RgbaPicture> readPngPicture(Conversion& conversion, PngReader& reader,
                                          const RowLayout& output, ByteBuffer* indices) {
  const PngFormat& format = reader.format();
  if (!acceptLayout(conversion, output)) return std::nullopt;
  if (indices != nullptr && hasIndexSamples(format)) {
    return readIndexPicture(conversion, reader, *indices);
  }
  std::optional<RgbaPicture> picture = RgbaPicture::allocate(format.width, format.height);
  if (!picture) {
    fail(conversion, ConversionError::kNoMemory, ReportStage::kInRows);
    return std::nullopt;
  }
  std::vector<uint8_t*> rows(format.height);
  for (uint32_t y = 0; y < format.height; ++y) rows[y] = picture->row(y);
  if (Outcome<PngError> read = reader.readRgbaRows(rows); !read) {
    fail(conversion, ConversionError::kBrokenPng, ReportStage::kInRows, read.error());
    return std::nullopt;
  }
  return picture;
}

std::span<const uint8_t> fileBytes(const ByteBuffer& fileImage) {
  // The file image ends with the extra 0 that loading adds.
  return fileImage.span().first(fileImage.size() - 1);
}

}  // namespace

void convertPng(Conversion& conversion, ByteBuffer fileImage, const ConversionSettings& settings,
                const GivenPalette* given) {
  PngReader reader(fileBytes(fileImage));
  if (!startPng(conversion, reader)) return;
  if (readsColours(settings, given)) {
    const PngFormat& format = reader.format();
    const RowLayout output = mappedLayout(settings, given, format.width, format.height,
                                          static_cast<uint32_t>(format.rowBytes()));
    ByteBuffer indices;
    std::optional<RgbaPicture> picture =
        readPngPicture(conversion, reader, output, given != nullptr ? &indices : nullptr);
    if (picture)
      finishColours(conversion, std::move(*picture), std::move(indices), settings, given);
  } else {
    convertPngIndices(conversion, reader, settings);
  }
  conversion.image.input = std::move(fileImage);
}

std::optional<RgbaPicture> decodePngPicture(Conversion& conversion, ByteBuffer fileImage) {
  PngReader reader(fileBytes(fileImage));
  if (!startPng(conversion, reader)) return std::nullopt;
  const PngFormat& format = reader.format();
  RowLayout output;
  output.width = format.width;
  output.workWidth = format.width;
  output.rowSize = static_cast<uint32_t>(format.rowBytes());
  output.rows = format.height;
  return readPngPicture(conversion, reader, output, nullptr);
}

}  // namespace quillpix
