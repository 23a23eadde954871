// Naming and encoding the VKM v3 output file. The file layout is described field by field in
// docs/vkm-format.md.
#ifndef QUILLPIX_VKM_VKM_FILE_H_
#define QUILLPIX_VKM_VKM_FILE_H_

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "image/pixel_block.h"
#include "vkm/colour_word.h"

namespace quillpix {

inline constexpr size_t kVkmHeaderSize = 16;
inline constexpr uint8_t kVkmVersion = 3;

// The largest width or height the header can hold.
inline constexpr uint32_t kMaxDimension = 65535;

using VkmHeader = std::array<uint8_t, kVkmHeaderSize>;

// The output name of an input name: its directory part kept, its file name's base (leading dots
// skipped, cut at the next dot) followed by ".vkm". `valid` is false when the file name has no
// base; `path` is then the directory part followed by ".vkm".
struct OutputName {
  std::string path;
  bool valid = false;
};
OutputName makeOutputName(std::string_view inputName);

// The 16-byte header for an image with `rows` rows and `colourCount` palette entries; pixel
// format 1 for `bitCount` 4 or less, else 2.
VkmHeader makeVkmHeader(uint8_t backgroundIndex, uint16_t bitCount, uint32_t width, uint32_t rows,
                        int colourCount);

// The file's bytes in order, header, palette and pixel rows, as spans into `header`, `palette`
// and wherever the block's rows lie.
std::vector<std::span<const uint8_t>> vkmFileParts(const VkmHeader& header,
                                                   const PaletteTable& palette,
                                                   const PixelBlock& block);

// The whole file from its parts, as one buffer.
std::vector<uint8_t> joinParts(std::span<const std::span<const uint8_t>> parts);

}  // namespace quillpix

#endif  // QUILLPIX_VKM_VKM_FILE_H_
