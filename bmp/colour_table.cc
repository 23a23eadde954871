#include "bmp/colour_table.h"

#include <algorithm>

namespace quillpix {
namespace {

constexpr uint32_t kFullTable = 256;

}  // namespace

int decideColourCount(const BmpImage& image) {
  const uint32_t bits = image.biBitCount;
  // 2^bits entries, as many as a table can hold.
  const uint32_t fullTable = bits >= 8 ? kFullTable : 1u << bits;
  if (!image.hasColourCountField) {
    // Some writers of headers without a count store a short table: take what fits before the
    // pixel data.
    const uint64_t room = image.bfOffBits > image.colourTableOffset
                              ? (image.bfOffBits - image.colourTableOffset) / image.colourEntrySize
                              : 0;
    return static_cast<int>(std::min<uint64_t>(fullTable, room));
  }
  if (bits == 1 || bits == 2) {
    return image.biClrUsed == 0 || image.biClrUsed > fullTable ? static_cast<int>(fullTable)
                                                               : static_cast<int>(image.biClrUsed);
  }
  if (image.biClrUsed >= 1 && image.biClrUsed <= 255) return static_cast<int>(image.biClrUsed);
  // No usable count in the header: an 8-bit image has a full table of 256 entries.
  if (bits == 8) return static_cast<int>(kFullTable);
  return static_cast<int>((bits * bits) & 0xFF);
}

std::optional<std::vector<Rgb8>> readColourTable(const BmpImage& image) {
  const int count = decideColourCount(image);
  const uint64_t tableEnd =
      image.colourTableOffset + uint64_t{image.colourEntrySize} * static_cast<uint64_t>(count);
  if (count == 0 || tableEnd > static_cast<uint64_t>(image.length)) return std::nullopt;
  std::vector<Rgb8> colours(static_cast<size_t>(count));
  const uint8_t* entry = image.data.data() + image.colourTableOffset;
  for (Rgb8& colour : colours) {
    colour = {entry[2], entry[1], entry[0]};  // stored blue, green, red
    entry += image.colourEntrySize;
  }
  return colours;
}

}  // namespace quillpix
