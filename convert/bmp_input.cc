// BMP files in a conversion: their colour tables and index rows kept, or their pixels read as
// colours for --colors and --palette.
#include "bmp/bmp_rows.h"
#include "bmp/colour_table.h"
#include "bmp/true_colour_rows.h"
#include "convert/input.h"

namespace quillpix {
namespace {

ConversionError rowsError(RowsError error) {
  switch (error) {
    case RowsError::kRowsBeyondFile:
      return ConversionError::kRowsBeyondFile;
    case RowsError::kNoMemory:
      return ConversionError::kNoMemory;
    case RowsError::kRunLengthTopDown:
      return ConversionError::kRunLengthTopDown;
    case RowsError::kRunLengthCutShort:
      return ConversionError::kRunLengthCutShort;
    case RowsError::kUndecodableCompression:
      return ConversionError::kCompressed;
  }
  return ConversionError::kNoMemory;
}

bool isIndexDepth(uint16_t bits) {
  return bits == 1 || bits == 2 || bits == 4 || bits == 8;
}

bool isTrueColourDepth(uint16_t bits) {
  return bits == 16 || bits == 24 || bits == 32;
}

// Decodes a BMP's headers into the conversion; false, the failure recorded, when the file is
// refused. With `readsColours`, bit-field masks pass the compression test too.
bool startBmp(Conversion& conversion, ByteBuffer fileImage, bool readsColours) {
  Result<BmpImage, BmpHeaderError> headers = decodeBmpHeaders(std::move(fileImage));
  if (!headers) {
    conversion.bmp.biSize = headers.error().headerSize;
    switch (headers.error().kind) {
      case BmpHeaderErrorKind::kNotBmp:
        fail(conversion, ConversionError::kNotAPicture, ReportStage::kDetection);
        return false;
      case BmpHeaderErrorKind::kTooShort:
        fail(conversion, ConversionError::kFileTooShort, ReportStage::kBeforeHeader);
        break;
      case BmpHeaderErrorKind::kUnsupportedHeaderSize:
        fail(conversion, ConversionError::kUnsupportedHeaderSize, ReportStage::kBeforeHeader);
        break;
    }
    conversion.format = InputFormat::kBmp;
    return false;
  }
  conversion.bmp = std::move(*headers);
  conversion.bitsPerPixel = conversion.bmp.biBitCount;
  conversion.format = InputFormat::kBmp;
  if (!isDecodableCompression(conversion.bmp, readsColours)) {
    fail(conversion, ConversionError::kCompressed, ReportStage::kAfterHeader);
    return false;
  }
  return true;
}

// The pixels of a palette BMP as colours, and with `indices`, kept there one a byte.
std::optional<RgbaPicture> readIndexPicture(Conversion& conversion, const RowLayout& layout,
                                            const std::vector<Rgb8>& table, uint8_t backgroundIndex,
                                            ByteBuffer* indices) {
  const BmpImage& image = conversion.bmp;
  Result<PixelBlock, RowsError> decoded = decodeIndexRows(image, layout, backgroundIndex);
  if (!decoded) {
    fail(conversion, rowsError(decoded.error()), ReportStage::kInRows);
    return std::nullopt;
  }
  const uint16_t blockBits = image.biBitCount == 8 ? 8 : 4;
  std::optional<RgbaPicture> picture = expandIndices(*decoded, image.biWidth, blockBits, table);
  if (picture && indices != nullptr) {
    std::optional<ByteBuffer> kept = indicesOf(*decoded, image.biWidth, blockBits == 4);
    if (kept) *indices = std::move(*kept);
    if (!kept) picture.reset();
  }
  if (!picture) fail(conversion, ConversionError::kNoMemory, ReportStage::kInRows);
  return picture;
}

// The pixels of a BMP as colours, for --colors and --palette: a palette image's indices looked
// up in its table (and, with `indices`, kept there one a byte), or true-colour rows decoded.
// Records the failure and gives nothing when they cannot be read.
std::optional<RgbaPicture> readBmpPicture(Conversion& conversion, const RowLayout& output,
                                          uint8_t backgroundIndex, ByteBuffer* indices) {
  const BmpImage& image = conversion.bmp;
  const uint16_t bits = image.biBitCount;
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
  if (table) {
    return readIndexPicture(conversion, computeRowLayout(image), *table, backgroundIndex, indices);
  }
  Result<RgbaPicture, TrueColourError> picture = decodeTrueColourPicture(image);
  if (picture) return std::move(*picture);
  fail(conversion,
       picture.error() == TrueColourError::kBeyondFile ? ConversionError::kRowsBeyondFile
                                                       : ConversionError::kNoMemory,
       ReportStage::kInRows);
  return std::nullopt;
}

// A BMP whose colour table and index rows become the VKM file as they are.
void convertBmpIndices(Conversion& conversion, const ConversionSettings& settings) {
  const BmpImage& image = conversion.bmp;
  std::optional<std::vector<Rgb8>> colours = readColourTable(image);
  if (!colours) return fail(conversion, ConversionError::kWrongPalette, ReportStage::kInPalette);
  conversion.paletteColours = *colours;
  if (!isIndexDepth(image.biBitCount)) {
    return fail(conversion, ConversionError::kUnsupportedDepth, ReportStage::kInBitmap);
  }
  const RowLayout layout = computeRowLayout(image);
  if (!acceptLayout(conversion, layout)) return;
  const uint8_t background = settings.reduction.backgroundIndex;
  Result<PixelBlock, RowsError> decoded = decodeIndexRows(image, layout, background);
  if (!decoded) return fail(conversion, rowsError(decoded.error()), ReportStage::kInRows);
  if (!prepareIndices(conversion, *decoded, image.biBitCount != 8, *colours, settings)) return;
  finishIndices(conversion, std::move(*colours), settings.reduction.fullColour, background,
                image.biBitCount <= 4 ? 4 : 8, std::move(*decoded));
  conversion.image.input = std::move(conversion.bmp.data);
}

}  // namespace

void convertBmp(Conversion& conversion, ByteBuffer fileImage, const ConversionSettings& settings,
                const GivenPalette* given) {
  const bool colours = readsColours(settings, given);
  if (!startBmp(conversion, std::move(fileImage), colours)) return;
  if (!colours) return convertBmpIndices(conversion, settings);
  const BmpImage& image = conversion.bmp;
  const RowLayout stored = computeRowLayout(image);
  const RowLayout output =
      mappedLayout(settings, given, image.biWidth, stored.rows, stored.rowSize);
  ByteBuffer indices;
  std::optional<RgbaPicture> picture =
      readBmpPicture(conversion, output, settings.reduction.backgroundIndex,
                     given != nullptr ? &indices : nullptr);
  if (picture) finishColours(conversion, std::move(*picture), std::move(indices), settings, given);
}

std::optional<RgbaPicture> decodeBmpPicture(Conversion& conversion, ByteBuffer fileImage) {
  if (!startBmp(conversion, std::move(fileImage), true)) return std::nullopt;
  const BmpImage& image = conversion.bmp;
  const RowLayout stored = computeRowLayout(image);
  RowLayout output;
  output.width = image.biWidth;
  output.workWidth = image.biWidth;
  output.rowSize = stored.rowSize;
  output.rows = stored.rows;
  return readBmpPicture(conversion, output, 0, nullptr);
}

}  // namespace quillpix
