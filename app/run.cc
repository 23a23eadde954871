#include "app/run.h"

#include "app/arguments.h"
#include "base/input_file.h"
#include "convert/conversion.h"
#include "convert/report.h"
#include "palettes/palette_file.h"

namespace quillpix {

int runQuillpix(std::span<const char* const> arguments, std::FILE* out) {
  ConversionSettings settings = scanArguments(arguments);
  printBanner(out);
  if (!settings.inputFileName || settings.usageRequested) {
    printUsage(out);
    return kExitSuccess;
  }
  const std::string& inputName = *settings.inputFileName;
  // Writing the palette over the picture it comes from would lose the picture.
  if (settings.switchError.empty() && settings.savePaletteFile &&
      isSameFile(*settings.savePaletteFile, inputName)) {
    settings.switchError =
        "Error: --save-palette=" + *settings.savePaletteFile + " would replace the input file.\n";
  }
  if (!settings.switchError.empty()) {
    std::fputs(settings.switchError.c_str(), out);
    return kExitFailure;
  }
  printSettings(settings, out);

  // Each step prints its own section and its own error message.
  ConversionOptions options;
  if (settings.paletteFile) {
    options.givenPalette = readPaletteFileNamed(*settings.paletteFile, out);
    if (!options.givenPalette) return kExitFailure;
    options.givenPaletteName = *settings.paletteFile;
    const size_t fixed = options.givenPalette->colours.size();
    if (settings.colours && static_cast<size_t>(*settings.colours) <= fixed) {
      std::fprintf(out, "Error: --colors=%d leaves no room beside the %zu colors of %s.\n",
                   *settings.colours, fixed, settings.paletteFile->c_str());
      return kExitFailure;
    }
  }
  std::optional<ByteBuffer> fileImage = readInputFile(inputName, out);
  if (!fileImage) return kExitFailure;
  options.debug = settings.debug;
  options.fullColour = settings.fullColour;
  options.backgroundIndex = settings.backgroundIndex;
  options.backgroundGiven = settings.backgroundGiven;
  options.dither = settings.dither;
  options.mapAsGiven = settings.savePaletteFile.has_value();
  if (settings.colours) {
    ReductionOptions reduction;
    reduction.colours = *settings.colours;
    reduction.dither = settings.dither;
    reduction.fullColour = settings.fullColour;
    reduction.backgroundIndex = settings.backgroundIndex;
    options.reduction = reduction;
  }
  std::optional<ConvertedImage> image =
      convertFileImage(std::move(*fileImage), inputName, options, out);
  if (!image) return kExitFailure;
  if (!settings.savePaletteFile) {
    return writeOutputFile(inputName, *image, out) ? kExitSuccess : kExitFailure;
  }
  const std::string& paletteName = *settings.savePaletteFile;
  std::optional<std::vector<uint8_t>> paletteBytes =
      encodeSavedPalette(*image, settings.savePaletteFormat, paletteNameFor(paletteName));
  if (!paletteBytes) {
    printWriteFailure(paletteName, out);
    return kExitFailure;
  }
  const PaletteToSave palette{paletteName, std::move(*paletteBytes)};
  return writeOutputFile(inputName, *image, out, &palette) ? kExitSuccess : kExitFailure;
}

}  // namespace quillpix
