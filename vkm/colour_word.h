// The target's colours: levels 0 to 24 per component, packed into 15-bit colour words, and the
// palette table of the VKM file.
#ifndef QUILLPIX_VKM_COLOUR_WORD_H_
#define QUILLPIX_VKM_COLOUR_WORD_H_

#include <array>
#include <cstdint>
#include <span>

#include "image/colour.h"

namespace quillpix {

inline constexpr int kMaxColourCount = 256;

// The number of levels per component.
inline constexpr int kLevelCount = 25;

// The output palette: `colourCount` colour words, each stored low byte first.
struct PaletteTable {
  int colourCount = 0;  // 1 to 256
  std::array<uint8_t, 2 * kMaxColourCount> bytes{};

  int byteLength() const { return 2 * colourCount; }
  uint16_t word(int index) const {
    return static_cast<uint16_t>(bytes[2 * index] | bytes[2 * index + 1] << 8);
  }
};

// The level, 0 to 24, of one 8-bit colour component: component / 10.6, rounded.
uint8_t scaleComponent(uint8_t component);

// The 8-bit component a level stands for: level x 255 / 24, rounded. scaleComponent gives the
// level back.
inline uint8_t expandLevel(uint8_t level) {
  const unsigned value = (level * 255u + 12u) / 24u;
  return static_cast<uint8_t>(value > 255 ? 255 : value);
}

// One colour word's levels, 0 to 24 (31 at most in a malformed word).
struct ColourLevels {
  uint8_t red = 0, green = 0, blue = 0;
  bool operator==(const ColourLevels&) const = default;
};
inline ColourLevels colourLevels(uint16_t word) {
  return {static_cast<uint8_t>((word >> 10) & 0x1F), static_cast<uint8_t>((word >> 5) & 0x1F),
          static_cast<uint8_t>(word & 0x1F)};
}

// The levels of an 8-bit colour, each component rounded by scaleComponent.
inline ColourLevels levelsOf(const Rgb8& colour) {
  return {scaleComponent(colour.red), scaleComponent(colour.green), scaleComponent(colour.blue)};
}

// The 8-bit colour the levels stand for, each expanded by expandLevel.
inline Rgb8 expandLevels(const ColourLevels& levels) {
  return {expandLevel(levels.red), expandLevel(levels.green), expandLevel(levels.blue)};
}

// The levels that survive the 64-colour limit: the two highest bits of each (0, 8, 16 or 24).
inline ColourLevels cutLevels(const ColourLevels& levels) {
  constexpr uint8_t kKeptLevelBits = 0x18;
  return {static_cast<uint8_t>(levels.red & kKeptLevelBits),
          static_cast<uint8_t>(levels.green & kKeptLevelBits),
          static_cast<uint8_t>(levels.blue & kKeptLevelBits)};
}

// The levels a palette entry of `colour` takes: rounded, then cut to the 64-colour limit unless
// `fullColour`.
inline ColourLevels entryLevelsOf(const Rgb8& colour, bool fullColour) {
  return fullColour ? levelsOf(colour) : cutLevels(levelsOf(colour));
}

// True when `levels` is one of the 64 colours of the 64-colour limit.
inline bool isCutColour(const ColourLevels& levels) {
  return cutLevels(levels) == levels;
}

// Packs three levels into a colour word: red in bits 14-10, green in 9-5, blue in 4-0. Without
// full colour only the two highest bits of each level survive (the 64-colour limit).
uint16_t packColourWord(uint8_t red, uint8_t green, uint8_t blue, bool fullColour);

// The palette table of 1 to 256 colours, each rounded to levels and packed.
PaletteTable makePaletteTable(std::span<const Rgb8> colours, bool fullColour);

}  // namespace quillpix

#endif  // QUILLPIX_VKM_COLOUR_WORD_H_
