#include "convert/report.h"

#include "vkm/colour_word.h"

namespace quillpix {
namespace {

// Four-byte fields print as the signed reading of their 32 bits.
int asSigned(uint32_t value) {
  return static_cast<int>(static_cast<int32_t>(value));
}

const char* ditherName(Dither dither) {
  switch (dither) {
    case Dither::kNone:
      return "none";
    case Dither::kOrdered:
      return "ordered";
    case Dither::kDiffusion:
      return "diffusion";
  }
  return "";
}

// The line under the palette title of a built palette.
std::string reductionNote(const ReductionSummary& summary) {
  char line[200];
  std::snprintf(line, sizeof line,
                "Reduced colors: %llu in the picture, %zu in the palette, mean error %.2f, "
                "dither %s\n",
                static_cast<unsigned long long>(summary.distinctColours), summary.entries,
                summary.meanError,
                summary.exact ? "none (exact colors)" : ditherName(summary.dither));
  return line;
}

// The line under the palette title of a given palette: where it came from, and how many colours
// were built beside it.
std::string givenPaletteNote(const ConversionSettings& settings, const GivenPalette& given,
                             size_t entries) {
  std::string note = "Given palette: " + settings.paletteFile.value_or("") + " (" +
                     paletteKindName(given.kind) + ", " + std::to_string(given.colours.size()) +
                     " colors)";
  if (settings.coloursGiven) {
    note += ", " + std::to_string(entries - given.colours.size()) + " more built from the picture";
  }
  return note + "\n";
}

// The line of a palette file's own refusal.
std::string paletteFileFailure(const std::string& fileName, const PaletteFileError& error) {
  const std::string file = "Error: Palette file " + fileName;
  const std::string line = file + ", line " + std::to_string(error.line) + ": ";
  const std::string count = std::to_string(error.count);
  switch (error.kind) {
    case PaletteFileErrorKind::kNotAPalette:
      if (error.line > 0) return line + "not a JASC palette of version 0100.\n";
      return file +
             " is not a palette (GIMP, JASC, hex list or Adobe color table) nor a PNG, BMP or "
             "VKM file.\n";
    case PaletteFileErrorKind::kEmpty:
      return file + " holds no colors.\n";
    case PaletteFileErrorKind::kTooManyColours:
      return file + " has " + count + " colors; a palette holds at most 256.\n";
    case PaletteFileErrorKind::kValueTooLarge:
      return line + "a color value above 255.\n";
    case PaletteFileErrorKind::kNotAColour:
      return line + "not a color.\n";
    case PaletteFileErrorKind::kShortCount:
      return file + " counts " + count + " colors but holds " + std::to_string(error.line) + ".\n";
    case PaletteFileErrorKind::kBadCount:
      return line + "not a color count.\n";
    case PaletteFileErrorKind::kBadAdobeCount:
      return file + " counts " + count + " colors; an Adobe color table holds 1 to 256.\n";
  }
  return "";
}

}  // namespace

const char* compressionName(uint32_t compression) {
  switch (compression) {
    case 0:
      return "(none)";
    case 1:
      return "(RLE 8-bit/pixel)";
    case 2:
      return "(RLE 4-bit/pixel)";
    case 3:
      return "(Bit field or Huffman 1D compression for BITMAPCOREHEADER2)";
    case 4:
      return "(JPEG or RLE-24 compression for BITMAPCOREHEADER2)";
    case 5:
      return "(PNG)";
    case 6:
      return "(Bit field)";
    default:
      return "(unknown)";
  }
}

void printBmpHeader(const BmpImage& image, std::FILE* out) {
  std::fprintf(out, "\nBMP header:\n%s", kReportRule);
  std::fprintf(out, "  file size: %d bytes\n", asSigned(image.bfSize));
  std::fprintf(out, "  image width: %d px\n", asSigned(image.biWidth));
  std::fprintf(out, "  image heigth: %d px\n", static_cast<int>(image.biHeight));
  std::fprintf(out, "  image planes: %d\n", static_cast<int>(image.biPlanes));
  std::fprintf(out, "  bits/pixel: %d\n", static_cast<int>(image.biBitCount));
  std::fprintf(out, "  compress type: %d %s\n", asSigned(image.biCompression),
               compressionName(image.biCompression));
  std::fprintf(out, "  image size: %d bytes\n", asSigned(image.biSizeImage));
  std::fprintf(out, "  x pixels per meter: %d\n", static_cast<int>(image.biXPelsPerMeter));
  std::fprintf(out, "  y pixels per meter: %d\n", static_cast<int>(image.biYPelsPerMeter));
  std::fprintf(out, "  colors in color table: %d\n", asSigned(image.biClrUsed));
  std::fprintf(out, "  important color count: %d\n\n", asSigned(image.biClrImportant));
}

void printPngHeader(const PngFormat& format, std::FILE* out) {
  std::fprintf(out, "\nPNG header:\n%s", kReportRule);
  std::fprintf(out, "  image width: %u px\n", format.width);
  std::fprintf(out, "  image heigth: %u px\n", format.height);
  std::fprintf(out, "  bits/pixel: %d\n", format.bitsPerPixel());
  std::fprintf(out, "  bit depth: %d\n", format.bitDepth);
  std::fprintf(out, "  color type: %d (%s)\n", static_cast<int>(format.colourType),
               colourTypeName(format.colourType));
  std::fprintf(out, "  interlace: %s\n", format.interlaced ? "1 (Adam7)" : "0 (none)");
  std::fprintf(out, "  palette entries: %zu\n", format.palette.size());
  if (!format.paletteAlpha.empty()) {
    std::fprintf(out, "  transparency: palette alpha (%zu entries)\n", format.paletteAlpha.size());
  } else if (format.transparentSamples && format.colourType == PngColourType::kGrey) {
    std::fprintf(out, "  transparency: gray %u\n", (*format.transparentSamples)[0]);
  } else if (format.transparentSamples) {
    std::fprintf(out, "  transparency: RGB %u,%u,%u\n", (*format.transparentSamples)[0],
                 (*format.transparentSamples)[1], (*format.transparentSamples)[2]);
  } else {
    std::fprintf(out, "  transparency: none\n");
  }
  std::fprintf(out, "\n");
}

void printBits(std::FILE* out, uint8_t byte) {
  char digits[8];
  for (int bit = 0; bit < 8; ++bit) digits[bit] = (byte & (0x80 >> bit)) ? '1' : '0';
  std::fwrite(digits, 1, sizeof digits, out);
}

void printPaletteTitle(std::FILE* out) {
  std::fprintf(out, "BMP palette:\n%s", kReportRule);
}

void printPaletteSection(std::span<const Rgb8> colours, std::string_view note, bool debug,
                         bool fullColour, std::FILE* out) {
  printPaletteTitle(out);
  std::fwrite(note.data(), 1, note.size(), out);
  const int count = static_cast<int>(colours.size());
  std::fprintf(out, "BMP use calculated colors: %d\n\n", count);
  if (!debug) return;
  std::fprintf(out,
               "           No #      R   G   B        R   G   B        pentevo    xRRrrrGG "
               "gggBBbbb\n");
  for (int j = 0; j < count; ++j) {
    const Rgb8 colour = colours[static_cast<size_t>(j)];
    const ColourLevels levels = levelsOf(colour);
    const uint16_t word = packColourWord(levels.red, levels.green, levels.blue, fullColour);
    const uint8_t low = static_cast<uint8_t>(word & 0xFF);
    const uint8_t high = static_cast<uint8_t>(word >> 8);
    std::fprintf(out,
                 "BMP color %3d[#%02X] [#%02X,#%02X,#%02X] -> %3d,%3d,%3d -> %3d,%3d[#%02X%02X] ",
                 j, j, colour.red, colour.green, colour.blue, levels.red, levels.green, levels.blue,
                 high, low, high, low);
    printBits(out, high);
    std::fputc(' ', out);
    printBits(out, low);
    std::fputc('\n', out);
  }
}

void printBitmapHead(uint16_t bitsPerPixel, std::FILE* out) {
  std::fprintf(out, "\nBMP Bitmap data...\n%s", kReportRule);
  std::fprintf(out, "Bitmap bits - %d \n", static_cast<int>(bitsPerPixel));
}

void printRowLayout(const RowLayout& layout, std::FILE* out) {
  const uint64_t dataLength = uint64_t{layout.rows} * layout.workWidth;
  // The report prints these 32-bit values through %d, as their signed reading.
  std::fprintf(out, "workWidth - %d\n", asSigned(layout.workWidth));
  std::fprintf(out, "Bitmap data length - %d bytes\n", asSigned(static_cast<uint32_t>(dataLength)));
  std::fprintf(out, "Bitmap rowSize - %d bytes\n", asSigned(layout.rowSize));
}

bool printRowDump(const PixelBlock& block, std::FILE* out) {
  // Each row is formatted into one buffer so that a large dump costs one write per row rather
  // than one formatted print per byte.
  std::optional<ByteBuffer> text = ByteBuffer::allocate(4 * size_t{block.rowLength()} + 1);
  if (!text) return false;
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (uint32_t i = 0; i < block.rows(); ++i) {
    const uint8_t* row = block.row(i);
    uint8_t* cursor = text->data();
    for (uint32_t x = 0; x < block.rowLength(); ++x) {
      const uint8_t byte = x < block.workWidth() ? row[x] : 0;
      cursor[0] = '#';
      cursor[1] = static_cast<uint8_t>(kHex[byte >> 4]);
      cursor[2] = static_cast<uint8_t>(kHex[byte & 0x0F]);
      cursor[3] = ',';
      cursor += 4;
    }
    *cursor++ = '\n';
    std::fwrite(text->data(), 1, static_cast<size_t>(cursor - text->data()), out);
  }
  return true;
}

const char* colourTypeName(PngColourType type) {
  switch (type) {
    case PngColourType::kGrey:
      return "grayscale";
    case PngColourType::kRgb:
      return "RGB";
    case PngColourType::kPalette:
      return "palette";
    case PngColourType::kGreyAlpha:
      return "grayscale + alpha";
    case PngColourType::kRgba:
      return "RGBA";
  }
  return "unknown";
}

const char* paletteKindName(PaletteKind kind) {
  switch (kind) {
    case PaletteKind::kGimp:
      return "GIMP palette";
    case PaletteKind::kJasc:
      return "JASC palette";
    case PaletteKind::kHex:
      return "hex list";
    case PaletteKind::kAdobe:
      return "Adobe color table";
    case PaletteKind::kPng:
      return "PNG picture";
    case PaletteKind::kBmp:
      return "BMP picture";
    case PaletteKind::kVkm:
      return "VKM file";
  }
  return "";
}

const char* writtenPaletteName(PaletteKind kind) {
  return kind == PaletteKind::kPng ? "PNG swatch picture" : paletteKindName(kind);
}

std::string pngErrorText(const PngError& error) {
  switch (error.kind) {
    case PngErrorKind::kLibpng:
      return error.libpngMessage;
    case PngErrorKind::kCutShort:
      return "the file is cut short";
    case PngErrorKind::kNoMemory:
      return "out of memory";
    case PngErrorKind::kImageDataTooShort:
      return "the image data is too short for a picture of " + std::to_string(error.width) + " x " +
             std::to_string(error.height) + " pixels";
    case PngErrorKind::kRowsReadTwice:
      return "its rows were read twice";
  }
  return "";
}

std::string vkmErrorText(const VkmError& error) {
  const std::string first = std::to_string(error.first), second = std::to_string(error.second);
  switch (error.kind) {
    case VkmErrorKind::kShorterThanHeader:
      return "file of " + first + " bytes is shorter than the 16-byte header";
    case VkmErrorKind::kWrongMagic:
      return "not a VKM file (wrong magic bytes)";
    case VkmErrorKind::kUnknownVersion:
      return "unsupported VKM version " + first + " (only 3 is known)";
    case VkmErrorKind::kUnknownPixelFormat:
      return "unknown pixel format " + first;
    case VkmErrorKind::kEmptyImage:
      return "empty image of " + first + " x " + second + " px";
    case VkmErrorKind::kPaletteInHeader:
      return "palette offset points into the header";
    case VkmErrorKind::kBadPaletteLength:
      return "palette of " + first + " bytes (must be 2 to 512, even)";
    case VkmErrorKind::kPaletteCut:
      return "truncated: the palette ends at byte " + first + ", the file at byte " + second;
    case VkmErrorKind::kNotAColourWord: {
      char hex[8];
      std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(error.second));
      return "colour " + first + " (word 0x" + hex +
             ") is not a colour word: bit 15 set or a level above 24";
    }
    case VkmErrorKind::kRowsCut:
      return "truncated: " + first + " rows need " + second + " bytes, the file has " +
             std::to_string(error.third);
    case VkmErrorKind::kExtraBytes:
      return first + " unexpected bytes after the last pixel row";
  }
  return "";
}

std::string givenPaletteFailure(const std::string& fileName, const GivenPaletteError& error) {
  const std::string file = "Error: Palette file " + fileName;
  switch (error.kind) {
    case GivenPaletteErrorKind::kPaletteFile:
      return paletteFileFailure(fileName, error.file);
    case GivenPaletteErrorKind::kBrokenPng:
      return file + ": broken PNG file: " + pngErrorText(error.png) + ".\n";
    case GivenPaletteErrorKind::kBrokenBmp:
      return file + ": a BMP file whose colors cannot be read.\n";
    case GivenPaletteErrorKind::kBrokenVkm:
      return file + ": broken VKM file: " + vkmErrorText(error.vkm) + ".\n";
    case GivenPaletteErrorKind::kTooManyColours:
      return file + " has more than 256 colors; a palette holds at most 256.\n";
    case GivenPaletteErrorKind::kNoColours:
      return file + " holds no colors.\n";
    case GivenPaletteErrorKind::kPictureTooLarge:
      return file + " is too large a picture to take colors from.\n";
    case GivenPaletteErrorKind::kNoMemory:
      return kNotEnoughMemory;
  }
  return "";
}

namespace {

// The line of transparent pixels that have no index to take.
std::string backgroundFailure(const ReportContext& context) {
  const ConversionSettings& settings = context.settings;
  const int background = backgroundIndexOf(settings, context.given);
  if (!settings.coloursGiven) {
    return "Error: The picture has transparent pixels, which take the background index " +
           std::to_string(background) + ", but the palette of " +
           settings.paletteFile.value_or("") + " has " +
           std::to_string(context.given != nullptr ? context.given->colours.size() : 0) +
           " colors.\n";
  }
  const int colours = settings.reduction.colours;
  char line[200];
  std::snprintf(line, sizeof line,
                "Error: The picture has transparent pixels, which take the background index "
                "%d, but --colors=%d keeps indices below %d.\n",
                background, colours, colours);
  return line;
}

// The line of a failure that names the input or its headers.
std::string headerFailure(const Conversion& conversion, const std::string& fileName) {
  char line[300];
  switch (conversion.failure->error) {
    case ConversionError::kNotAPicture:
      return "Error: Wrong format of file - " + fileName + "\n";
    case ConversionError::kFileTooShort:
      return "Error: Wrong size of file - " + fileName + "\n";
    case ConversionError::kUnsupportedHeaderSize:
      std::snprintf(line, sizeof line, "Error: Unsupported BMP header size - %u bytes.\n",
                    conversion.bmp.biSize);
      return line;
    case ConversionError::kCompressed:
      return "Error: Compressed file not supported yet.\n";
    case ConversionError::kBrokenPng:
      return "Error: Broken PNG file: " + pngErrorText(conversion.failure->png) + ".\n";
    case ConversionError::kNeedsPalette:
      std::snprintf(line, sizeof line,
                    "Error: %d-bit %s PNG needs a palette built; palette and grayscale PNGs up to "
                    "8 bits convert as they are.\n",
                    conversion.png.bitDepth, colourTypeName(conversion.png.colourType));
      return line;
    default:
      return "";
  }
}

// The line of a palette picture kept as it is that the preparation asks to change.
std::string keptPaletteFailure(const PrepareSettings& settings) {
  const Adjustments& a = settings.adjustments;
  if (!a.isIdentity()) {
    const char* name = a.brightness != 0     ? "--brightness"
                       : a.contrast != 0     ? "--contrast"
                       : a.saturation != 100 ? "--saturation"
                                             : "--gamma";
    return std::string("Error: ") + name +
           " needs --colors or --palette on a palette picture, whose colors are otherwise kept, "
           "as in --colors=16.\n";
  }
  const char* name = settings.sizing.size ? "--size" : "--pixel-aspect";
  return std::string("Error: ") + name +
         " needs --filter=nearest on a palette picture, whose colors are otherwise kept, or "
         "--colors or --palette, as in --filter=nearest.\n";
}

std::string borderFailure(const PrepareSettings& settings) {
  char colour[8];
  const Rgb8& border = settings.sizing.border;
  std::snprintf(colour, sizeof colour, "%02X%02X%02X", border.red, border.green, border.blue);
  return std::string("Error: --border=#") + colour +
         " is no color of the palette picture, whose colors are kept; give one of its colors or "
         "--colors or --palette, as in --colors=16.\n";
}

}  // namespace

std::string cropFailureText(const PixelRect& crop, uint32_t width, uint32_t height) {
  const std::string w = std::to_string(width), h = std::to_string(height);
  return "Error: --crop=" + std::to_string(crop.x) + "," + std::to_string(crop.y) + "," +
         std::to_string(crop.width) + "," + std::to_string(crop.height) + " reaches outside the " +
         w + " x " + h + " picture, as in --crop=0,0," + w + "," + h + ".\n";
}

std::string failureText(const Conversion& conversion, const ReportContext& context) {
  if (!conversion.failure) return "";
  switch (conversion.failure->error) {
    case ConversionError::kWrongPalette:
      return "Error: Wrong BMP palette.\n";
    case ConversionError::kUnsupportedDepth:
      return "Error: support only 16 & 256 colors bmp!\n";
    case ConversionError::kEmptyBitmap:
    case ConversionError::kRowsBeyondFile:
      return "Error: Wrong bitmap legth!\n";
    case ConversionError::kTooLarge:
      return "Error: Bitmap too large, max 65535 x 65535 px!\n";
    case ConversionError::kRunLengthTopDown:
      return "Error: RLE bitmap stored top-down is not allowed.\n";
    case ConversionError::kRunLengthCutShort:
      return "Error: RLE bitmap data is cut short (no end-of-bitmap code).\n";
    case ConversionError::kNoMemory:
      return kNotEnoughMemory;
    case ConversionError::kBackgroundBeyondPalette:
      return backgroundFailure(context);
    case ConversionError::kCropOutside:
      return cropFailureText(context.settings.prepare.sizing.crop.value_or(PixelRect{}),
                             conversion.preparation ? conversion.preparation->inputWidth : 0,
                             conversion.preparation ? conversion.preparation->inputHeight : 0);
    case ConversionError::kKeptPaletteChanged:
      return keptPaletteFailure(context.settings.prepare);
    case ConversionError::kBorderNotInPalette:
      return borderFailure(context.settings.prepare);
    default:
      return headerFailure(conversion, context.fileName);
  }
}

namespace {

// Prints the failure's line and returns true when the failure belongs at `stage`.
bool stopsAt(ReportStage stage, const Conversion& conversion, const ReportContext& context,
             std::FILE* out) {
  if (!conversion.failure || conversion.failure->stage != stage) return false;
  std::fputs(failureText(conversion, context).c_str(), out);
  return true;
}

}  // namespace

namespace {

const char* fitName(Fit fit) {
  switch (fit) {
    case Fit::kCover:
      return "cover";
    case Fit::kContain:
      return "contain";
    case Fit::kStretch:
      return "stretch";
  }
  return "";
}

const char* filterName(Filter filter) {
  switch (filter) {
    case Filter::kLanczos:
      return "lanczos";
    case Filter::kBox:
      return "box";
    case Filter::kNearest:
      return "nearest";
  }
  return "";
}

// The adjustments that change something, each ", name value".
std::string adjustmentsText(const Adjustments& a) {
  std::string text;
  auto signedNumber = [](int value) {
    std::string number = value > 0 ? "+" : "";
    number += std::to_string(value);
    return number;
  };
  if (a.brightness != 0) text += ", brightness " + signedNumber(a.brightness);
  if (a.contrast != 0) text += ", contrast " + signedNumber(a.contrast);
  if (a.saturation != 100) text += ", saturation " + std::to_string(a.saturation) + "%";
  if (a.gamma != 1.0) {
    char gamma[32];
    std::snprintf(gamma, sizeof gamma, ", gamma %g", a.gamma);
    text += gamma;
  }
  return text;
}

}  // namespace

void printPreparation(const PreparationSummary& summary, const PrepareSettings& settings,
                      std::FILE* out) {
  const SizeSettings& sizing = settings.sizing;
  const SizePlan& plan = summary.plan;
  std::fprintf(out, "Prepared: %u x %u px", summary.inputWidth, summary.inputHeight);
  if (sizing.crop) {
    std::fprintf(out, ", crop %u,%u,%u,%u", sizing.crop->x, sizing.crop->y, sizing.crop->width,
                 sizing.crop->height);
  }
  const bool sized = !plan.copiesPixels() || plan.output.width != plan.crop.width ||
                     plan.output.height != plan.crop.height;
  if (sized) {
    std::fprintf(out, ", sized to %u x %u px (", plan.output.width, plan.output.height);
    if (sizing.size) std::fprintf(out, "%s, ", fitName(sizing.fit));
    std::fprintf(out, "%s", filterName(sizing.filter));
    if (sizing.pixelAspect.width != sizing.pixelAspect.height) {
      std::fprintf(out, ", pixel aspect %u:%u", sizing.pixelAspect.width,
                   sizing.pixelAspect.height);
    }
    std::fputs(")", out);
  }
  std::fprintf(out, "%s\n", adjustmentsText(settings.adjustments).c_str());
}

bool printHeaderStage(const Conversion& conversion, const ReportContext& context, std::FILE* out) {
  std::fputs("File analizing... ", out);
  if (stopsAt(ReportStage::kDetection, conversion, context, out)) return false;
  const bool png = conversion.format == InputFormat::kPng;
  std::fputs(png ? "PNG format detected!\n" : "BMP format detected!\n", out);
  if (stopsAt(ReportStage::kBeforeHeader, conversion, context, out)) return false;
  if (png) {
    printPngHeader(conversion.png, out);
  } else {
    printBmpHeader(conversion.bmp, out);
  }
  const bool preparationFailed =
      conversion.failure && (conversion.failure->error == ConversionError::kCropOutside);
  if (conversion.preparation && !preparationFailed) {
    printPreparation(*conversion.preparation, context.settings.prepare, out);
  }
  return !stopsAt(ReportStage::kAfterHeader, conversion, context, out);
}

bool printPaletteStage(const Conversion& conversion, const ReportContext& context, std::FILE* out) {
  const ConversionSettings& settings = context.settings;
  if (conversion.paletteColours) {
    std::string note = conversion.reduction ? reductionNote(*conversion.reduction) : "";
    if (context.given != nullptr) {
      note = givenPaletteNote(settings, *context.given, conversion.paletteColours->size()) + note;
    }
    printPaletteSection(*conversion.paletteColours, note, settings.debug,
                        settings.reduction.fullColour, out);
  } else if (conversion.failure && conversion.failure->stage == ReportStage::kInPalette) {
    printPaletteTitle(out);
  }
  return !stopsAt(ReportStage::kInPalette, conversion, context, out);
}

bool printBitmapStage(const Conversion& conversion, const ReportContext& context, std::FILE* out) {
  printBitmapHead(conversion.bitsPerPixel, out);
  if (stopsAt(ReportStage::kInBitmap, conversion, context, out)) return false;
  printRowLayout(*conversion.layout, out);
  if (stopsAt(ReportStage::kInRows, conversion, context, out)) return false;
  if (context.settings.debug && !printRowDump(conversion.image.block, out)) {
    std::fputs(kNotEnoughMemory, out);
    return false;
  }
  return true;
}

bool printConversion(const Conversion& conversion, const ReportContext& context, std::FILE* out) {
  return printHeaderStage(conversion, context, out) &&
         printPaletteStage(conversion, context, out) && printBitmapStage(conversion, context, out);
}

void printWriteFailure(const std::string& outputName, std::FILE* out) {
  std::fprintf(out, "Error: Can't write file: %s", outputName.c_str());
}

}  // namespace quillpix
