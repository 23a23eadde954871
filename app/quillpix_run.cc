#include "app/quillpix_run.h"

#include "app/arguments.h"
#include "app/version.h"
#include "base/input_file.h"
#include "convert/conversion.h"
#include "convert/files.h"
#include "convert/report.h"
#include "palettes/palette_file.h"
#include "vkm/vkm_file.h"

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

// The palette of --palette, read before the input; nothing, after its error line, when it gives
// no palette or leaves --colors no room.
std::optional<GivenPalette> readGivenPaletteFor(const ConversionSettings& settings,
                                                std::FILE* out) {
  std::optional<GivenPalette> given = readPaletteFileNamed(*settings.paletteFile, out);
  if (!given) return std::nullopt;
  const size_t fixed = given->colours.size();
  if (settings.coloursGiven && static_cast<size_t>(settings.reduction.colours) <= fixed) {
    std::fprintf(out, "Error: --colors=%d leaves no room beside the %zu colors of %s.\n",
                 settings.reduction.colours, fixed, settings.paletteFile->c_str());
    return std::nullopt;
  }
  return given;
}

// Writes the VKM file and, with --save-palette, the palette beside it.
int writeOutputs(const ConversionSettings& settings, const ConvertedImage& image, std::FILE* out) {
  const OutputName outputName = settings.outputFile ? OutputName{*settings.outputFile, true}
                                                    : makeOutputName(*settings.inputFileName);
  if (!settings.savePaletteFile) {
    return writeOutputFile(outputName, image, out) ? kExitSuccess : kExitFailure;
  }
  const std::string& paletteName = *settings.savePaletteFile;
  std::optional<std::vector<uint8_t>> paletteBytes =
      encodeSavedPalette(image, settings.savePaletteKind, paletteNameFor(paletteName));
  if (!paletteBytes) {
    printWriteFailure(paletteName, out);
    return kExitFailure;
  }
  const PaletteToSave palette{paletteName, std::move(*paletteBytes)};
  return writeOutputFile(outputName, image, out, &palette) ? kExitSuccess : kExitFailure;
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
  if (settings.switchError.empty()) settings.switchError = replacedInputError(settings);
  if (!settings.switchError.empty()) {
    std::fputs(settings.switchError.c_str(), out);
    return kExitFailure;
  }
  printSettings(settings, out);

  // Each step prints its own section and its own error message.
  std::optional<GivenPalette> given;
  if (settings.paletteFile) {
    given = readGivenPaletteFor(settings, out);
    if (!given) return kExitFailure;
  }
  const std::string& inputName = *settings.inputFileName;
  std::optional<ByteBuffer> fileImage = readInputFile(inputName, out);
  if (!fileImage) return kExitFailure;
  const GivenPalette* givenPalette = given ? &*given : nullptr;
  Conversion conversion = decodeConversion(std::move(*fileImage), settings, givenPalette);
  if (!printConversion(conversion, {inputName, settings, givenPalette}, out)) return kExitFailure;
  return writeOutputs(settings, conversion.image, out);
}

}  // namespace quillpix
