// Palettes the user gives and keeps: read from any palette file or picture quillpix reads, and
// written in the format a file name's extension names.
#ifndef QUILLPIX_CONVERT_GIVEN_PALETTE_H_
#define QUILLPIX_CONVERT_GIVEN_PALETTE_H_

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "image/colour.h"
#include "palettes/palette_file.h"

namespace quillpix {

// What a given palette was read from.
enum class PaletteSource { kGimp, kJasc, kHex, kAdobe, kPng, kBmp, kVkm };

// A palette read from a file: its colours in order, duplicates kept, and the index of its
// transparent entry where the file has one.
struct GivenPalette {
  PaletteSource source = PaletteSource::kGimp;
  std::vector<Rgb8> colours;  // 1 to 256
  std::optional<uint8_t> transparentIndex;
};

// Why a file gives no palette.
enum class GivenPaletteError {
  kNone,
  kPaletteFile,      // a palette file's own refusal, in `fileError` with `line` and `count`
  kBrokenPng,        // `detail` is libpng's reason
  kBrokenBmp,        // headers, colour table or rows that cannot be read
  kBrokenVkm,        // `detail` is what is wrong
  kTooManyColours,   // a true-colour picture of more than 256 colours
  kNoColours,        // a picture with an empty table, or a true-colour one with no opaque pixel
  kPictureTooLarge,  // a true-colour PNG of more pixels than a swatch picture is read from
  kNoMemory,
};

struct GivenPaletteResult {
  std::optional<GivenPalette> palette;
  GivenPaletteError error = GivenPaletteError::kNone;
  PaletteFileError fileError = PaletteFileError::kNone;
  int line = 0;
  size_t count = 0;
  std::string detail;
};

// Reads a palette from a file's bytes, recognised by content: a PNG or BMP picture (a palette
// picture's colour table, all its entries, with a PNG's first fully transparent entry; a
// true-colour picture's opaque colours in reading order, at most 256 of them), a VKM file (its
// colour words' levels, expanded to 8 bits), or a palette file (palettes/palette_file.h).
GivenPaletteResult readGivenPalette(std::span<const uint8_t> bytes);

// The name the report gives a palette's source ("GIMP palette", "PNG picture", ...).
const char* paletteSourceName(PaletteSource source);

// The formats palettes are written in: the palette files', and a swatch PNG.
enum class PaletteOutput { kGimp, kJasc, kHex, kAdobe, kPng };

// The name the report gives a written format ("GIMP palette", ...).
const char* paletteOutputName(PaletteOutput output);

// The format a file name's extension names (.gpl, .pal, .hex, .act, .png, any case); nothing
// otherwise.
std::optional<PaletteOutput> paletteOutputForName(std::string_view fileName);

// The file bytes of `colours` in `output`: a swatch PNG is a palette PNG of one 16 x 16 square
// per entry, 16 to a row, whose table is the palette, with the transparent entry fully
// transparent. `name` names a GIMP palette. Nothing when the PNG cannot be encoded.
std::optional<std::vector<uint8_t>> encodePaletteFile(PaletteOutput output,
                                                      std::span<const Rgb8> colours,
                                                      std::optional<uint8_t> transparentIndex,
                                                      std::string_view name);

}  // namespace quillpix

#endif  // QUILLPIX_CONVERT_GIVEN_PALETTE_H_
