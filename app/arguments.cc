#include "app/arguments.h"

#include <algorithm>
#include <cstdint>

#include "app/prepare_arguments.h"

namespace quillpix {
namespace {

bool isSwitch(std::string_view argument) {
  return argument.starts_with("--");
}

bool isSpace(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

constexpr std::string_view kColoursSwitch = "--colors";
constexpr std::string_view kDitherSwitch = "--dither";
constexpr std::string_view kPaletteSwitch = "--palette";
constexpr std::string_view kSavePaletteSwitch = "--save-palette";
constexpr std::string_view kOutputSwitch = "--output";

void keepFirstError(std::string& error, std::string line) {
  if (error.empty()) error = std::move(line);
}

std::optional<Dither> parseDither(std::string_view text) {
  if (text == "none") return Dither::kNone;
  if (text == "ordered") return Dither::kOrdered;
  if (text == "diffusion") return Dither::kDiffusion;
  return std::nullopt;
}

// The quillpix switches that neither program shares: each answers true when it was that switch.
bool scanOwnSwitch(std::string_view argument, ConversionSettings& settings) {
  if (argument == "--debug") {
    settings.debug = true;
  } else if (argument == "--version") {
    settings.versionRequested = true;
  } else if (argument == "--help") {
    settings.helpRequested = true;
  } else if (std::optional<std::string_view> value = switchValue(argument, kSavePaletteSwitch)) {
    const std::optional<PaletteKind> kind =
        paletteKindOf(*value, kSavePaletteSwitch, "--save-palette=game.gpl", settings.switchError);
    if (kind) settings.savePaletteFile = std::string(*value), settings.savePaletteKind = *kind;
  } else if (std::optional<std::string_view> value = switchValue(argument, kOutputSwitch)) {
    if (isVkmName(*value)) {
      settings.outputFile = std::string(*value);
    } else {
      keepFirstError(
          settings.switchError,
          "Error: --output takes a file name ending in .vkm, as in --output=hero.vkm.\n");
    }
  } else {
    return false;
  }
  return true;
}

}  // namespace

std::optional<int> parseSmallNumber(std::string_view text, int low, int high) {
  const std::optional<uint32_t> value =
      parseWhole(text, 3, static_cast<uint32_t>(low), static_cast<uint32_t>(high));
  return value ? std::optional<int>(static_cast<int>(*value)) : std::nullopt;
}

uint8_t parseBackgroundIndex(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && isSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Accumulate the magnitude, saturating just past the 32-bit range so long inputs cannot wrap.
  constexpr int64_t kSaturated = int64_t{INT32_MAX} + 2;
  int64_t magnitude = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    magnitude = magnitude * 10 + (text[i] - '0');
    if (magnitude > kSaturated) magnitude = kSaturated;
  }
  int64_t value = negative ? -magnitude : magnitude;
  if (value > INT32_MAX) value = INT32_MAX;
  if (value < INT32_MIN) value = INT32_MIN;
  return static_cast<uint8_t>(static_cast<uint32_t>(static_cast<int32_t>(value)) & 0xFF);
}

bool isVkmName(std::string_view name) {
  constexpr std::string_view kExtension = ".vkm";
  const size_t slash = name.rfind('/');
  const std::string_view file = slash == std::string_view::npos ? name : name.substr(slash + 1);
  if (file.size() <= kExtension.size()) return false;
  for (size_t i = 0; i < kExtension.size(); ++i) {
    const char c = file[file.size() - kExtension.size() + i];
    if ((c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c) != kExtension[i]) return false;
  }
  return true;
}

std::optional<PaletteKind> paletteKindOf(std::string_view name, std::string_view switchName,
                                         std::string_view example, std::string& error) {
  const std::optional<PaletteKind> kind = paletteKindForName(name);
  if (!kind) {
    keepFirstError(error, "Error: " + std::string(switchName) +
                              " takes a file name ending in .gpl, .pal, .hex, .act or .png, as "
                              "in " +
                              std::string(example) + ".\n");
  }
  return kind;
}

bool SharedSwitches::scan(std::string_view argument) {
  if (argument == "--64") {
    reduction.fullColour = false;
  } else if (std::optional<std::string_view> value = switchValue(argument, kColoursSwitch)) {
    const std::optional<int> colours = parseSmallNumber(*value, 2, 256);
    coloursGiven = colours.has_value();
    if (colours) reduction.colours = *colours;
    if (!colours) {
      keepFirstError(
          error, "Error: --colors takes a number of colors from 2 to 256, as in --colors=16.\n");
    }
  } else if (std::optional<std::string_view> value = switchValue(argument, kDitherSwitch)) {
    const std::optional<Dither> dither = parseDither(*value);
    if (dither) reduction.dither = *dither;
    if (!dither) {
      keepFirstError(error,
                     "Error: --dither takes none, ordered or diffusion, as in --dither=ordered.\n");
    }
  } else if (std::optional<std::string_view> value = switchValue(argument, kPaletteSwitch)) {
    if (!value->empty()) paletteFile = std::string(*value);
    if (value->empty()) {
      keepFirstError(error, "Error: --palette takes a palette file, as in --palette=game.gpl.\n");
    }
  } else {
    return false;
  }
  return true;
}

ConversionSettings scanArguments(std::span<const char* const> arguments) {
  ConversionSettings settings;
  SharedSwitches shared{settings.reduction, settings.coloursGiven, settings.paletteFile,
                        settings.switchError};
  size_t next = 0;
  if (!arguments.empty() && arguments[0][0] != '-') settings.inputFileName = arguments[next++];
  // Every pass advances by one argument, --bg included: its value is looked at again as the
  // next argument, and a plain number there ends the scan.
  for (; next < arguments.size() && isSwitch(arguments[next]); ++next) {
    const std::string_view argument = arguments[next];
    if (shared.scan(argument) || scanOwnSwitch(argument, settings) ||
        scanPrepareSwitch(argument, settings.prepare, settings.switchError)) {
      continue;
    }
    if (argument != "--bg") continue;
    if (next + 1 < arguments.size()) {
      settings.reduction.backgroundIndex = parseBackgroundIndex(arguments[next + 1]);
      settings.backgroundGiven = true;
    } else {
      settings.usageRequested = true;
    }
  }
  return settings;
}

void printBanner(std::FILE* out) {
  std::fputs("\nBMP to VKM v3 (Vektramap) v0.8 (alpha)   11 Feb 2016\n", out);
  std::fputs(
      "-----------------------------------------------------------------------------------\n", out);
  std::fputs("Converts 16- and 256-colour BMP images into VKM v3 image files.\n", out);
  std::fputs("\n", out);
}

void printUsage(std::FILE* out) {
  std::fputs("Usage:     quillpix <filename> [commands]\n", out);
  std::fputs("Commands:\n", out);
  std::fputs("  --debug   enable output debug information (default disabled)\n", out);
  std::fputs("  --64      cut palette to atm 64 colors limit (default disabled)\n", out);
  std::fputs("  --bg nn   set background color. where nn number from palette (default #00)\n", out);
  std::fputs("  --colors=N  build a palette of at most N colors (2 to 256) from the picture\n",
             out);
  std::fputs("  --dither=M  with --colors: none, ordered or diffusion (default diffusion)\n", out);
  std::fputs("  --palette=F  map the picture onto the palette in file F, its order kept\n", out);
  std::fputs("  --save-palette=F  also write the palette to F (.gpl .pal .hex .act .png)\n", out);
  printPreparationUsage(out);
  std::fputs("  --output=F  write the VKM file to F, a name ending in .vkm\n", out);
  std::fputs("  --help      show this text; --version  show the version\n", out);
}

void printPreparationUsage(std::FILE* out) {
  std::fputs("  --size=WxH  make the picture W x H pixels (1 to 4096) before its colors\n", out);
  std::fputs("  --fit=M     with --size: cover, contain or stretch (default cover)\n", out);
  std::fputs("  --border=#RRGGBB  the borders of --fit=contain (default #000000)\n", out);
  std::fputs("  --crop=X,Y,W,H  take only this part of the picture, in its pixels\n", out);
  std::fputs("  --pixel-aspect=A:B  a target pixel's width : height on screen (default 1:1)\n",
             out);
  std::fputs("  --filter=F  lanczos, box or nearest (default lanczos)\n", out);
  std::fputs("  --brightness=N  --contrast=N  -100 to 100 (default 0)\n", out);
  std::fputs("  --saturation=N  0 to 400 percent (default 100); --gamma=G  0.1 to 10 (default 1)\n",
             out);
}

void printSettings(const ConversionSettings& settings, std::FILE* out) {
  std::fprintf(out, "Debug: %s", settings.debug ? "Enabled\n" : "Disabled\n");
  std::fprintf(out, "Full colors: %s", settings.reduction.fullColour ? "Enabled\n" : "Disabled\n");
}

namespace {

// quillpal's own switches: -o OUT, --bg nn (consuming its number), --help and --version. Answers
// how many arguments it took (0 when `i` is none of them).
size_t scanQuillpalSwitch(std::span<const char* const> arguments, size_t i,
                          QuillpalSettings& settings) {
  const std::string_view argument = arguments[i];
  const bool hasNext = i + 1 < arguments.size();
  if (argument == "--help" || argument == "-h") {
    settings.usageRequested = true;
  } else if (argument == "--version") {
    settings.versionRequested = true;
  } else if (argument == "--bg") {
    const std::optional<int> index =
        hasNext ? parseSmallNumber(arguments[i + 1], 0, 255) : std::nullopt;
    if (!index) {
      keepFirstError(settings.error, "Error: --bg takes an index from 0 to 255, as in --bg 0.\n");
      return 1;
    }
    settings.reduction.backgroundIndex = static_cast<uint8_t>(*index);
    settings.backgroundGiven = true;
    return 2;
  } else if (argument == "-o") {
    if (!hasNext) {
      keepFirstError(settings.error, "Error: -o takes the file to write, as in -o game.gpl.\n");
      return 1;
    }
    settings.output = arguments[i + 1];
    const std::optional<PaletteKind> kind =
        paletteKindOf(*settings.output, "-o", "-o game.gpl", settings.error);
    if (kind) settings.outputKind = *kind;
    return 2;
  } else {
    return 0;
  }
  return 1;
}

}  // namespace

QuillpalSettings scanQuillpalArguments(std::span<const char* const> arguments) {
  QuillpalSettings settings;
  SharedSwitches shared{settings.reduction, settings.coloursGiven, settings.fixedPalette,
                        settings.error};
  for (size_t i = 0; i < arguments.size();) {
    const std::string_view argument = arguments[i];
    if (const size_t taken = scanQuillpalSwitch(arguments, i, settings)) {
      i += taken;
      continue;
    }
    if (!shared.scan(argument) && !scanPrepareSwitch(argument, settings.prepare, settings.error)) {
      if (argument.starts_with("-") && argument.size() > 1) {
        keepFirstError(settings.error, "Error: Unknown switch " + std::string(argument) + ".\n");
      } else {
        settings.files.emplace_back(argument);
      }
    }
    ++i;
  }
  return settings;
}

}  // namespace quillpix
