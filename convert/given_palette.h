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

#include "base/result.h"
#include "image/colour.h"
#include "palettes/palette_file.h"
#include "png/png_codec.h"
#include "vkm/vkm_reader.h"

namespace quillpix {

// Why a file gives no palette.
enum class GivenPaletteErrorKind {
  kPaletteFile,      // a palette file's own refusal, in `file`
  kBrokenPng,        // `png` says why
  kBrokenBmp,        // headers, colour table or rows that cannot be read
  kBrokenVkm,        // `vkm` says why
  kTooManyColours,   // a true-colour picture of more than 256 colours
  kNoColours,        // a picture with an empty table, or a true-colour one with no opaque pixel
  kPictureTooLarge,  // a true-colour PNG of more pixels than a swatch picture is read from
  kNoMemory,
};
struct GivenPaletteError {
  GivenPaletteErrorKind kind = GivenPaletteErrorKind::kPaletteFile;
  PaletteFileError file;
  PngError png;
  VkmError vkm;
};

// Reads a palette from a file's bytes, recognised by content: a PNG or BMP picture (a palette
// picture's colour table, all its entries, with a PNG's first fully transparent entry; a
// true-colour picture's opaque colours in reading order, at most 256 of them), a VKM file (its
// colour words' levels, expanded to 8 bits), or a palette file (palettes/palette_file.h).
Result<GivenPalette, GivenPaletteError> readGivenPalette(std::span<const uint8_t> bytes);

// The file bytes of `colours` as `kind` writes them (a palette file, or for kPng a swatch
// picture: a palette PNG of one 16 x 16 square per entry, 16 to a row, whose table is the
// palette, with the transparent entry fully transparent). `name` names a GIMP palette. Nothing
// when the PNG cannot be encoded, or for a kind that is not written.
std::optional<std::vector<uint8_t>> encodePaletteFile(PaletteKind kind,
                                                      std::span<const Rgb8> colours,
                                                      std::optional<uint8_t> transparentIndex,
                                                      std::string_view name);

}  // namespace quillpix

#endif  // QUILLPIX_CONVERT_GIVEN_PALETTE_H_
