// The estimate of a palette's dithered error: which palettes it prefers, and the improvement
// made under it.
#include "reduce/build/mixing_cost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "reduce/grid/level_grid.h"
#include "tests/picture_builder.h"

namespace quillpix {
namespace {

using testing::pictureOf;

RgbaPicture flat(const ColourLevels& levels) {
  return pictureOf(16, 16, [&](uint32_t, uint32_t) { return expandLevels(levels); });
}

// The levels nearest an OKLab colour.
ColourLevels levelsAt(const OkLab& lab) {
  const LinearRgb linear = fromOkLab(lab);
  auto level = [](float v) {
    return scaleComponent(static_cast<uint8_t>(std::lround(linearToSrgb(v))));
  };
  return {level(linear.red), level(linear.green), level(linear.blue)};
}

TEST(MixingCostTest, PrefersThePaletteThatServesThePictureBetter) {
  const RgbaPicture grey = flat({12, 12, 12});
  // Three hues around the grey at its lightness: no two of them mix to it, all three do; a
  // grey a little lighter is nearer than any pair's mix.
  const OkLab centre = toOkLab(levelsToLinear({12, 12, 12}));
  const float reach = 0.12f;
  std::vector<ColourLevels> around, lighter = {levelsAt({centre.l + 0.45f * reach, 0, 0})};
  for (const float degrees : {90.0f, 210.0f, 330.0f}) {
    const float angle = degrees * 3.14159265f / 180;
    around.push_back(levelsAt(
        {centre.l, centre.a + reach * std::cos(angle), centre.b + reach * std::sin(angle)}));
  }
  const RgbaPicture brown = flat({12, 7, 3});
  struct Case {
    std::string name;
    const RgbaPicture& picture;
    bool dithered;
    std::vector<ColourLevels> better, worse;
  };
  const Case cases[] = {
      {"the colour itself beats one a level off", brown, true, {{12, 7, 3}}, {{13, 7, 3}}},
      {"dithered, black and white mix to the grey a dark grey stays away from",
       grey,
       true,
       {{0, 0, 0}, {24, 24, 24}},
       {{0, 0, 0}, {7, 7, 7}}},
      {"undithered, the dark grey is simply nearer",
       grey,
       false,
       {{0, 0, 0}, {7, 7, 7}},
       {{0, 0, 0}, {24, 24, 24}}},
      {"near neighbours mix with less noise than far ones",
       grey,
       true,
       {{11, 11, 11}, {13, 13, 13}},
       {{6, 6, 6}, {18, 18, 18}}},
      {"a mix of three reaches what no pair does", grey, true, around, lighter},
  };
  for (const Case& c : cases) {
    const MixingCost estimate(LevelHistogram(c.picture), c.dithered);
    EXPECT_LT(estimate.of(c.better), estimate.of(c.worse)) << c.name;
  }
}

TEST(MixingCostTest, ThePicturesOwnColoursCostNothing) {
  const RgbaPicture twoTone = pictureOf(16, 16, [](uint32_t x, uint32_t) {
    return x < 5 ? expandLevels({3, 9, 20}) : expandLevels({20, 18, 4});
  });
  for (const bool dithered : {false, true}) {
    const MixingCost estimate(LevelHistogram(twoTone), dithered);
    EXPECT_NEAR(estimate.of(std::vector<ColourLevels>{{20, 18, 4}, {3, 9, 20}}), 0.0, 1e-6);
  }
}

TEST(MixingCostTest, ImprovementKeepsItsPromises) {
  // A gradient, a two-colour picture and scattered colours, each from a start far from its
  // colours; at most five entries, so that every colour looks at every entry and the
  // improvement's local view is the whole picture.
  const RgbaPicture gradient = pictureOf(48, 8, [](uint32_t x, uint32_t y) {
    return Rgb8{static_cast<uint8_t>(5 * x), static_cast<uint8_t>(60 + 2 * x + y),
                static_cast<uint8_t>(200 - 3 * x)};
  });
  const RgbaPicture twoTone = pictureOf(16, 16, [](uint32_t x, uint32_t) {
    return x < 8 ? Rgb8{200, 40, 30} : Rgb8{20, 60, 160};
  });
  const RgbaPicture scattered = pictureOf(32, 32, [](uint32_t x, uint32_t y) {
    const uint32_t h = (x * 73 + y * 151) % 251;
    return Rgb8{static_cast<uint8_t>(h), static_cast<uint8_t>((h * 7) % 256),
                static_cast<uint8_t>((h * 13) % 256)};
  });
  struct Case {
    std::string name;
    const RgbaPicture& picture;
    bool dithered;
    bool fullColour;
    std::vector<ColourLevels> start;
    size_t fixed;
  };
  const Case cases[] = {
      {"gradient, dithered", gradient, true, true, {{12, 12, 12}, {13, 12, 12}, {12, 13, 12}}, 0},
      {"gradient, one entry fixed",
       gradient,
       true,
       true,
       {{0, 0, 0}, {12, 12, 12}, {24, 24, 24}},
       1},
      {"two tones, undithered", twoTone, false, true, {{0, 0, 0}, {24, 24, 24}}, 0},
      {"scattered, dithered",
       scattered,
       true,
       true,
       {{0, 0, 0}, {8, 8, 8}, {16, 16, 16}, {24, 24, 24}, {4, 20, 8}},
       0},
      {"scattered, 64 colours", scattered, true, false, {{0, 0, 0}, {8, 8, 8}, {16, 0, 24}}, 0},
  };
  for (const Case& c : cases) {
    const MixingCost estimate(LevelHistogram(c.picture), c.dithered);
    const std::vector<ColourLevels> better =
        estimate.refined(c.start, c.fixed, c.fullColour, 50, 0.0);
    ASSERT_EQ(better.size(), c.start.size()) << c.name;
    EXPECT_LT(estimate.of(better), estimate.of(c.start)) << c.name;
    EXPECT_TRUE(std::equal(c.start.begin(), c.start.begin() + c.fixed, better.begin())) << c.name;
    for (size_t i = 0; i < better.size(); ++i) {
      EXPECT_EQ(std::count(better.begin(), better.end(), better[i]), 1) << c.name;
      if (!c.fullColour) {
        EXPECT_TRUE(isCutColour(better[i])) << c.name;
      }
    }
    // No single step of a free entry lowers the estimate any further.
    const double reached = estimate.of(better);
    for (size_t i = c.fixed; i < better.size(); ++i) {
      for (const ColourLevels& moved : neighbourColours(better[i], c.fullColour)) {
        if (std::count(better.begin(), better.end(), moved) > 0) continue;
        std::vector<ColourLevels> trial = better;
        trial[i] = moved;
        EXPECT_GE(estimate.of(trial), reached - 1e-6) << c.name << ", entry " << i;
      }
    }
  }
}

TEST(MixingCostTest, ImprovementFindsAFlatColour) {
  for (const bool dithered : {false, true}) {
    const MixingCost estimate(LevelHistogram(flat({12, 7, 3})), dithered);
    EXPECT_EQ(estimate.refined({{9, 9, 1}}, 0, true, 50, 0.0),
              (std::vector<ColourLevels>{{12, 7, 3}}));
  }
}

TEST(MixingCostTest, FillingAddsTheColoursThePictureLacks) {
  // Four far-apart colours in bands, a palette holding one of them: filling to four adds the
  // other three, and asked for more it stops where nothing more helps.
  const std::vector<ColourLevels> bands = {{0, 0, 0}, {24, 8, 0}, {0, 16, 24}, {24, 24, 16}};
  const RgbaPicture picture =
      pictureOf(32, 8, [&](uint32_t x, uint32_t) { return expandLevels(bands[x / 8]); });
  for (const bool fullColour : {true, false}) {
    const MixingCost estimate(LevelHistogram(picture), true);
    const std::vector<ColourLevels> filled = estimate.filled({bands[0]}, 4, fullColour);
    ASSERT_EQ(filled.size(), 4u);
    EXPECT_EQ(filled[0], bands[0]);
    for (const ColourLevels& band : bands) {
      EXPECT_EQ(std::count(filled.begin(), filled.end(), band), 1)
          << (fullColour ? "full colour" : "64 colours");
    }
    EXPECT_EQ(estimate.filled(bands, 8, fullColour), bands);
  }
}

}  // namespace
}  // namespace quillpix
