#include "convert/conversion.h"

#include <array>

#include "base/file_replace.h"
#include "bmp/bmp_rows.h"
#include "bmp/colour_table.h"
#include "bmp/true_colour_rows.h"
#include "convert/report.h"
#include "png/png_image.h"
#include "reduce/palette_mapping.h"
#include "vkm/vkm_writer.h"

namespace quillpix {
namespace {

// Records the failure that ends the conversion.
void fail(Conversion& conversion, ConversionError error, ReportStage stage,
          std::string detail = "") {
  conversion.failure = ConversionFailure{error, stage, std::move(detail)};
}

// The size test every picture passes before its rows are decoded.
ConversionError layoutError(const RowLayout& layout) {
  if (uint64_t{layout.width} * layout.rows == 0) return ConversionError::kEmptyBitmap;
  if (layout.width > kMaxDimension || layout.rows > kMaxDimension) {
    return ConversionError::kTooLarge;
  }
  return ConversionError::kNone;
}

// Sets the bitmap section's geometry, or records the size failure under its "Bitmap bits" line.
bool acceptLayout(Conversion& conversion, const RowLayout& layout) {
  const ConversionError error = layoutError(layout);
  if (error != ConversionError::kNone) {
    fail(conversion, error, ReportStage::kInBitmap);
    return false;
  }
  conversion.layout = layout;
  return true;
}

ConversionError rowsError(RowsError error) {
  switch (error) {
    case RowsError::kNone:
      return ConversionError::kNone;
    case RowsError::kRowsBeyondFile:
      return ConversionError::kRowsBeyondFile;
    case RowsError::kNoMemory:
      return ConversionError::kNoMemory;
    case RowsError::kRunLengthTopDown:
      return ConversionError::kRunLengthTopDown;
    case RowsError::kRunLengthCutShort:
      return ConversionError::kRunLengthCutShort;
  }
  return ConversionError::kNoMemory;
}

// Whether the rows of a built or given palette's picture hold two pixels a byte: for palettes of
// 16 colours or fewer (--colors=N counts N).
bool outputInNibbles(const ConversionOptions& options) {
  if (options.reduction) return options.reduction->colours <= 16;
  return options.givenPalette && options.givenPalette->colours.size() <= 16;
}

// The output rows of a picture mapped onto a built or given palette.
RowLayout mappedLayout(const ConversionOptions& options, uint32_t width, uint32_t rows,
                       uint32_t sourceRowSize) {
  RowLayout layout;
  layout.width = width;
  layout.workWidth = workWidthFor(width, outputInNibbles(options));
  layout.rowSize = sourceRowSize;
  layout.rows = rows;
  return layout;
}

// The palette and rows of the finished picture.
void finish(Conversion& conversion, std::vector<Rgb8> colours, const ConversionOptions& options,
            uint8_t backgroundIndex, uint16_t outputBits, PixelBlock block) {
  ConvertedImage& image = conversion.image;
  image.palette = makePaletteTable(colours, options.fullColour);
  image.backgroundIndex = backgroundIndex;
  image.outputBits = outputBits;
  image.width = conversion.layout->width;
  image.block = std::move(block);
  conversion.paletteColours = std::move(colours);
}

void failMapping(Conversion& conversion, MappingStatus status) {
  conversion.layout.reset();
  fail(conversion,
       status == MappingStatus::kNoMemory ? ConversionError::kNoMemory
                                          : ConversionError::kBackgroundBeyondPalette,
       ReportStage::kAfterHeader);
}

// Builds the palette of a true-colour picture and maps its pixels.
void finishReduction(Conversion& conversion, const RgbaPicture& picture,
                     const ConversionOptions& options) {
  const ReductionOptions& reduction = *options.reduction;
  ReducedPicture reduced;
  switch (reduceColours(picture, reduction, reduced)) {
    case ReductionStatus::kDone:
      break;
    case ReductionStatus::kNoMemory:
      conversion.layout.reset();
      return fail(conversion, ConversionError::kNoMemory, ReportStage::kAfterHeader);
    case ReductionStatus::kBackgroundBeyondPalette:
      conversion.layout.reset();
      return fail(conversion, ConversionError::kBackgroundBeyondPalette, ReportStage::kAfterHeader);
  }
  if (options.mapAsGiven && !reduced.exact) {
    MappedPicture mapped;
    const PaletteMappingOptions mapping = {reduction.dither, reduced.backgroundIndex,
                                           reduction.colours <= 16};
    const MappingStatus status = mapOntoPalette(picture, nullptr, reduced.palette, mapping, mapped);
    if (status != MappingStatus::kDone) return failMapping(conversion, status);
    reduced.block = std::move(mapped.block);
    reduced.meanError = mapped.meanError;
  }
  std::vector<Rgb8> colours;
  for (const ColourLevels& levels : reduced.palette) colours.push_back(expandLevels(levels));
  conversion.reduction = ReductionSummary{reduced.distinctColours, colours.size(),
                                          reduced.meanError, reduced.exact, reduction.dither};
  finish(conversion, std::move(colours), options, reduced.backgroundIndex,
         reduction.colours <= 16 ? 4 : 8, std::move(reduced.block));
  if (reduced.transparent) conversion.image.transparentIndex = reduced.backgroundIndex;
}

// Maps the picture onto the given palette, with colours built beside it for --colors. A
// palette picture's `indices` (one a pixel, or empty) keep pixels on entries of their own index.
void finishGivenPalette(Conversion& conversion, const RgbaPicture& picture,
                        const ByteBuffer& indices, const ConversionOptions& options) {
  const GivenPalette& given = *options.givenPalette;
  std::vector<ColourLevels> palette;
  for (const Rgb8& colour : given.colours)
    palette.push_back(entryLevelsOf(colour, options.fullColour));
  const uint8_t background = backgroundIndexOf(options);
  const Dither dither = options.reduction ? options.reduction->dither : options.dither;
  if (options.reduction) {
    const std::vector<ColourLevels> fixed = palette;
    const MappingStatus status = buildBeside(picture, fixed, options.reduction->colours,
                                             options.fullColour, dither, background, palette);
    if (status != MappingStatus::kDone) return failMapping(conversion, status);
  }
  const bool nibbles = outputInNibbles(options);
  MappedPicture mapped;
  const MappingStatus status =
      mapOntoPalette(picture, indices.size() > 0 ? indices.data() : nullptr, palette,
                     PaletteMappingOptions{dither, background, nibbles}, mapped);
  if (status != MappingStatus::kDone) return failMapping(conversion, status);
  std::vector<Rgb8> colours = given.colours;
  for (size_t i = given.colours.size(); i < palette.size(); ++i) {
    colours.push_back(expandLevels(palette[i]));
  }
  conversion.reduction = ReductionSummary{mapped.distinctColours, colours.size(), mapped.meanError,
                                          mapped.exact, dither};
  finish(conversion, std::move(colours), options, background, nibbles ? 4 : 8,
         std::move(mapped.block));
  if (mapped.transparent) conversion.image.transparentIndex = background;
}

// The index of every pixel of a palette picture's rows, one a byte.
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

// A palette image's pixels as colours: each index takes its table entry (black beyond the
// table).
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

bool isIndexDepth(uint16_t bits) {
  return bits == 1 || bits == 2 || bits == 4 || bits == 8;
}

bool isTrueColourDepth(uint16_t bits) {
  return bits == 16 || bits == 24 || bits == 32;
}

// The pixels of a BMP as colours, for --colors and --palette: a palette image's indices looked
// up in its table (and, with `indices`, kept there one a byte), or true-colour rows decoded.
// Records the failure and gives nothing when they cannot be read.
std::optional<RgbaPicture> readBmpPicture(Conversion& conversion, const ConversionOptions& options,
                                          ByteBuffer* indices) {
  const BmpImage& image = conversion.bmp;
  const uint16_t bits = image.biBitCount;
  const RowLayout layout = computeRowLayout(image);
  const RowLayout output = mappedLayout(options, image.biWidth, layout.rows, layout.rowSize);
  std::optional<std::vector<Rgb8>> table;
  if (isIndexDepth(bits)) {
    table = readColourTable(image);
    if (!table) {
      fail(conversion, ConversionError::kWrongPalette, ReportStage::kInPalette);
      return std::nullopt;
    }
  } else if (!isTrueColourDepth(bits)) {
    fail(conversion, ConversionError::kUnsupportedDepth, ReportStage::kInBitmap);
    return std::nullopt;
  }
  if (!acceptLayout(conversion, output)) return std::nullopt;
  auto failInRows = [&](ConversionError error) {
    fail(conversion, error, ReportStage::kInRows);
    return std::nullopt;
  };
  std::optional<RgbaPicture> picture;
  if (table) {
    const DecodedRows decoded = decodeIndexRows(image, layout, options.backgroundIndex);
    if (!decoded.block) return failInRows(rowsError(decoded.error));
    const uint16_t blockBits = bits == 8 ? 8 : 4;
    picture = expandIndices(*decoded.block, image.biWidth, blockBits, *table);
    if (indices) {
      std::optional<ByteBuffer> kept = indicesOf(*decoded.block, image.biWidth, blockBits == 4);
      if (!kept) return failInRows(ConversionError::kNoMemory);
      *indices = std::move(*kept);
    }
  } else if (decodeTrueColourPicture(image, picture) == TrueColourStatus::kBeyondFile) {
    return failInRows(ConversionError::kRowsBeyondFile);
  }
  if (!picture) return failInRows(ConversionError::kNoMemory);
  return picture;
}

// A BMP whose colour table and index rows become the VKM file as they are.
void convertBmpIndices(Conversion& conversion, const ConversionOptions& options) {
  const BmpImage& image = conversion.bmp;
  std::optional<std::vector<Rgb8>> colours = readColourTable(image);
  if (!colours) return fail(conversion, ConversionError::kWrongPalette, ReportStage::kInPalette);
  conversion.paletteColours = std::move(colours);
  if (!isIndexDepth(image.biBitCount)) {
    return fail(conversion, ConversionError::kUnsupportedDepth, ReportStage::kInBitmap);
  }
  const RowLayout layout = computeRowLayout(image);
  if (!acceptLayout(conversion, layout)) return;
  DecodedRows decoded = decodeIndexRows(image, layout, options.backgroundIndex);
  if (!decoded.block) {
    return fail(conversion, rowsError(decoded.error), ReportStage::kInRows);
  }
  std::vector<Rgb8> table = std::move(*conversion.paletteColours);
  finish(conversion, std::move(table), options, options.backgroundIndex,
         image.biBitCount <= 4 ? 4 : 8, std::move(*decoded.block));
  conversion.image.input = std::move(conversion.bmp.data);
}

// Whether the pictures are read as colours (true-colour ones included), not kept as indices.
bool readsColours(const ConversionOptions& options) {
  return options.reduction || options.givenPalette;
}

// Decodes a BMP's headers into the conversion; false, the failure recorded, when the file is
// refused.
bool startBmp(Conversion& conversion, ByteBuffer fileImage, const ConversionOptions& options) {
  BmpHeaders headers = decodeBmpHeaders(std::move(fileImage), readsColours(options));
  conversion.bmp = std::move(headers.image);
  conversion.bitsPerPixel = conversion.bmp.biBitCount;
  switch (headers.error) {
    case BmpHeaderError::kNone:
      conversion.format = InputFormat::kBmp;
      return true;
    case BmpHeaderError::kNotBmp:
      fail(conversion, ConversionError::kNotAPicture, ReportStage::kDetection);
      return false;
    case BmpHeaderError::kTooShort:
      fail(conversion, ConversionError::kFileTooShort, ReportStage::kBeforeHeader);
      return false;
    case BmpHeaderError::kUnsupportedHeaderSize:
      fail(conversion, ConversionError::kUnsupportedHeaderSize, ReportStage::kBeforeHeader);
      return false;
    case BmpHeaderError::kCompressed:
      fail(conversion, ConversionError::kCompressed, ReportStage::kAfterHeader);
      return false;
  }
  return false;
}

void convertBmp(Conversion& conversion, ByteBuffer fileImage, const ConversionOptions& options) {
  if (!startBmp(conversion, std::move(fileImage), options)) return;
  if (options.givenPalette) {
    ByteBuffer indices;
    const std::optional<RgbaPicture> picture = readBmpPicture(conversion, options, &indices);
    if (picture) finishGivenPalette(conversion, *picture, indices, options);
    return;
  }
  if (!options.reduction) return convertBmpIndices(conversion, options);
  const std::optional<RgbaPicture> picture = readBmpPicture(conversion, options, nullptr);
  if (picture) finishReduction(conversion, *picture, options);
}

// A palette or grey PNG whose palette and index samples become the VKM file as they are.
void convertPngIndices(Conversion& conversion, PngReader& reader,
                       const ConversionOptions& options) {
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
  std::optional<PixelBlock> block;
  switch (readIndexRows(reader, block)) {
    case PngRowsStatus::kRead:
      break;
    case PngRowsStatus::kNoMemory:
      return fail(conversion, ConversionError::kNoMemory, ReportStage::kInRows);
    case PngRowsStatus::kBroken:
      return fail(conversion, ConversionError::kBrokenPng, ReportStage::kInRows, reader.error());
  }
  const std::optional<uint8_t> transparent = transparentIndex(format);
  const uint8_t background = options.backgroundGiven
                                 ? options.backgroundIndex
                                 : transparent.value_or(options.backgroundIndex);
  const bool nibbles = format.bitDepth < 8;
  finish(conversion, std::move(colours), options, background, format.bitDepth <= 4 ? 4 : 8,
         std::move(*block));
  if (transparent && blockHasIndex(conversion.image.block, format.width, nibbles, *transparent)) {
    conversion.image.transparentIndex = transparent;
  }
}

// The pixels of a PNG of any colour type and depth as 8-bit RGBA; with `indices`, a picture of
// index samples keeps each pixel's index there too, one a byte. Records the failure and gives
// nothing when they cannot be read.
std::optional<RgbaPicture> readPngPicture(Conversion& conversion, PngReader& reader,
                                          const ConversionOptions& options, ByteBuffer* indices) {
  const PngFormat& format = reader.format();
  const RowLayout output =
      mappedLayout(options, format.width, format.height, static_cast<uint32_t>(format.rowBytes()));
  if (!acceptLayout(conversion, output)) return std::nullopt;
  auto failInRows = [&](ConversionError error, std::string detail = "") {
    fail(conversion, error, ReportStage::kInRows, std::move(detail));
    return std::nullopt;
  };
  std::optional<RgbaPicture> picture;
  if (indices && hasIndexSamples(format)) {
    std::optional<PixelBlock> block;
    switch (readIndexRows(reader, block)) {
      case PngRowsStatus::kRead:
        break;
      case PngRowsStatus::kNoMemory:
        return failInRows(ConversionError::kNoMemory);
      case PngRowsStatus::kBroken:
        return failInRows(ConversionError::kBrokenPng, reader.error());
    }
    const bool nibbles = format.bitDepth < 8;
    picture = expandIndices(*block, format.width, nibbles ? 4 : 8, indexedColours(format));
    std::optional<ByteBuffer> kept = indicesOf(*block, format.width, nibbles);
    if (!picture || !kept) return failInRows(ConversionError::kNoMemory);
    *indices = std::move(*kept);
    const std::array<uint8_t, 256> alpha = indexAlpha(format);
    for (uint32_t y = 0; y < format.height; ++y) {
      uint8_t* pixel = picture->row(y);
      const uint8_t* index = indices->data() + uint64_t{y} * format.width;
      for (uint32_t x = 0; x < format.width; ++x, pixel += 4) pixel[3] = alpha[index[x]];
    }
  } else {
    picture = RgbaPicture::allocate(format.width, format.height);
    if (!picture) return failInRows(ConversionError::kNoMemory);
    std::vector<uint8_t*> rows(format.height);
    for (uint32_t y = 0; y < format.height; ++y) rows[y] = picture->row(y);
    if (!reader.readRgbaRows(rows)) return failInRows(ConversionError::kBrokenPng, reader.error());
  }
  return picture;
}

// --colors and --palette for a PNG.
void reducePng(Conversion& conversion, PngReader& reader, const ConversionOptions& options) {
  ByteBuffer indices;
  const std::optional<RgbaPicture> picture =
      readPngPicture(conversion, reader, options, options.givenPalette ? &indices : nullptr);
  if (!picture) return;
  if (options.givenPalette) {
    finishGivenPalette(conversion, *picture, indices, options);
  } else {
    finishReduction(conversion, *picture, options);
  }
}

// Reads a PNG's chunks up to its image data into the conversion; false, the failure
// recorded, when they are broken.
bool startPng(Conversion& conversion, PngReader& reader) {
  conversion.format = InputFormat::kPng;
  if (!reader.readFormat()) {
    fail(conversion, ConversionError::kBrokenPng, ReportStage::kBeforeHeader, reader.error());
    return false;
  }
  conversion.png = reader.format();
  conversion.bitsPerPixel = static_cast<uint16_t>(conversion.png.bitsPerPixel());
  return true;
}

void convertPng(Conversion& conversion, ByteBuffer fileImage, const ConversionOptions& options) {
  // The file image ends with the extra 0 that loading adds.
  PngReader reader(fileImage.span().first(fileImage.size() - 1));
  if (!startPng(conversion, reader)) return;
  if (readsColours(options)) {
    reducePng(conversion, reader, options);
  } else {
    convertPngIndices(conversion, reader, options);
  }
  conversion.image.input = std::move(fileImage);
}

}  // namespace

uint8_t backgroundIndexOf(const ConversionOptions& options) {
  if (options.backgroundGiven || !options.givenPalette) return options.backgroundIndex;
  return options.givenPalette->transparentIndex.value_or(options.backgroundIndex);
}

DecodedPicture decodePicture(ByteBuffer fileImage) {
  DecodedPicture decoded;
  Conversion& conversion = decoded.conversion;
  ConversionOptions options;
  options.reduction = ReductionOptions{};  // pictures of every kind are read as colours
  if (fileImage.size() > 0 && hasPngSignature(fileImage.span().first(fileImage.size() - 1))) {
    PngReader reader(fileImage.span().first(fileImage.size() - 1));
    if (startPng(conversion, reader)) {
      decoded.picture = readPngPicture(conversion, reader, options, nullptr);
    }
  } else if (startBmp(conversion, std::move(fileImage), options)) {
    decoded.picture = readBmpPicture(conversion, options, nullptr);
  }
  return decoded;
}

Conversion decodeConversion(ByteBuffer fileImage, const ConversionOptions& options) {
  Conversion conversion;
  if (fileImage.size() > 0 && hasPngSignature(fileImage.span().first(fileImage.size() - 1))) {
    convertPng(conversion, std::move(fileImage), options);
  } else {
    convertBmp(conversion, std::move(fileImage), options);
  }
  return conversion;
}

std::optional<ConvertedImage> convertFileImage(ByteBuffer fileImage, const std::string& fileName,
                                               const ConversionOptions& options, std::FILE* out) {
  Conversion conversion = decodeConversion(std::move(fileImage), options);
  if (!printConversion(conversion, fileName, options, out)) return std::nullopt;
  return std::move(conversion.image);
}

std::vector<uint8_t> encodeVkmFile(const ConvertedImage& image) {
  const VkmHeader header = makeVkmHeader(image.backgroundIndex, image.outputBits, image.width,
                                         image.block.rows(), image.palette.colourCount);
  return joinParts(vkmFileParts(header, image.palette, image.block));
}

bool writeOutputFile(const OutputName& name, const ConvertedImage& image, std::FILE* out,
                     const PaletteToSave* palette) {
  const VkmHeader header = makeVkmHeader(image.backgroundIndex, image.outputBits, image.width,
                                         image.block.rows(), image.palette.colourCount);
  if (!name.valid) {
    printWriteFailure(name.path, out);
    return false;
  }
  StagedFile vkm(name.path, vkmFileParts(header, image.palette, image.block));
  if (!vkm.written()) {
    printWriteFailure(name.path, out);
    return false;
  }
  if (palette == nullptr) {
    if (vkm.commit()) return true;
    printWriteFailure(name.path, out);
    return false;
  }
  const std::span<const uint8_t> paletteBytes = palette->bytes;
  StagedFile saved(palette->path, std::span<const std::span<const uint8_t>>(&paletteBytes, 1));
  if (!saved.written()) {
    printWriteFailure(palette->path, out);
    return false;
  }
  if (!vkm.commit()) {
    printWriteFailure(name.path, out);
    return false;
  }
  if (!saved.commit()) {
    printWriteFailure(palette->path, out);
    return false;
  }
  return true;
}

std::optional<std::vector<uint8_t>> encodeSavedPalette(const ConvertedImage& image,
                                                       PaletteOutput output,
                                                       std::string_view name) {
  std::vector<Rgb8> colours;
  for (int i = 0; i < image.palette.colourCount; ++i) {
    colours.push_back(expandLevels(colourLevels(image.palette.word(i))));
  }
  return encodePaletteFile(output, colours, image.transparentIndex, name);
}

}  // namespace quillpix
