#include "reduce/grid/level_grid.h"

namespace quillpix {

const std::array<uint8_t, 256>& componentLevels() {
  static const std::array<uint8_t, 256> levels = [] {
    std::array<uint8_t, 256> table{};
    for (int v = 0; v < 256; ++v) table[v] = scaleComponent(static_cast<uint8_t>(v));
    return table;
  }();
  return levels;
}

const std::vector<ColourLevels>& limitColours() {
  static const std::vector<ColourLevels> colours = [] {
    std::vector<ColourLevels> list;
    for (uint8_t r = 0; r <= 24; r += 8) {
      for (uint8_t g = 0; g <= 24; g += 8) {
        for (uint8_t b = 0; b <= 24; b += 8) list.push_back({r, g, b});
      }
    }
    return list;
  }();
  return colours;
}

std::vector<ColourLevels> neighbourColours(const ColourLevels& colour, bool fullColour) {
  const int step = fullColour ? 1 : 8;
  std::vector<ColourLevels> neighbours;
  for (int channel = 0; channel < 3; ++channel) {
    for (int direction : {-step, step}) {
      ColourLevels moved = colour;
      uint8_t& level = channel == 0 ? moved.red : channel == 1 ? moved.green : moved.blue;
      const int next = level + direction;
      if (next < 0 || next > 24) continue;
      level = static_cast<uint8_t>(next);
      neighbours.push_back(moved);
    }
  }
  return neighbours;
}

EntriesByLevels::EntriesByLevels(std::span<const ColourLevels> palette) : entries_(kGridCells, -1) {
  for (size_t i = 0; i < palette.size(); ++i) {
    const ColourLevels& levels = palette[i];
    if (levels.red >= kLevelCount || levels.green >= kLevelCount || levels.blue >= kLevelCount) {
      continue;
    }
    int16_t& entry = entries_[cellIndex(levels)];
    if (entry < 0) entry = static_cast<int16_t>(i);
  }
}

}  // namespace quillpix
