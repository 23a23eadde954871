#include "app/quillpal_run.h"

#include <algorithm>
#include <string_view>

#include "app/arguments.h"
#include "app/quillpix_run.h"
#include "app/version.h"
#include "base/input_file.h"
#include "base/progress.h"
#include "convert/conversion.h"
#include "convert/files.h"
#include "convert/report.h"
#include "palettes/palette_file.h"
#include "prepare/preparation.h"
#include "reduce/grid/level_grid.h"
#include "reduce/search/shared_palette.h"
#include "vkm/colour_word.h"

namespace quillpix {
namespace {

// The colours of `levels`, as the target shows them.
std::vector<Rgb8> expandAll(std::span<const ColourLevels> levels) {
  std::vector<Rgb8> colours;
  for (const ColourLevels& entry : levels) colours.push_back(expandLevels(entry));
  return colours;
}

// Writes `colours` to the output file and prints the line that says so; false after one error
// line.
bool writePalette(const QuillpalSettings& settings, std::span<const Rgb8> colours,
                  std::optional<uint8_t> transparentIndex, std::FILE* out) {
  const std::string& path = *settings.output;
  if (!writePaletteFile(path, settings.outputKind, colours, transparentIndex)) {
    std::fprintf(out, "Error: Can't write file - %s\n", path.c_str());
    return false;
  }
  std::fprintf(out, "Palette written: %s (%s, %zu colors)\n", path.c_str(),
               writtenPaletteName(settings.outputKind), colours.size());
  return true;
}

// The second form: a palette file's entries, one line each, and the file in another format.
int showPalette(const QuillpalSettings& settings, std::FILE* out) {
  const std::string& file = settings.files.front();
  const std::optional<GivenPalette> palette = readPaletteFileNamed(file, out);
  if (!palette) return kExitFailure;
  std::fprintf(out, "Palette file: %s (%s, %zu colors", file.c_str(),
               paletteKindName(palette->kind), palette->colours.size());
  if (palette->transparentIndex)
    std::fprintf(out, ", transparent index %d", *palette->transparentIndex);
  std::fputs(")\n", out);
  std::fputs("   #  color    levels    word\n", out);
  const bool fullColour = settings.reduction.fullColour;
  std::vector<Rgb8> written;
  for (size_t i = 0; i < palette->colours.size(); ++i) {
    const Rgb8& colour = palette->colours[i];
    const ColourLevels levels = entryLevelsOf(colour, fullColour);
    const uint16_t word = packColourWord(levels.red, levels.green, levels.blue, true);
    std::fprintf(out, "%4zu  #%02X%02X%02X  %2d %2d %2d  #%04X\n", i, colour.red, colour.green,
                 colour.blue, levels.red, levels.green, levels.blue, word);
    written.push_back(fullColour ? colour : expandLevels(levels));
  }
  if (!settings.output) return kExitSuccess;
  return writePalette(settings, written, palette->transparentIndex, out) ? kExitSuccess
                                                                         : kExitFailure;
}

// The third form: the 64 colours of the 64-colour limit.
int writeLimitColours(const QuillpalSettings& settings, std::FILE* out) {
  return writePalette(settings, expandAll(limitColours()), std::nullopt, out) ? kExitSuccess
                                                                              : kExitFailure;
}

// FIXED's entries as the palette's first ones; nothing, after an error line, when it cannot be
// read or leaves --colors no room.
std::optional<std::vector<ColourLevels>> readFixedEntries(const QuillpalSettings& settings,
                                                          std::optional<GivenPalette>& fixed,
                                                          std::FILE* out) {
  std::vector<ColourLevels> entries;
  if (!settings.fixedPalette) return entries;
  fixed = readPaletteFileNamed(*settings.fixedPalette, out);
  if (!fixed) return std::nullopt;
  const int colours = settings.reduction.colours;
  if (static_cast<size_t>(colours) <= fixed->colours.size()) {
    std::fprintf(out, "Error: --colors=%d leaves no room beside the %zu colors of %s.\n", colours,
                 fixed->colours.size(), settings.fixedPalette->c_str());
    return std::nullopt;
  }
  for (const Rgb8& colour : fixed->colours) {
    entries.push_back(entryLevelsOf(colour, settings.reduction.fullColour));
  }
  return entries;
}

// The picture prepared as quillpix will prepare it; false after an error line.
bool prepare(RgbaPicture& picture, const PrepareSettings& settings, std::FILE* out) {
  if (changesNothing(settings)) return true;
  const std::optional<PixelRect>& crop = settings.sizing.crop;
  if (crop && !cropFits(*crop, picture.width(), picture.height())) {
    std::fputs(cropFailureText(*crop, picture.width(), picture.height()).c_str(), out);
    return false;
  }
  std::optional<RgbaPicture> prepared = preparePicture(std::move(picture), settings);
  if (!prepared) {
    std::fputs(kNotEnoughMemory, out);
    return false;
  }
  picture = std::move(*prepared);
  return true;
}

// Every picture read once for its colours and a sample, and let go: memory stays that of one
// picture and the samples. Nothing after an error line.
std::optional<std::vector<SetPicture>> readPictures(const QuillpalSettings& settings,
                                                    std::FILE* out) {
  const size_t count = settings.files.size();
  std::vector<SetPicture> pictures;
  for (size_t i = 0; i < count; ++i) {
    const std::string& file = settings.files[i];
    reportProgress("reading pictures", double(i) / double(count));
    std::fprintf(out, "Picture %zu of %zu: %s ", i + 1, count, file.c_str());
    std::optional<RgbaPicture> picture = readPictureFile(file, out);
    if (!picture) return std::nullopt;
    if (!prepare(*picture, settings.prepare, out)) return std::nullopt;
    std::optional<SetPicture> kept = makeSetPicture(*picture, count);
    if (!kept) {
      std::fputs(kNotEnoughMemory, out);
      return std::nullopt;
    }
    std::fprintf(out, "(%u x %u px, %llu colors)\n", picture->width(), picture->height(),
                 static_cast<unsigned long long>(kept->histogram.distinctColours()));
    pictures.push_back(std::move(*kept));
  }
  return pictures;
}

void printPaletteLines(const QuillpalSettings& settings, const SharedPalette& shared,
                       const std::optional<GivenPalette>& fixed, std::FILE* out) {
  std::fprintf(out, "Palette: %zu colors, %s", shared.palette.size(),
               shared.exact ? "the pictures' own (exact)" : "built for the pictures together");
  if (fixed) {
    std::fprintf(out, ", the first %zu from %s", fixed->colours.size(),
                 settings.fixedPalette->c_str());
  }
  std::fputs("\n", out);
  if (shared.transparent) {
    std::fprintf(out, "Background index %d kept for transparent pixels\n",
                 settings.reduction.backgroundIndex);
  }
}

// Each picture mapped as quillpix --palette will map it, for its error; false after an error
// line.
bool measurePictures(const QuillpalSettings& settings, const std::vector<Rgb8>& written,
                     std::FILE* out) {
  ConversionSettings mapping;
  mapping.reduction = settings.reduction;
  mapping.prepare = settings.prepare;
  mapping.backgroundGiven = true;
  const GivenPalette given{PaletteKind::kGimp, written, std::nullopt};
  const size_t count = settings.files.size();
  double sum = 0, worst = -1;
  size_t worstAt = 0;
  for (size_t i = 0; i < count; ++i) {
    const std::string& file = settings.files[i];
    reportProgress("mapping pictures", double(i) / double(count));
    Result<FileImage, LoadError> loaded = loadFileImage(file);
    std::optional<double> error;
    if (loaded) {
      const Conversion conversion = decodeConversion(std::move(loaded->image), mapping, &given);
      if (!conversion.failure && conversion.reduction) error = conversion.reduction->meanError;
    }
    if (!error) {
      std::fprintf(out, "Error: %s changed or could not be mapped a second time.\n", file.c_str());
      return false;
    }
    std::fprintf(out, "Mapped %zu of %zu: %s, mean error %.2f\n", i + 1, count, file.c_str(),
                 *error);
    sum += *error;
    if (*error > worst) worst = *error, worstAt = i;
  }
  std::fprintf(out, "Error per picture: mean %.2f, worst %.2f (%s)\n", sum / double(count), worst,
               settings.files[worstAt].c_str());
  return true;
}

// The first form: one palette for all the pictures.
int buildForPictures(QuillpalSettings settings, std::FILE* out) {
  std::optional<GivenPalette> fixed;
  const std::optional<std::vector<ColourLevels>> fixedEntries =
      readFixedEntries(settings, fixed, out);
  if (!fixedEntries) return kExitFailure;
  if (!settings.backgroundGiven) {
    settings.reduction.backgroundIndex =
        fixed && fixed->transparentIndex ? *fixed->transparentIndex : 0;
  }
  const size_t count = settings.files.size();
  std::fprintf(
      out, "One palette of at most %d colors%s for %zu picture%s\n", settings.reduction.colours,
      settings.reduction.fullColour ? "" : " of the 64-color limit", count, count == 1 ? "" : "s");
  std::optional<std::vector<SetPicture>> pictures = readPictures(settings, out);
  if (!pictures) return kExitFailure;
  Result<SharedPalette, ReductionError> shared =
      buildSharedPalette(*pictures, *fixedEntries, settings.reduction);
  if (!shared) {
    std::fprintf(out,
                 "Error: The pictures have transparent pixels, which take the background index "
                 "%d, but --colors=%d keeps indices below %d.\n",
                 settings.reduction.backgroundIndex, settings.reduction.colours,
                 settings.reduction.colours);
    return kExitFailure;
  }
  pictures.reset();
  printPaletteLines(settings, *shared, fixed, out);
  const std::vector<Rgb8> written = expandAll(shared->palette);
  if (!measurePictures(settings, written, out)) return kExitFailure;
  const std::optional<uint8_t> transparentIndex =
      shared->transparent ? std::optional<uint8_t>(settings.reduction.backgroundIndex)
                          : std::nullopt;
  return writePalette(settings, written, transparentIndex, out) ? kExitSuccess : kExitFailure;
}

// The input file -o names, if any: a picture, the file listed, or FIXED.
std::optional<std::string> inputReplacedByOutput(const QuillpalSettings& settings) {
  if (!settings.output) return std::nullopt;
  std::vector<std::string> inputs = settings.files;
  if (settings.fixedPalette) inputs.push_back(*settings.fixedPalette);
  for (const std::string& input : inputs) {
    if (input == *settings.output || isSameFile(input, *settings.output)) return input;
  }
  return std::nullopt;
}

// Which form the arguments ask for, or the error line of arguments that fit none.
int runForm(const QuillpalSettings& settings, std::FILE* out) {
  auto fail = [&](const char* error) {
    std::fputs(error, out);
    return kExitFailure;
  };
  if (settings.coloursGiven) {
    if (settings.files.empty()) return fail("Error: --colors=N needs the pictures to build for.\n");
    if (!settings.output) return fail("Error: --colors=N needs -o OUT, as in -o game.gpl.\n");
    return buildForPictures(settings, out);
  }
  if (settings.backgroundGiven || settings.fixedPalette) {
    return fail("Error: --bg and --palette go with --colors=N.\n");
  }
  if (settings.files.size() > 1) {
    return fail("Error: One palette for several pictures needs --colors=N, as in --colors=16.\n");
  }
  if (settings.files.size() == 1) return showPalette(settings, out);
  if (!settings.reduction.fullColour && settings.output) return writeLimitColours(settings, out);
  return fail(
      "Error: Nothing to do: give pictures with --colors=N, a palette file, or --64 -o OUT.\n");
}

}  // namespace

void printQuillpalUsage(std::FILE* out) {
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
  std::fputs("Each picture is prepared as quillpix prepares it before the palette is built:\n",
             out);
  printPreparationUsage(out);
  std::fputs("  --help           show this text; --version  show the version\n", out);
  std::fputs("Then: quillpix PICTURE --palette=OUT for each picture.\n", out);
}

int runQuillpal(std::span<const char* const> arguments, std::FILE* out) {
  const QuillpalSettings settings = scanQuillpalArguments(arguments);
  if (settings.versionRequested) {
    printVersion(out);
    return kExitSuccess;
  }
  if (arguments.empty() || settings.usageRequested) {
    printQuillpalUsage(out);
    return kExitSuccess;
  }
  if (!settings.error.empty()) {
    std::fputs(settings.error.c_str(), out);
    return kExitFailure;
  }
  // Writing the palette over a file it is made from would lose that file.
  if (const std::optional<std::string> input = inputReplacedByOutput(settings)) {
    std::fprintf(out, "Error: -o %s would replace the input file %s.\n", settings.output->c_str(),
                 input->c_str());
    return kExitFailure;
  }
  return runForm(settings, out);
}

}  // namespace quillpix
