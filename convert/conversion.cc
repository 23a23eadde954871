#include "convert/conversion.h"

#include "base/file_replace.h"
#include "bmp/bmp_rows.h"
#include "bmp/colour_table.h"
#include "bmp/true_colour_rows.h"
#include "convert/report.h"
#include "png/png_image.h"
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

// The output rows of a reduced picture: two pixels a byte for 16 colours or fewer.
RowLayout reducedLayout(const ReductionOptions& reduction, uint32_t width, uint32_t rows,
                        uint32_t sourceRowSize) {
  RowLayout layout;
  layout.width = width;
  layout.workWidth = workWidthFor(width, reduction.colours <= 16);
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

// Builds the palette of a true-colour picture and maps its pixels. `output` is the geometry of
// the reduced rows, already checked.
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
  std::vector<Rgb8> colours;
  for (const ColourLevels& levels : reduced.palette) colours.push_back(expandLevels(levels));
  conversion.reduction = ReductionSummary{reduced.distinctColours, colours.size(),
                                          reduced.meanError, reduced.exact, reduction.dither};
  finish(conversion, std::move(colours), options, reduced.backgroundIndex,
         reduction.colours <= 16 ? 4 : 8, std::move(reduced.block));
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

bool isIndexDepth(uint16_t bits) {
  return bits == 1 || bits == 2 || bits == 4 || bits == 8;
}

bool isTrueColourDepth(uint16_t bits) {
  return bits == 16 || bits == 24 || bits == 32;
}

// The pixels of a BMP as colours, for --colors: a palette image's indices looked up in its
// table, or true-colour rows decoded. Records the failure and gives nothing when they cannot be
// read.
std::optional<RgbaPicture> readBmpPicture(Conversion& conversion,
                                          const ConversionOptions& options) {
  const BmpImage& image = conversion.bmp;
  const uint16_t bits = image.biBitCount;
  const RowLayout layout = computeRowLayout(image);
  const RowLayout output =
      reducedLayout(*options.reduction, image.biWidth, layout.rows, layout.rowSize);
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
    picture = expandIndices(*decoded.block, image.biWidth, bits, *table);
  } else {
    const std::optional<ChannelMasks> masks = channelMasks(image);
    const StoredRows stored = storedRowsOf(image, layout);
    if (!masks || !storedRowsFit(stored, layout.rows)) {
      return failInRows(ConversionError::kRowsBeyondFile);
    }
    picture = RgbaPicture::allocate(image.biWidth, layout.rows);
    if (picture) decodeTrueColourRows(stored, *masks, *picture);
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

void convertBmp(Conversion& conversion, ByteBuffer fileImage, const ConversionOptions& options) {
  BmpHeaders headers = decodeBmpHeaders(std::move(fileImage), options.reduction.has_value());
  conversion.bmp = std::move(headers.image);
  conversion.bitsPerPixel = conversion.bmp.biBitCount;
  switch (headers.error) {
    case BmpHeaderError::kNone:
      break;
    case BmpHeaderError::kNotBmp:
      return fail(conversion, ConversionError::kNotAPicture, ReportStage::kDetection);
    case BmpHeaderError::kTooShort:
      return fail(conversion, ConversionError::kFileTooShort, ReportStage::kBeforeHeader);
    case BmpHeaderError::kUnsupportedHeaderSize:
      return fail(conversion, ConversionError::kUnsupportedHeaderSize, ReportStage::kBeforeHeader);
    case BmpHeaderError::kCompressed:
      return fail(conversion, ConversionError::kCompressed, ReportStage::kAfterHeader);
  }
  conversion.format = InputFormat::kBmp;
  if (!options.reduction) return convertBmpIndices(conversion, options);
  const std::optional<RgbaPicture> picture = readBmpPicture(conversion, options);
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
  const uint8_t background = options.backgroundGiven
                                 ? options.backgroundIndex
                                 : transparentIndex(format).value_or(options.backgroundIndex);
  finish(conversion, std::move(colours), options, background, format.bitDepth <= 4 ? 4 : 8,
         std::move(*block));
}

// --colors for a PNG: every colour type and depth, read as 8-bit RGBA and reduced.
void reducePng(Conversion& conversion, PngReader& reader, const ConversionOptions& options) {
  const PngFormat& format = reader.format();
  const RowLayout output = reducedLayout(*options.reduction, format.width, format.height,
                                         static_cast<uint32_t>(format.rowBytes()));
  if (!acceptLayout(conversion, output)) return;
  std::optional<RgbaPicture> picture = RgbaPicture::allocate(format.width, format.height);
  if (!picture) return fail(conversion, ConversionError::kNoMemory, ReportStage::kInRows);
  std::vector<uint8_t*> rows(format.height);
  for (uint32_t y = 0; y < format.height; ++y) rows[y] = picture->row(y);
  if (!reader.readRgbaRows(rows)) {
    return fail(conversion, ConversionError::kBrokenPng, ReportStage::kInRows, reader.error());
  }
  finishReduction(conversion, *picture, options);
}

void convertPng(Conversion& conversion, ByteBuffer fileImage, const ConversionOptions& options) {
  conversion.format = InputFormat::kPng;
  // The file image ends with the extra 0 that loading adds.
  PngReader reader(fileImage.span().first(fileImage.size() - 1));
  if (!reader.readFormat()) {
    return fail(conversion, ConversionError::kBrokenPng, ReportStage::kBeforeHeader,
                reader.error());
  }
  conversion.png = reader.format();
  conversion.bitsPerPixel = static_cast<uint16_t>(conversion.png.bitsPerPixel());
  if (options.reduction) {
    reducePng(conversion, reader, options);
  } else {
    convertPngIndices(conversion, reader, options);
  }
  conversion.image.input = std::move(fileImage);
}

}  // namespace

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

bool writeOutputFile(const std::string& inputName, const ConvertedImage& image, std::FILE* out) {
  const OutputName name = makeOutputName(inputName);
  const VkmHeader header = makeVkmHeader(image.backgroundIndex, image.outputBits, image.width,
                                         image.block.rows(), image.palette.colourCount);
  if (!name.valid ||
      !replaceFileContents(name.path, vkmFileParts(header, image.palette, image.block))) {
    printWriteFailure(name.path, out);
    return false;
  }
  return true;
}

}  // namespace quillpix
