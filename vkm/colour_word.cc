#include "vkm/colour_word.h"

namespace quillpix {

uint8_t scaleComponent(uint8_t component) {
  // component / 10.6 + 0.5 truncated, in whole numbers.
  return static_cast<uint8_t>((10 * component + 53) / 106);
}

uint16_t packColourWord(uint8_t red, uint8_t green, uint8_t blue, bool fullColour) {
  ColourLevels levels = {red, green, blue};
  if (!fullColour) levels = cutLevels(levels);
  return static_cast<uint16_t>((levels.red << 10) | (levels.green << 5) | levels.blue);
}

PaletteTable makePaletteTable(std::span<const Rgb8> colours, bool fullColour) {
  PaletteTable table;
  table.colourCount = static_cast<int>(colours.size());
  for (size_t j = 0; j < colours.size(); ++j) {
    const ColourLevels levels = levelsOf(colours[j]);
    const uint16_t word = packColourWord(levels.red, levels.green, levels.blue, fullColour);
    table.bytes[2 * j] = static_cast<uint8_t>(word & 0xFF);
    table.bytes[2 * j + 1] = static_cast<uint8_t>(word >> 8);
  }
  return table;
}

}  // namespace quillpix
