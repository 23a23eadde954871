// The console report of a conversion: every section and every sentence the user reads, in the
// order a run prints them. It formats what the steps found; it reads no file.
#ifndef QUILLPIX_CONVERT_REPORT_H_
#define QUILLPIX_CONVERT_REPORT_H_

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include "bmp/bmp_headers.h"
#include "convert/conversion.h"
#include "convert/given_palette.h"
#include "image/colour.h"
#include "image/pixel_block.h"
#include "palettes/palette_file.h"
#include "png/png_codec.h"
#include "vkm/vkm_reader.h"

namespace quillpix {

// The rule under the title of each report section.
inline constexpr char kReportRule[] = "---------------------------------\n";

// The error line of a failed allocation, wherever it happens.
inline constexpr char kNotEnoughMemory[] = "Error: Not enough memory.\n";

// What the report of one conversion speaks of: the input's name as given, the settings, and the
// palette of --palette when there is one.
struct ReportContext {
  const std::string& fileName;
  const ConversionSettings& settings;
  const GivenPalette* given = nullptr;
};

// The name the report gives a biCompression value, "(none)" for 0.
const char* compressionName(uint32_t compression);

// The name of a PNG colour type: "grayscale", "RGB", "palette", "grayscale + alpha" or "RGBA".
const char* colourTypeName(PngColourType type);

// What a palette was read from ("GIMP palette", "PNG picture", ...), and what one is written as
// ("PNG swatch picture" for a PNG).
const char* paletteKindName(PaletteKind kind);
const char* writtenPaletteName(PaletteKind kind);

// Why a PNG or a VKM file could not be read, as the error lines give it.
std::string pngErrorText(const PngError& error);
std::string vkmErrorText(const VkmError& error);

// The error line of a palette file that gives no palette.
std::string givenPaletteFailure(const std::string& fileName, const GivenPaletteError& error);

// The header section of a BMP, ending with an empty line.
void printBmpHeader(const BmpImage& image, std::FILE* out);

// The PNG header section: dimensions, bits per pixel, colour type, interlacing, palette entries
// and transparency, ending with an empty line.
void printPngHeader(const PngFormat& format, std::FILE* out);

// Prints the byte's eight bits, most significant first, with nothing around them.
void printBits(std::FILE* out, uint8_t byte);

// The palette section for `colours` (1 to 256 of them): its title, `note` (a line or nothing),
// the count line and, in debug mode, the conversion table of every entry.
void printPaletteSection(std::span<const Rgb8> colours, std::string_view note, bool debug,
                         bool fullColour, std::FILE* out);

// The palette section's title, for a palette step that fails under it.
void printPaletteTitle(std::FILE* out);

// The bitmap section's title, rule and "Bitmap bits" line.
void printBitmapHead(uint16_t bitsPerPixel, std::FILE* out);

// The workWidth, data length and rowSize lines.
void printRowLayout(const RowLayout& layout, std::FILE* out);

// The "#XX," dump of every output row, one line a row. False when memory is short.
bool printRowDump(const PixelBlock& block, std::FILE* out);

// The line that says how the picture was prepared: its size, the crop, the size it was made
// and how, and the adjustments.
void printPreparation(const PreparationSummary& summary, const PrepareSettings& settings,
                      std::FILE* out);

// The error line of --crop reaching outside a picture of `width` x `height`.
std::string cropFailureText(const PixelRect& crop, uint32_t width, uint32_t height);

// The error line of a conversion's failure.
std::string failureText(const Conversion& conversion, const ReportContext& context);

// The report of a conversion from "File analizing... " on: each section up to the failure, if
// any, then its error line. False when the conversion failed (or its dump ran out of memory).
// It is the three stages below, in order, each printed only when the one before succeeded.
bool printConversion(const Conversion& conversion, const ReportContext& context, std::FILE* out);

// "File analizing... ", the format line and the header section.
bool printHeaderStage(const Conversion& conversion, const ReportContext& context, std::FILE* out);
// The palette section.
bool printPaletteStage(const Conversion& conversion, const ReportContext& context, std::FILE* out);
// The bitmap section: its head, the row geometry and, in debug mode, the dump.
bool printBitmapStage(const Conversion& conversion, const ReportContext& context, std::FILE* out);

// The message of an output file that cannot be written: no line end follows it.
void printWriteFailure(const std::string& outputName, std::FILE* out);

}  // namespace quillpix

#endif  // QUILLPIX_CONVERT_REPORT_H_
