#include "vkm/vkm_preview.h"

#include <array>

namespace quillpix {

PixelCensus takeCensus(const VkmImage& image) {
  PixelCensus census;
  std::array<bool, 256> used{};
  for (uint32_t y = 0; y < image.height; ++y) {
    for (uint32_t x = 0; x < image.width; ++x) {
      const uint8_t index = image.pixelIndex(x, y);
      used[index] = true;
      if (index < image.colours.size()) continue;
      if (census.beyondPalette++ == 0) {
        census.firstX = x;
        census.firstY = y;
        census.firstIndex = index;
      }
    }
  }
  for (int index = 0; index < 256; ++index) {
    if (!used[index]) continue;
    ++census.distinctIndices;
    census.highestIndex = index;
  }
  return census;
}

std::vector<Rgb8> previewPalette(const VkmImage& image, const PixelCensus& census) {
  std::vector<Rgb8> palette;
  for (uint16_t word : image.colours) {
    const ColourLevels levels = colourLevels(word);
    palette.push_back(
        {expandLevel(levels.red), expandLevel(levels.green), expandLevel(levels.blue)});
  }
  while (static_cast<int>(palette.size()) <= census.highestIndex) palette.push_back(kMissingColour);
  return palette;
}

}  // namespace quillpix
