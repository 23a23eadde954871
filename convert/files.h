// Files in and out of a run: the input picture, palette files and the pictures of a set read
// whole, and the VKM file and palette files written so that a failed run changes nothing.
#ifndef QUILLPIX_CONVERT_FILES_H_
#define QUILLPIX_CONVERT_FILES_H_

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/byte_buffer.h"
#include "convert/conversion.h"
#include "image/colour.h"
#include "palettes/palette_file.h"
#include "vkm/vkm_file.h"

namespace quillpix {

// Reads the named file whole into a file image (its bytes followed by one 0). Prints the
// work-file line with the length, or one error message and returns nothing.
std::optional<ByteBuffer> readInputFile(const std::string& fileName, std::FILE* out);

// Reads the palette --palette names (convert/given_palette.h). Prints one error message and
// returns nothing when it gives no palette.
std::optional<GivenPalette> readPaletteFileNamed(const std::string& fileName, std::FILE* out);

// Reads the named picture as colours, as --colors reads it. Prints nothing when it was read;
// one error message, and returns nothing, when it was not.
std::optional<RgbaPicture> readPictureFile(const std::string& fileName, std::FILE* out);

// A palette file to write beside the output file.
struct PaletteToSave {
  std::string path;
  std::vector<uint8_t> bytes;
};

// Writes the VKM file under `name`, and `palette` when given: both are prepared in full
// (base/file_replace.h) before either replaces its target, so a failed run leaves neither a
// partial file nor a changed old one. Prints nothing on success; returns false after printing
// the write failure message of the file that could not be written.
bool writeOutputFile(const OutputName& name, const ConvertedImage& image, std::FILE* out,
                     const PaletteToSave* palette = nullptr);

// Writes `colours` to `path` as `kind` writes them (convert/given_palette.h encodePaletteFile),
// through a temporary file and a rename. Prints nothing; false when it could not be written.
bool writePaletteFile(const std::string& path, PaletteKind kind, std::span<const Rgb8> colours,
                      std::optional<uint8_t> transparentIndex);

}  // namespace quillpix

#endif  // QUILLPIX_CONVERT_FILES_H_
