// The target's colours as a grid: 25 levels a component, 25^3 cells, the 64 colours of the
// 64-colour limit, and how a pixel finds its cell. Every step of colour reduction looks colours
// up through these.
#ifndef QUILLPIX_REDUCE_GRID_LEVEL_GRID_H_
#define QUILLPIX_REDUCE_GRID_LEVEL_GRID_H_

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "colour/colour_space.h"
#include "vkm/colour_word.h"

namespace quillpix {

// The number of cells on the level grid.
inline constexpr int kGridCells = kLevelCount * kLevelCount * kLevelCount;

// A cell's place on the grid, red first, and the levels of a place.
inline int cellIndex(const ColourLevels& levels) {
  return (levels.red * kLevelCount + levels.green) * kLevelCount + levels.blue;
}
inline ColourLevels cellLevels(int index) {
  return {static_cast<uint8_t>(index / (kLevelCount * kLevelCount)),
          static_cast<uint8_t>(index / kLevelCount % kLevelCount),
          static_cast<uint8_t>(index % kLevelCount)};
}

// The level of every 8-bit component value, as scaleComponent gives it.
const std::array<uint8_t, 256>& componentLevels();

// The levels of a pixel's red, green and blue bytes.
inline ColourLevels levelsOfPixel(const uint8_t* pixel) {
  const std::array<uint8_t, 256>& level = componentLevels();
  return {level[pixel[0]], level[pixel[1]], level[pixel[2]]};
}

// A pixel's red, green and blue bytes as one 24-bit key.
inline uint32_t colourKey(const uint8_t* pixel) {
  return uint32_t{pixel[0]} << 16 | uint32_t{pixel[1]} << 8 | pixel[2];
}

// The slot of a colour key in a table of 2^bits slots (Knuth's multiplicative hash).
inline uint32_t colourSlot(uint32_t key, uint32_t bits) {
  return (key * 2654435761u) >> (32 - bits);
}

// The 64 colours of the 64-colour limit, red first, then green, then blue, each through levels
// 0, 8, 16 and 24: entry 16 r + 4 g + b has the levels 8 r, 8 g and 8 b.
const std::vector<ColourLevels>& limitColours();

// The allowed colours one step away from `colour`: a level up or down in one component (in
// steps of 8 without full colour).
std::vector<ColourLevels> neighbourColours(const ColourLevels& colour, bool fullColour);

// The linear light of the colour a target colour's levels stand for.
inline LinearRgb levelsToLinear(const ColourLevels& levels) {
  return toLinear(expandLevel(levels.red), expandLevel(levels.green), expandLevel(levels.blue));
}

// Palette entries by their levels: the first entry of each levels, or -1.
class EntriesByLevels {
 public:
  explicit EntriesByLevels(std::span<const ColourLevels> palette);
  int find(const ColourLevels& levels) const { return entries_[cellIndex(levels)]; }

 private:
  std::vector<int16_t> entries_;
};

}  // namespace quillpix

#endif  // QUILLPIX_REDUCE_GRID_LEVEL_GRID_H_
