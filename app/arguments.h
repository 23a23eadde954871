// The command lines of quillpix and quillpal: one layer of switch parsers and their error lines
// for both, the settings each program's scan fills, and the texts quillpix prints itself.
#ifndef QUILLPIX_APP_ARGUMENTS_H_
#define QUILLPIX_APP_ARGUMENTS_H_

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "convert/settings.h"
#include "palettes/palette_file.h"
#include "prepare/preparation.h"
#include "reduce/search/reduction.h"

namespace quillpix {

// A whole number from `low` to `high` (0 <= low) written in at most three decimal digits,
// nothing else; nothing for anything else.
std::optional<int> parseSmallNumber(std::string_view text, int low, int high);

// The background value of quillpix's --bg: a decimal number clamped to 32 bits, then its low
// eight bits (the scan of the first program, kept as it was).
uint8_t parseBackgroundIndex(std::string_view text);

// True when `name` ends in ".vkm" (any case) after a file name of its own.
bool isVkmName(std::string_view name);

// The switches both programs take and the lines that refuse their values. Each takes the
// argument and, when it is that switch, sets its part of the reduction settings (or the file
// name) or the error line, and answers true.
struct SharedSwitches {
  ReductionSettings& reduction;
  bool& coloursGiven;
  std::optional<std::string>& paletteFile;
  std::string& error;  // the first error line; later ones are not kept
  bool scan(std::string_view argument);
};

// The kind a palette file's name asks for (.gpl .pal .hex .act .png), or the error line of
// `switchName` (as in `example`) when it names none.
std::optional<PaletteKind> paletteKindOf(std::string_view name, std::string_view switchName,
                                         std::string_view example, std::string& error);

// Scans quillpix's arguments, those after the program's own name.
ConversionSettings scanArguments(std::span<const char* const> arguments);

void printBanner(std::FILE* out);
void printUsage(std::FILE* out);
void printSettings(const ConversionSettings& settings, std::FILE* out);
// The lines of the usage text for the switches that prepare the picture, which both programs
// take.
void printPreparationUsage(std::FILE* out);

// What quillpal's command line asks for.
struct QuillpalSettings {
  ReductionSettings reduction;              // --colors=N, --64, --dither=M, --bg nn
  bool coloursGiven = false;                // --colors=N: one palette for the pictures
  bool backgroundGiven = false;             // --bg nn
  std::optional<std::string> fixedPalette;  // --palette=FIXED
  PrepareSettings prepare;                  // every picture is prepared before the palette
  std::optional<std::string> output;        // -o OUT
  PaletteKind outputKind = PaletteKind::kGimp;
  std::vector<std::string> files;
  bool usageRequested = false;
  bool versionRequested = false;
  std::string error;  // the error line of an argument it does not take
};

QuillpalSettings scanQuillpalArguments(std::span<const char* const> arguments);

}  // namespace quillpix

#endif  // QUILLPIX_APP_ARGUMENTS_H_
