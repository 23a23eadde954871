#include "app/palette_tool.h"

#include <algorithm>
#include <string_view>

#include "app/arguments.h"
#include "app/run.h"
#include "app/version.h"
#include "base/file_replace.h"
#include "base/input_file.h"
#include "base/progress.h"
#include "convert/conversion.h"
#include "convert/report.h"
#include "palettes/palette_file.h"
#include "reduce/shared_palette.h"
#include "vkm/colour_word.h"

namespace quillpix {
namespace {

constexpr std::string_view kColoursSwitch = "--colors=";
constexpr std::string_view kPaletteSwitch = "--palette=";
constexpr std::string_view kDitherSwitch = "--dither=";

// A background index from 0 to 255, written in decimal.
std::optional<uint8_t> parseIndex(std::string_view text) {
  const std::optional<int> value = parseSmallNumber(text, 0, 255);
  if (!value) return std::nullopt;
  return static_cast<uint8_t>(*value);
}

void setError(PaletteToolSettings& settings, std::string error) {
  if (settings.error.empty()) settings.error = std::move(error);
}

// The colours of `levels`, as the target shows them.
std::vector<Rgb8> expandAll(std::span<const ColourLevels> levels) {
  std::vector<Rgb8> colours;
  for (const ColourLevels& entry : levels) colours.push_back(expandLevels(entry));
  return colours;
}

// Writes `colours` to the output file through a temporary file and a rename, and prints the
// line that says so; false after one error line.
bool writePalette(const PaletteToolSettings& settings, std::span<const Rgb8> colours,
                  std::optional<uint8_t> transparentIndex, std::FILE* out) {
  const std::string& path = *settings.output;
  const std::optional<std::vector<uint8_t>> bytes =
      encodePaletteFile(settings.outputFormat, colours, transparentIndex, paletteNameFor(path));
  const std::span<const uint8_t> part =
      bytes ? std::span<const uint8_t>(*bytes) : std::span<const uint8_t>();
  if (!bytes || !replaceFileContents(path, std::span<const std::span<const uint8_t>>(&part, 1))) {
    std::fprintf(out, "Error: Can't write file - %s\n", path.c_str());
    return false;
  }
  std::fprintf(out, "Palette written: %s (%s, %zu colors)\n", path.c_str(),
               paletteOutputName(settings.outputFormat), colours.size());
  return true;
}

// The second form: a palette file's entries, one line each, and the file in another format.
int showPalette(const PaletteToolSettings& settings, std::FILE* out) {
  const std::string& file = settings.files.front();
  const std::optional<GivenPalette> palette = readPaletteFileNamed(file, out);
  if (!palette) return kExitFailure;
  std::fprintf(out, "Palette file: %s (%s, %zu colors", file.c_str(),
               paletteSourceName(palette->source), palette->colours.size());
  if (palette->transparentIndex)
    std::fprintf(out, ", transparent index %d", *palette->transparentIndex);
  std::fputs(")\n", out);
  std::fputs("   #  color    levels    word\n", out);
  std::vector<Rgb8> written;
  for (size_t i = 0; i < palette->colours.size(); ++i) {
    const Rgb8& colour = palette->colours[i];
    const ColourLevels levels = entryLevelsOf(colour, settings.fullColour);
    const uint16_t word = packColourWord(levels.red, levels.green, levels.blue, true);
    std::fprintf(out, "%4zu  #%02X%02X%02X  %2d %2d %2d  #%04X\n", i, colour.red, colour.green,
                 colour.blue, levels.red, levels.green, levels.blue, word);
    written.push_back(settings.fullColour ? colour : expandLevels(levels));
  }
  if (!settings.output) return kExitSuccess;
  return writePalette(settings, written, palette->transparentIndex, out) ? kExitSuccess
                                                                         : kExitFailure;
}

// The third form: the 64 colours of the 64-colour limit, red first, then green, then blue, each
// through levels 0, 8, 16 and 24: entry 16 r + 4 g + b has the levels 8 r, 8 g and 8 b.
int writeLimitColours(const PaletteToolSettings& settings, std::FILE* out) {
  std::vector<ColourLevels> levels;
  for (uint8_t r = 0; r <= 24; r += 8) {
    for (uint8_t g = 0; g <= 24; g += 8) {
      for (uint8_t b = 0; b <= 24; b += 8) levels.push_back({r, g, b});
    }
  }
  return writePalette(settings, expandAll(levels), std::nullopt, out) ? kExitSuccess : kExitFailure;
}

// The first form: one palette for all the pictures.
int buildForPictures(const PaletteToolSettings& settings, std::FILE* out) {
  const size_t count = settings.files.size();
  const int colours = *settings.colours;
  SharedPaletteOptions options;
  options.colours = colours;
  options.fullColour = settings.fullColour;
  options.dither = settings.dither;
  std::optional<GivenPalette> fixed;
  if (settings.fixedPalette) {
    fixed = readPaletteFileNamed(*settings.fixedPalette, out);
    if (!fixed) return kExitFailure;
    if (static_cast<size_t>(colours) <= fixed->colours.size()) {
      std::fprintf(out, "Error: --colors=%d leaves no room beside the %zu colors of %s.\n", colours,
                   fixed->colours.size(), settings.fixedPalette->c_str());
      return kExitFailure;
    }
    for (const Rgb8& colour : fixed->colours) {
      options.fixed.push_back(entryLevelsOf(colour, settings.fullColour));
    }
  }
  options.backgroundIndex = settings.backgroundIndex.value_or(
      fixed && fixed->transparentIndex ? *fixed->transparentIndex : 0);
  std::fprintf(out, "One palette of at most %d colors%s for %zu picture%s\n", colours,
               settings.fullColour ? "" : " of the 64-color limit", count, count == 1 ? "" : "s");

  // Each picture is read once for its colours and a sample, and let go: memory stays that of
  // one picture and the samples.
  std::vector<SetPicture> pictures;
  for (size_t i = 0; i < count; ++i) {
    const std::string& file = settings.files[i];
    reportProgress("reading pictures", double(i) / double(count));
    std::fprintf(out, "Picture %zu of %zu: %s ", i + 1, count, file.c_str());
    std::optional<RgbaPicture> picture = readPictureFile(file, out);
    if (!picture) return kExitFailure;
    std::optional<SetPicture> kept = makeSetPicture(*picture, count);
    if (!kept) {
      std::fputs(kNotEnoughMemory, out);
      return kExitFailure;
    }
    std::fprintf(out, "(%u x %u px, %llu colors)\n", picture->width(), picture->height(),
                 static_cast<unsigned long long>(kept->histogram.distinctColours()));
    pictures.push_back(std::move(*kept));
  }

  SharedPalette shared;
  if (buildSharedPalette(pictures, options, shared) ==
      SharedPaletteStatus::kBackgroundBeyondPalette) {
    std::fprintf(out,
                 "Error: The pictures have transparent pixels, which take the background index "
                 "%d, but --colors=%d keeps indices below %d.\n",
                 options.backgroundIndex, colours, colours);
    return kExitFailure;
  }
  pictures.clear();
  const size_t entries = shared.palette.size();
  std::fprintf(out, "Palette: %zu colors, %s", entries,
               shared.exact ? "the pictures' own (exact)" : "built for the pictures together");
  if (fixed) {
    std::fprintf(out, ", the first %zu from %s", fixed->colours.size(),
                 settings.fixedPalette->c_str());
  }
  std::fputs("\n", out);
  if (shared.transparent) {
    std::fprintf(out, "Background index %d kept for transparent pixels\n", options.backgroundIndex);
  }

  // Each picture mapped as quillpix --palette will map it, for its error.
  std::vector<Rgb8> written = expandAll(shared.palette);
  ConversionOptions mapping;
  mapping.fullColour = settings.fullColour;
  mapping.backgroundIndex = options.backgroundIndex;
  mapping.backgroundGiven = true;
  mapping.dither = settings.dither;
  mapping.givenPalette = GivenPalette{PaletteSource::kGimp, written, std::nullopt};
  double sum = 0, worst = -1;
  size_t worstAt = 0;
  for (size_t i = 0; i < count; ++i) {
    const std::string& file = settings.files[i];
    reportProgress("mapping pictures", double(i) / double(count));
    LoadedFile loaded = loadFileImage(file);
    std::optional<double> error;
    if (loaded.error == LoadError::kNone) {
      const Conversion conversion = decodeConversion(std::move(loaded.image), mapping);
      if (!conversion.failure && conversion.reduction) error = conversion.reduction->meanError;
    }
    if (!error) {
      std::fprintf(out, "Error: %s changed or could not be mapped a second time.\n", file.c_str());
      return kExitFailure;
    }
    std::fprintf(out, "Mapped %zu of %zu: %s, mean error %.2f\n", i + 1, count, file.c_str(),
                 *error);
    sum += *error;
    if (*error > worst) worst = *error, worstAt = i;
  }
  std::fprintf(out, "Error per picture: mean %.2f, worst %.2f (%s)\n", sum / double(count), worst,
               settings.files[worstAt].c_str());
  const std::optional<uint8_t> transparentIndex =
      shared.transparent ? std::optional<uint8_t>(options.backgroundIndex) : std::nullopt;
  return writePalette(settings, written, transparentIndex, out) ? kExitSuccess : kExitFailure;
}

// The input file -o names, if any: a picture, the file listed, or FIXED.
std::optional<std::string> inputReplacedByOutput(const PaletteToolSettings& settings) {
  if (!settings.output) return std::nullopt;
  std::vector<std::string> inputs = settings.files;
  if (settings.fixedPalette) inputs.push_back(*settings.fixedPalette);
  for (const std::string& input : inputs) {
    if (input == *settings.output || isSameFile(input, *settings.output)) return input;
  }
  return std::nullopt;
}

}  // namespace

PaletteToolSettings scanPaletteToolArguments(std::span<const char* const> arguments) {
  PaletteToolSettings settings;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    if (argument == "--help" || argument == "-h") {
      settings.usageRequested = true;
    } else if (argument == "--version") {
      settings.versionRequested = true;
    } else if (argument == "--64") {
      settings.fullColour = false;
    } else if (argument.starts_with(kColoursSwitch) || argument == "--colors") {
      settings.colours =
          parseColourCount(argument.substr(std::min(argument.size(), kColoursSwitch.size())));
      if (!settings.colours) {
        setError(settings,
                 "Error: --colors takes a number of colors from 2 to 256, as in --colors=16.\n");
      }
    } else if (argument.starts_with(kDitherSwitch) || argument == "--dither") {
      const std::optional<Dither> dither =
          parseDither(argument.substr(std::min(argument.size(), kDitherSwitch.size())));
      if (dither) settings.dither = *dither;
      if (!dither) {
        setError(settings,
                 "Error: --dither takes none, ordered or diffusion, as in --dither=ordered.\n");
      }
    } else if (argument.starts_with(kPaletteSwitch) || argument == "--palette") {
      const std::string_view value =
          argument.substr(std::min(argument.size(), kPaletteSwitch.size()));
      if (value.empty()) {
        setError(settings, "Error: --palette takes a palette file, as in --palette=game.gpl.\n");
      } else {
        settings.fixedPalette = std::string(value);
      }
    } else if (argument == "--bg") {
      const std::optional<uint8_t> index =
          i + 1 < arguments.size() ? parseIndex(arguments[i + 1]) : std::nullopt;
      if (index) {
        settings.backgroundIndex = index;
        ++i;
      } else {
        setError(settings, "Error: --bg takes an index from 0 to 255, as in --bg 0.\n");
      }
    } else if (argument == "-o") {
      if (i + 1 >= arguments.size()) {
        setError(settings, "Error: -o takes the file to write, as in -o game.gpl.\n");
        continue;
      }
      settings.output = arguments[++i];
      const std::optional<PaletteOutput> format = paletteOutputForName(*settings.output);
      if (format) settings.outputFormat = *format;
      if (!format) {
        setError(settings,
                 "Error: -o takes a file name ending in .gpl, .pal, .hex, .act or .png, as in "
                 "-o game.gpl.\n");
      }
    } else if (argument.starts_with("-") && argument.size() > 1) {
      setError(settings, "Error: Unknown switch " + std::string(argument) + ".\n");
    } else {
      settings.files.emplace_back(argument);
    }
  }
  return settings;
}

void printPaletteToolUsage(std::FILE* out) {
  std::fputs(
      "Usage:     quillpal --colors=N [--64] [--bg nn] [--palette=FIXED] [--dither=M] -o OUT "
      "PICTURE...\n",
      out);
  std::fputs("           quillpal FILE [--64] [-o OUT]\n", out);
  std::fputs("           quillpal --64 -o OUT\n", out);
  std::fputs("  --colors=N       one palette of at most N colors (2 to 256) for all the pictures\n",
             out);
  std::fputs("  --64             only the 64 colors of the 64-color limit\n", out);
  std::fputs("  --bg nn          index kept for transparent pixels (default 0)\n", out);
  std::fputs("  --palette=FIXED  keep the entries of FIXED first and build the rest\n", out);
  std::fputs("  --dither=M       how quillpix will map: none, ordered or diffusion (default)\n",
             out);
  std::fputs("  -o OUT           the file to write: .gpl .pal .hex .act or .png\n", out);
  std::fputs("  FILE             a palette file to list (any kind --palette reads)\n", out);
  std::fputs("  --help           show this text; --version  show the version\n", out);
  std::fputs("Then: quillpix PICTURE --palette=OUT for each picture.\n", out);
}

int runQuillpal(std::span<const char* const> arguments, std::FILE* out) {
  const PaletteToolSettings settings = scanPaletteToolArguments(arguments);
  if (settings.versionRequested) {
    printVersion(out);
    return kExitSuccess;
  }
  if (arguments.empty() || settings.usageRequested) {
    printPaletteToolUsage(out);
    return kExitSuccess;
  }
  if (!settings.error.empty()) {
    std::fputs(settings.error.c_str(), out);
    return kExitFailure;
  }
  auto fail = [&](const char* error) {
    std::fputs(error, out);
    return kExitFailure;
  };
  // Writing the palette over a file it is made from would lose that file.
  if (const std::optional<std::string> input = inputReplacedByOutput(settings)) {
    std::fprintf(out, "Error: -o %s would replace the input file %s.\n", settings.output->c_str(),
                 input->c_str());
    return kExitFailure;
  }
  if (settings.colours) {
    if (settings.files.empty()) return fail("Error: --colors=N needs the pictures to build for.\n");
    if (!settings.output) return fail("Error: --colors=N needs -o OUT, as in -o game.gpl.\n");
    return buildForPictures(settings, out);
  }
  if (settings.backgroundIndex || settings.fixedPalette) {
    return fail("Error: --bg and --palette go with --colors=N.\n");
  }
  if (settings.files.size() > 1) {
    return fail("Error: One palette for several pictures needs --colors=N, as in --colors=16.\n");
  }
  if (settings.files.size() == 1) return showPalette(settings, out);
  if (!settings.fullColour && settings.output) return writeLimitColours(settings, out);
  return fail(
      "Error: Nothing to do: give pictures with --colors=N, a palette file, or --64 -o OUT.\n");
}

}  // namespace quillpix
