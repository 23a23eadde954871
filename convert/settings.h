// What the quillpix command line asks for: filled by the argument scan before anything is
// printed, and read, unchanged, by every step of the run.
#ifndef QUILLPIX_CONVERT_SETTINGS_H_
#define QUILLPIX_CONVERT_SETTINGS_H_

#include <cstdint>
#include <optional>
#include <string>

#include "palettes/palette_file.h"
#include "prepare/preparation.h"
#include "reduce/search/reduction.h"

namespace quillpix {

struct ConversionSettings {
  std::optional<std::string> inputFileName;
  bool debug = false;
  // --64 (fullColour), --dither, --bg (backgroundIndex) and --colors=N (colours), as colour
  // reduction reads them; --64 and --bg count for every conversion.
  ReductionSettings reduction;
  bool coloursGiven = false;  // --colors=N: build a palette from the picture
  // --size, --fit, --border, --crop, --pixel-aspect, --filter and the adjustments: the picture
  // is prepared before its colours.
  PrepareSettings prepare;
  bool backgroundGiven = false;  // --bg was given: a PNG's transparent index does not replace it
  bool usageRequested = false;   // --bg with nothing after it
  bool helpRequested = false;    // --help
  bool versionRequested = false;
  std::optional<std::string> paletteFile;            // --palette=FILE: map onto the palette in FILE
  std::optional<std::string> savePaletteFile;        // --save-palette=FILE: also write the palette
  PaletteKind savePaletteKind = PaletteKind::kGimp;  // as the extension of FILE names
  std::optional<std::string> outputFile;             // --output=FILE: the VKM file's name
  std::string switchError;  // the error line for a switch given a value it does not take
};

}  // namespace quillpix

#endif  // QUILLPIX_CONVERT_SETTINGS_H_
