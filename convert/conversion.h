// A whole conversion in memory: from the loaded input file to what the VKM file is made of. The
// steps decode without printing; what they found is kept in a Conversion, which the report
// prints (convert/report.h).
#ifndef QUILLPIX_CONVERT_CONVERSION_H_
#define QUILLPIX_CONVERT_CONVERSION_H_

#include <cstdint>
#include <optional>
#include <vector>

#include "base/byte_buffer.h"
#include "bmp/bmp_headers.h"
#include "convert/settings.h"
#include "image/colour.h"
#include "image/pixel_block.h"
#include "palettes/palette_file.h"
#include "png/png_codec.h"
#include "prepare/size_plan.h"
#include "vkm/colour_word.h"

namespace quillpix {

// The background index of a built or given palette: --bg when given, else a given palette's
// transparent entry, else 0.
uint8_t backgroundIndexOf(const ConversionSettings& settings, const GivenPalette* given);

// A converted picture: everything the VKM file is made of.
struct ConvertedImage {
  ByteBuffer input;  // the loaded file, kept while the pixel block may read rows from it
  uint8_t backgroundIndex = 0;
  uint16_t outputBits = 8;  // bits per output pixel: 4 (pixel format 1) or 8 (pixel format 2)
  uint32_t width = 0;
  PaletteTable palette;
  PixelBlock block;
  // The index transparent pixels have, when some pixels are transparent.
  std::optional<uint8_t> transparentIndex;
};

// Every way a conversion can be refused.
enum class ConversionError {
  kNotAPicture,            // neither a BMP nor a PNG signature
  kFileTooShort,           // a BMP that ends before its headers do
  kUnsupportedHeaderSize,  // a BMP information header of a size no layout has
  kCompressed,             // a BMP compression that is not decoded
  kBrokenPng,              // the failure's `png` says why
  kNeedsPalette,           // a true-colour PNG without --colors
  kWrongPalette,           // no colour table, or one that does not fit in the file
  kUnsupportedDepth,       // bits per pixel that no step reads
  kEmptyBitmap,            // a width or height of 0
  kTooLarge,               // a width or height the output cannot hold
  kRowsBeyondFile,         // pixel rows that end beyond the file
  kRunLengthTopDown,       // run-length data stored top row first
  kRunLengthCutShort,      // run-length data without its end-of-bitmap code
  kNoMemory,
  kBackgroundBeyondPalette,  // transparent pixels, and a background index no palette entry has
  kCropOutside,              // --crop reaches outside the picture
  kKeptPaletteChanged,       // a palette picture kept as it is, resampled or adjusted
  kBorderNotInPalette,       // a palette picture kept as it is, given a border it lacks
};

// Where in the report a failure is printed: each section is printed up to the failure, which
// then ends the report.
enum class ReportStage {
  kDetection,     // on the "File analizing... " line
  kBeforeHeader,  // right after the format line
  kAfterHeader,   // after the header section
  kInPalette,     // under the palette section's title
  kInBitmap,      // after the "Bitmap bits" line
  kInRows,        // after the row geometry lines
};

struct ConversionFailure {
  ConversionError error = ConversionError::kNotAPicture;
  ReportStage stage = ReportStage::kDetection;
  PngError png;  // for a broken PNG
};

enum class InputFormat { kUnknown, kBmp, kPng };

// How a built or given palette's picture came about, for the line under the palette section's
// title.
struct ReductionSummary {
  uint64_t distinctColours = 0;
  size_t entries = 0;
  double meanError = 0;
  bool exact = false;
  Dither dither = Dither::kDiffusion;
};

// How the picture was prepared before its colours: its size as read and the plan it was sized
// by (prepare/size_plan.h).
struct PreparationSummary {
  uint32_t inputWidth = 0, inputHeight = 0;
  SizePlan plan;
};

// Everything a conversion found, in the order the report shows it. Sections the conversion did
// not reach are left empty; a failure says where the report stops.
struct Conversion {
  InputFormat format = InputFormat::kUnknown;
  BmpImage bmp;   // the decoded BMP headers (and, until the image takes them, the file)
  PngFormat png;  // the PNG header chunks
  // The line after the header section when the picture was prepared; for a crop that does not
  // fit, the picture's size alone.
  std::optional<PreparationSummary> preparation;
  // The palette section: the colours and, for a built or given palette, how it was made.
  std::optional<std::vector<Rgb8>> paletteColours;
  std::optional<ReductionSummary> reduction;
  // The bitmap section: the input's bits per pixel, and the output rows' geometry once known.
  uint16_t bitsPerPixel = 0;
  std::optional<RowLayout> layout;
  std::optional<ConversionFailure> failure;
  ConvertedImage image;  // complete when there is no failure
};

// Detects the format of a file image (the file's bytes followed by one 0) and runs the steps
// after loading: headers, palette and pixel rows; with --colors or a `given` palette (read from
// --palette), the picture is read as colours and put onto a palette. Prints nothing.
Conversion decodeConversion(ByteBuffer fileImage, const ConversionSettings& settings,
                            const GivenPalette* given = nullptr);

// A picture read as colours, as --colors reads it: every kind of BMP and PNG. When `picture` is
// empty, `conversion.failure` says why.
struct DecodedPicture {
  Conversion conversion;
  std::optional<RgbaPicture> picture;
};
DecodedPicture decodePicture(ByteBuffer fileImage);

// The whole VKM file of a converted image, as writeOutputFile writes it.
std::vector<uint8_t> encodeVkmFile(const ConvertedImage& image);

// The palette of the output file as --save-palette writes it: each entry's levels expanded to
// 8 bits, with the index transparent pixels have.
std::optional<std::vector<uint8_t>> encodeSavedPalette(const ConvertedImage& image,
                                                       PaletteKind kind, std::string_view name);

}  // namespace quillpix

#endif  // QUILLPIX_CONVERT_CONVERSION_H_
