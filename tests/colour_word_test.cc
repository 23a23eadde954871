// Levels and colour words: the rounding of components and the packing of both modes.
#include "vkm/colour_word.h"

#include <gtest/gtest.h>

namespace quillpix {
namespace {

TEST(ScaleComponentTest, EveryLevelStartsAndEndsWhereExpected) {
  const int firstValueOfLevel[] = {0,   6,   16,  27,  38,  48,  59,  69,  80,  91,  101, 112, 122,
                                   133, 144, 154, 165, 175, 186, 197, 207, 218, 228, 239, 250};
  for (int level = 0; level <= 24; ++level) {
    const int first = firstValueOfLevel[level];
    const int last = level == 24 ? 255 : firstValueOfLevel[level + 1] - 1;
    EXPECT_EQ(scaleComponent(static_cast<uint8_t>(first)), level) << "value " << first;
    EXPECT_EQ(scaleComponent(static_cast<uint8_t>(last)), level) << "value " << last;
  }
}

TEST(PackColourWordTest, BothModes) {
  struct Case {
    uint8_t red, green, blue;
    uint16_t full, cut;
  };
  const Case cases[] = {
      {0, 0, 0, 0x0000, 0x0000},         {24, 24, 24, 0x6318, 0x6318}, {24, 12, 2, 0x6182, 0x6100},
      {7, 7, 7, 0x1CE7, 0x0000},         {8, 8, 8, 0x2108, 0x2108},    {15, 16, 23, 0x3E17, 0x2210},
      {1, 31 & 0x18, 0, 0x0700, 0x0300},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(packColourWord(c.red, c.green, c.blue, true), c.full)
        << int(c.red) << "," << int(c.green) << "," << int(c.blue);
    EXPECT_EQ(packColourWord(c.red, c.green, c.blue, false), c.cut)
        << int(c.red) << "," << int(c.green) << "," << int(c.blue);
  }
}

TEST(PackColourWordTest, CutModeSteps) {
  const std::pair<uint8_t, uint16_t> steps[] = {{79, 0},   {80, 8},   {164, 8},
                                                {165, 16}, {249, 16}, {250, 24}};
  for (auto [component, masked] : steps) {
    const uint8_t level = scaleComponent(component);
    EXPECT_EQ(packColourWord(0, 0, level, false), masked) << int(component);
    EXPECT_EQ(packColourWord(level, 0, 0, false), masked << 10) << int(component);
  }
}

}  // namespace
}  // namespace quillpix
