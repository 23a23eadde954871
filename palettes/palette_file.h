// Palette files other programs write: GIMP palettes (.gpl), JASC palettes (.pal), plain hex
// lists (.hex) and Adobe colour tables (.act). Reading recognises the format by content alone;
// each writer's output reads back as the same colours.
#ifndef QUILLPIX_PALETTES_PALETTE_FILE_H_
#define QUILLPIX_PALETTES_PALETTE_FILE_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "image/colour.h"

namespace quillpix {

// The most colours a palette file may hold.
inline constexpr size_t kMaxPaletteFileColours = 256;

// What a palette was read from, or is written as: the palette files read and written here, or
// a picture or VKM file another room reads one from (PNG palettes are also written, as a
// swatch picture).
enum class PaletteKind { kGimp, kJasc, kHex, kAdobe, kPng, kBmp, kVkm };

// A palette the user gives: its colours in file order, duplicates kept, and, where the file has
// one, the index of its transparent entry.
struct GivenPalette {
  PaletteKind kind = PaletteKind::kGimp;
  std::vector<Rgb8> colours;  // 1 to 256
  std::optional<uint8_t> transparentIndex;
};

// Why a file was refused; `line` and `count` say where and how many.
enum class PaletteFileErrorKind {
  kNotAPalette,     // no format recognised; a JASC file whose version is not 0100 (line 2)
  kEmpty,           // no colour at all
  kTooManyColours,  // more than 256: count = the colours the file holds, or a JASC file claims
  kValueTooLarge,   // a component above 255 (line)
  kNotAColour,      // a line that is not a colour (line)
  kShortCount,      // JASC: fewer colour lines than its count (count = the count, line = found)
  kBadCount,        // JASC: the count line is missing, not a number, or 0 (line)
  kBadAdobeCount,   // 772-byte Adobe table: a count of 0 or above 256 (count)
};
struct PaletteFileError {
  PaletteFileErrorKind kind = PaletteFileErrorKind::kNotAPalette;
  int line = 0;      // where the error was found, 1-based, for the text formats
  size_t count = 0;  // colours found or claimed, as the error needs
};

// Recognises the format by content (never by name) and reads it. In order: a first line
// `GIMP Palette` or `JASC-PAL` (after an optional UTF-8 byte-order mark); a file of 768 or 772
// bytes is an Adobe table unless it reads whole as a hex list; other text (printable ASCII, tabs,
// CR, LF) is a hex list; anything else is not a palette. Lines end in LF, CRLF or a lone CR.
// The first bad line wins over too many colours. Memory is bounded by 256 colours.
Result<GivenPalette, PaletteFileError> readPaletteFile(std::span<const uint8_t> bytes);

// The writers take 1 to 256 colours; colours past the 256th are not written.

// `GIMP Palette`, `Name: <name>` (line breaks in it become spaces), `Columns: 16`, `#`, then
// `%3d %3d %3d\tIndex N` per colour, N counting from 0; LF line ends.
std::vector<uint8_t> writeGimpPalette(std::span<const Rgb8> colours, std::string_view name);
// `JASC-PAL`, `0100`, the count, then `r g b` per colour; CRLF line ends.
std::vector<uint8_t> writeJascPalette(std::span<const Rgb8> colours);
// One lowercase `rrggbb` per colour, LF line ends, no '#'.
std::vector<uint8_t> writeHexPalette(std::span<const Rgb8> colours);
// 256 triplets (0 past the palette), then the count and the transparent index, both big-endian
// 16-bit (0xFFFF for no transparent index, also written for one outside the palette): 772 bytes.
// A palette of 256 colours without a transparent index is the plain 768-byte table, which more
// programs read and which says the same.
std::vector<uint8_t> writeAdobePalette(std::span<const Rgb8> colours,
                                       std::optional<uint8_t> transparentIndex);

// The name a palette file written to `path` gives itself: the file's name without folder or
// extension.
std::string paletteNameFor(std::string_view path);

// The kind a file name's extension names, case-insensitive: .gpl, .pal (JASC), .hex, .act and
// .png; nothing otherwise, nor for a name that is only an extension (".act").
std::optional<PaletteKind> paletteKindForName(std::string_view fileName);

}  // namespace quillpix

#endif  // QUILLPIX_PALETTES_PALETTE_FILE_H_
