#include "app/run.h"

#include "app/arguments.h"
#include "app/version.h"
#include "base/input_file.h"
#include "convert/conversion.h"
#include "convert/report.h"
#include "palettes/palette_file.h"
#include "vkm/vkm_writer.h"

namespace quillpix {

namespace {

// The error line of an output that would replace the input: writing over the picture a run
// reads would lose it.
std::string replacedInputError(const ConversionSettings& settings) {
  const std::string& inputName = *settings.inputFileName;
  if (settings.savePaletteFile && isSameFile(*settings.savePaletteFile, inputName)) {
    return "Error: --save-palette=" + *settings.savePaletteFile +
           " would replace the input file.\n";
  }
  if (settings.outputFile &&
      (*settings.outputFile == inputName || isSameFile(*settings.outputFile, inputName))) {
    return "Error: --output=" + *settings.outputFile + " would replace the input file.\n";
  }
  return "";
}

}  // namespace

int runQuillpix(std::span<const char* const> arguments, std::FILE* out) {
  ConversionSettings settings = scanArguments(arguments);
  if (settings.versionRequested) {
    printVersion(out);
    return kExitSuccess;
  }
  printBanner(out);
  if (!settings.inputFileName || settings.usageRequested || settings.helpRequested) {
    printUsage(out);
    return kExitSuccess;
  }
  const std::string& inputName = *settings.inputFileName;
  if (settings.switchError.empty()) settings.switchError = replacedInputError(settings);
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
  const OutputName outputName =
      settings.outputFile ? OutputName{*settings.outputFile, true} : makeOutputName(inputName);
  if (!settings.savePaletteFile) {
    return writeOutputFile(outputName, *image, out) ? kExitSuccess : kExitFailure;
  }
  const std::string& paletteName = *settings.savePaletteFile;
  std::optional<std::vector<uint8_t>> paletteBytes =
      encodeSavedPalette(*image, settings.savePaletteFormat, paletteNameFor(paletteName));
  if (!paletteBytes) {
    printWriteFailure(paletteName, out);
    return kExitFailure;
  }
  const PaletteToSave palette{paletteName, std::move(*paletteBytes)};
  return writeOutputFile(outputName, *image, out, &palette) ? kExitSuccess : kExitFailure;
}

}  // namespace quillpix
