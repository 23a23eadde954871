#include "convert/conversion.h"

#include "convert/given_palette.h"
#include "convert/input.h"
#include "reduce/search/reduction.h"
#include "vkm/vkm_file.h"

namespace quillpix {
namespace {

// The size test every picture passes before its rows are decoded.
std::optional<ConversionError> layoutError(const RowLayout& layout) {
  if (uint64_t{layout.width} * layout.rows == 0) return ConversionError::kEmptyBitmap;
  if (layout.width > kMaxDimension || layout.rows > kMaxDimension) {
    return ConversionError::kTooLarge;
  }
  return std::nullopt;
}

// Whether the rows of a built or given palette's picture hold two pixels a byte: for palettes of
// 16 colours or fewer (--colors=N counts N).
bool outputInNibbles(const ConversionSettings& settings, const GivenPalette* given) {
  if (settings.coloursGiven) return settings.reduction.colours <= 16;
  return given != nullptr && given->colours.size() <= 16;
}

void failReduction(Conversion& conversion, ReductionError error) {
  conversion.layout.reset();
  fail(conversion,
       error == ReductionError::kNoMemory ? ConversionError::kNoMemory
                                          : ConversionError::kBackgroundBeyondPalette,
       ReportStage::kAfterHeader);
}

// The palette's colours as the output holds them, the rows packed, and the summary line.
void finishPalettePicture(Conversion& conversion, std::vector<Rgb8> colours,
                          const PalettePicture& put, bool fullColour, bool nibbles, Dither dither) {
  std::optional<PixelBlock> block = packIndices(put.indices, nibbles);
  if (!block) return failReduction(conversion, ReductionError::kNoMemory);
  conversion.reduction =
      ReductionSummary{put.distinctColours, colours.size(), put.meanError, put.exact, dither};
  finishIndices(conversion, std::move(colours), fullColour, put.backgroundIndex, nibbles ? 4 : 8,
                std::move(*block));
  if (put.transparent) conversion.image.transparentIndex = put.backgroundIndex;
}

// Builds the palette of a picture read as colours and maps its pixels.
void finishReduction(Conversion& conversion, const RgbaPicture& picture,
                     const ConversionSettings& settings) {
  const ReductionSettings& reduction = settings.reduction;
  Result<PalettePicture, ReductionError> reduced = reduceColours(picture, reduction);
  if (!reduced) return failReduction(conversion, reduced.error());
  std::vector<Rgb8> colours;
  for (const ColourLevels& levels : reduced->palette) colours.push_back(expandLevels(levels));
  finishPalettePicture(conversion, std::move(colours), *reduced, reduction.fullColour,
                       reduction.colours <= 16, reduction.dither);
}

// Maps the picture onto the given palette, with colours built beside it for --colors.
void finishGivenPalette(Conversion& conversion, const RgbaPicture& picture,
                        const ByteBuffer* indices, const ConversionSettings& settings,
                        const GivenPalette& given) {
  std::vector<ColourLevels> palette;
  for (const Rgb8& colour : given.colours) {
    palette.push_back(entryLevelsOf(colour, settings.reduction.fullColour));
  }
  ReductionSettings reduction = settings.reduction;
  reduction.backgroundIndex = backgroundIndexOf(settings, &given);
  if (settings.coloursGiven) {
    Result<std::vector<ColourLevels>, ReductionError> beside =
        choosePaletteBeside(picture, palette, reduction);
    if (!beside) return failReduction(conversion, beside.error());
    palette = std::move(*beside);
  }
  const uint8_t* sourceIndices =
      indices != nullptr && indices->size() > 0 ? indices->data() : nullptr;
  Result<PalettePicture, ReductionError> mapped = mapOntoGivenPalette(
      picture, sourceIndices, palette, reduction.dither, reduction.backgroundIndex);
  if (!mapped) return failReduction(conversion, mapped.error());
  std::vector<Rgb8> colours = given.colours;
  for (size_t i = given.colours.size(); i < palette.size(); ++i) {
    colours.push_back(expandLevels(palette[i]));
  }
  finishPalettePicture(conversion, std::move(colours), *mapped, reduction.fullColour,
                       outputInNibbles(settings, &given), reduction.dither);
}

bool isPngImage(const ByteBuffer& fileImage) {
  // The file image ends with the extra 0 that loading adds.
  return fileImage.size() > 0 && hasPngSignature(fileImage.span().first(fileImage.size() - 1));
}

}  // namespace

void fail(Conversion& conversion, ConversionError error, ReportStage stage, PngError png) {
  conversion.failure = ConversionFailure{error, stage, std::move(png)};
}

bool acceptLayout(Conversion& conversion, const RowLayout& layout) {
  if (const std::optional<ConversionError> error = layoutError(layout)) {
    fail(conversion, *error, ReportStage::kInBitmap);
    return false;
  }
  conversion.layout = layout;
  return true;
}

bool readsColours(const ConversionSettings& settings, const GivenPalette* given) {
  return settings.coloursGiven || given != nullptr;
}

RowLayout mappedLayout(const ConversionSettings& settings, const GivenPalette* given,
                       uint32_t width, uint32_t rows, uint32_t sourceRowSize) {
  RowLayout layout;
  layout.width = width;
  layout.workWidth = workWidthFor(width, outputInNibbles(settings, given));
  layout.rowSize = sourceRowSize;
  layout.rows = rows;
  return layout;
}

void finishIndices(Conversion& conversion, std::vector<Rgb8> colours, bool fullColour,
                   uint8_t backgroundIndex, uint16_t outputBits, PixelBlock block) {
  ConvertedImage& image = conversion.image;
  image.palette = makePaletteTable(colours, fullColour);
  image.backgroundIndex = backgroundIndex;
  image.outputBits = outputBits;
  image.width = conversion.layout->width;
  image.block = std::move(block);
  conversion.paletteColours = std::move(colours);
}

void finishColours(Conversion& conversion, RgbaPicture picture, ByteBuffer indices,
                   const ConversionSettings& settings, const GivenPalette* given) {
  if (!prepareColours(conversion, picture, indices, settings, given)) return;
  if (given != nullptr) return finishGivenPalette(conversion, picture, &indices, settings, *given);
  finishReduction(conversion, picture, settings);
}

std::optional<PixelBlock> packIndices(const IndexPlane& indices, bool nibbles) {
  const uint32_t width = indices.width();
  std::optional<PixelBlock> block =
      PixelBlock::allocate(indices.height(), workWidthFor(width, nibbles));
  if (!block) return std::nullopt;
  for (uint32_t y = 0; y < indices.height(); ++y) {
    const uint8_t* source = indices.row(y);
    uint8_t* row = block->rowToFill(y);
    std::fill(row, row + block->rowLength(), 0);
    for (uint32_t x = 0; x < width; ++x) {
      if (nibbles) {
        setNibble(row, x, source[x]);
      } else {
        row[x] = source[x];
      }
    }
  }
  return block;
}

std::optional<ByteBuffer> indicesOf(const PixelBlock& block, uint32_t width, bool nibbles) {
  std::optional<ByteBuffer> indices = ByteBuffer::allocate(uint64_t{width} * block.rows());
  if (!indices) return std::nullopt;
  for (uint32_t y = 0; y < block.rows(); ++y) {
    const uint8_t* row = block.row(y);
    uint8_t* out = indices->data() + uint64_t{y} * width;
    for (uint32_t x = 0; x < width; ++x) out[x] = nibbles ? nibbleAt(row, x) : row[x];
  }
  return indices;
}

std::optional<RgbaPicture> expandIndices(const PixelBlock& block, uint32_t width, uint16_t bitCount,
                                         const std::vector<Rgb8>& table) {
  std::optional<RgbaPicture> picture = RgbaPicture::allocate(width, block.rows());
  if (!picture) return std::nullopt;
  for (uint32_t y = 0; y < block.rows(); ++y) {
    const uint8_t* row = block.row(y);
    uint8_t* out = picture->row(y);
    for (uint32_t x = 0; x < width; ++x, out += 4) {
      const uint8_t index = bitCount == 8 ? row[x] : nibbleAt(row, x);
      const Rgb8 colour = index < table.size() ? table[index] : Rgb8{};
      out[0] = colour.red, out[1] = colour.green, out[2] = colour.blue, out[3] = 0xFF;
    }
  }
  return picture;
}

uint8_t backgroundIndexOf(const ConversionSettings& settings, const GivenPalette* given) {
  const uint8_t background = settings.reduction.backgroundIndex;
  if (settings.backgroundGiven || given == nullptr) return background;
  return given->transparentIndex.value_or(background);
}

Conversion decodeConversion(ByteBuffer fileImage, const ConversionSettings& settings,
                            const GivenPalette* given) {
  Conversion conversion;
  if (isPngImage(fileImage)) {
    convertPng(conversion, std::move(fileImage), settings, given);
  } else {
    convertBmp(conversion, std::move(fileImage), settings, given);
  }
  return conversion;
}

DecodedPicture decodePicture(ByteBuffer fileImage) {
  DecodedPicture decoded;
  decoded.picture = isPngImage(fileImage)
                        ? decodePngPicture(decoded.conversion, std::move(fileImage))
                        : decodeBmpPicture(decoded.conversion, std::move(fileImage));
  return decoded;
}

std::vector<uint8_t> encodeVkmFile(const ConvertedImage& image) {
  const VkmHeader header = makeVkmHeader(image.backgroundIndex, image.outputBits, image.width,
                                         image.block.rows(), image.palette.colourCount);
  return joinParts(vkmFileParts(header, image.palette, image.block));
}

std::optional<std::vector<uint8_t>> encodeSavedPalette(const ConvertedImage& image,
                                                       PaletteKind kind, std::string_view name) {
  std::vector<Rgb8> colours;
  for (int i = 0; i < image.palette.colourCount; ++i) {
    colours.push_back(expandLevels(colourLevels(image.palette.word(i))));
  }
  return encodePaletteFile(kind, colours, image.transparentIndex, name);
}

}  // namespace quillpix
