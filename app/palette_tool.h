// The quillpal program: one palette for a set of pictures, a palette file shown or converted,
// and the 64 colours of the 64-colour limit.
#ifndef QUILLPIX_APP_PALETTE_TOOL_H_
#define QUILLPIX_APP_PALETTE_TOOL_H_

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "convert/given_palette.h"
#include "reduce/dither.h"

namespace quillpix {

// What quillpal's command line asks for.
struct PaletteToolSettings {
  std::optional<int> colours;               // --colors=N: one palette for the pictures
  bool fullColour = true;                   // --64 turns it off
  std::optional<uint8_t> backgroundIndex;   // --bg nn
  std::optional<std::string> fixedPalette;  // --palette=FILE
  Dither dither = Dither::kDiffusion;       // --dither=M, as quillpix will map with
  std::optional<std::string> output;        // -o OUT
  PaletteOutput outputFormat = PaletteOutput::kGimp;
  std::vector<std::string> files;
  bool usageRequested = false;
  bool versionRequested = false;
  std::string error;  // the error line of an argument it does not take
};

PaletteToolSettings scanPaletteToolArguments(std::span<const char* const> arguments);

void printPaletteToolUsage(std::FILE* out);

// The whole program: arguments after its own name, report to `out`; returns the exit status.
int runQuillpal(std::span<const char* const> arguments, std::FILE* out);

}  // namespace quillpix

#endif  // QUILLPIX_APP_PALETTE_TOOL_H_
