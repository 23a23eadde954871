// Preparing a picture before its colours: the geometry plan for every fit, resampling with each
// filter, palette pictures' indices, adjustments and the switches' values and error lines.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "prepare/size_plan.h"

namespace quillpix {
namespace {

SizeSettings sized(uint32_t width, uint32_t height, Fit fit, PixelAspect aspect = {}) {
  SizeSettings settings;
  settings.size = PixelSize{width, height};
  settings.fit = fit;
  settings.pixelAspect = aspect;
  return settings;
}

SizeSettings cropped(PixelRect crop, SizeSettings settings = {}) {
  settings.crop = crop;
  return settings;
}

SizeSettings aspectOnly(PixelAspect aspect) {
  SizeSettings settings;
  settings.pixelAspect = aspect;
  return settings;
}

TEST(SizePlanTest, EveryFitOnSmallPictures) {
  struct Case {
    const char* name;
    uint32_t width, height;
    SizeSettings settings;
    PixelRect crop;
    SourceWindow window;
    PixelSize output;
    PixelRect placement;
  };
  const Case cases[] = {
      {"nothing asked", 40, 30, {}, {0, 0, 40, 30}, {0, 0, 40, 30}, {40, 30}, {0, 0, 40, 30}},
      {"crop alone",
       40,
       30,
       cropped({5, 6, 10, 8}),
       {5, 6, 10, 8},
       {5, 6, 10, 8},
       {10, 8},
       {0, 0, 10, 8}},
      {"cover cuts the sides by half pixels",
       451,
       300,
       sized(320, 240, Fit::kCover),
       {0, 0, 451, 300},
       {25.5, 0, 400, 300},
       {320, 240},
       {0, 0, 320, 240}},
      {"cover into a tall output",
       40,
       30,
       sized(10, 20, Fit::kCover),
       {0, 0, 40, 30},
       {12.5, 0, 15, 30},
       {10, 20},
       {0, 0, 10, 20}},
      {"cover cuts top and bottom",
       30,
       40,
       sized(40, 10, Fit::kCover),
       {0, 0, 30, 40},
       {0, 16.25, 30, 7.5},
       {40, 10},
       {0, 0, 40, 10}},
      {"cover inside a crop",
       200,
       100,
       cropped({10, 20, 100, 50}, sized(50, 50, Fit::kCover)),
       {10, 20, 100, 50},
       {35, 20, 50, 50},
       {50, 50},
       {0, 0, 50, 50}},
      {"cover 320x200 of 5:6 pixels shows 4:3 whole",
       400,
       300,
       sized(320, 200, Fit::kCover, {5, 6}),
       {0, 0, 400, 300},
       {0, 0, 400, 300},
       {320, 200},
       {0, 0, 320, 200}},
      {"cover with wide pixels",
       100,
       100,
       sized(50, 100, Fit::kCover, {2, 1}),
       {0, 0, 100, 100},
       {0, 0, 100, 100},
       {50, 100},
       {0, 0, 50, 100}},
      {"cover with tall pixels cuts the sides",
       100,
       100,
       sized(100, 100, Fit::kCover, {1, 2}),
       {0, 0, 100, 100},
       {25, 0, 50, 100},
       {100, 100},
       {0, 0, 100, 100}},
      {"contain: odd leftover's extra row at the bottom",
       40,
       20,
       sized(30, 30, Fit::kContain),
       {0, 0, 40, 20},
       {0, 0, 40, 20},
       {30, 30},
       {0, 7, 30, 15}},
      {"contain: odd leftover's extra column at the right",
       20,
       40,
       sized(30, 30, Fit::kContain),
       {0, 0, 20, 40},
       {0, 0, 20, 40},
       {30, 30},
       {7, 0, 15, 30}},
      {"contain: even leftover split",
       20,
       40,
       sized(31, 30, Fit::kContain),
       {0, 0, 20, 40},
       {0, 0, 20, 40},
       {31, 30},
       {8, 0, 15, 30}},
      {"contain 4:3 in 320x240 of 5:6 pixels",
       400,
       300,
       sized(320, 240, Fit::kContain, {5, 6}),
       {0, 0, 400, 300},
       {0, 0, 400, 300},
       {320, 240},
       {0, 20, 320, 200}},
      {"contain of the same shape has no border",
       40,
       30,
       sized(80, 60, Fit::kContain),
       {0, 0, 40, 30},
       {0, 0, 40, 30},
       {80, 60},
       {0, 0, 80, 60}},
      {"stretch ignores shape and pixel aspect",
       40,
       30,
       sized(7, 9, Fit::kStretch, {5, 6}),
       {0, 0, 40, 30},
       {0, 0, 40, 30},
       {7, 9},
       {0, 0, 7, 9}},
      {"5:6 without a size keeps the width",
       320,
       240,
       aspectOnly({5, 6}),
       {0, 0, 320, 240},
       {0, 0, 320, 240},
       {320, 200},
       {0, 0, 320, 200}},
      {"2:1 without a size keeps the height",
       320,
       200,
       aspectOnly({2, 1}),
       {0, 0, 320, 200},
       {0, 0, 320, 200},
       {160, 200},
       {0, 0, 160, 200}},
      {"3:3 is square",
       50,
       40,
       aspectOnly({3, 3}),
       {0, 0, 50, 40},
       {0, 0, 50, 40},
       {50, 40},
       {0, 0, 50, 40}},
      {"aspect of a crop rounds half up",
       20,
       20,
       cropped({2, 3, 7, 7}, aspectOnly({1, 2})),
       {2, 3, 7, 7},
       {2, 3, 7, 7},
       {7, 4},
       {0, 0, 7, 4}},
      {"a side never rounds to nothing",
       1,
       1,
       aspectOnly({1, 100}),
       {0, 0, 1, 1},
       {0, 0, 1, 1},
       {1, 1},
       {0, 0, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SizePlan plan = planSize(c.width, c.height, c.settings);
    EXPECT_EQ(plan.crop, c.crop);
    EXPECT_EQ(plan.window, c.window) << plan.window.x << "," << plan.window.y << " "
                                     << plan.window.width << "x" << plan.window.height;
    EXPECT_EQ(plan.output, c.output) << plan.output.width << "x" << plan.output.height;
    EXPECT_EQ(plan.placement, c.placement) << plan.placement.x << "," << plan.placement.y << " "
                                           << plan.placement.width << "x" << plan.placement.height;
  }
}

TEST(SizePlanTest, CopiesAndIdentities) {
  struct Case {
    const char* name;
    SizeSettings settings;
    bool copies, identity;
  };
  const Case cases[] = {
      {"no switches", {}, true, true},
      {"cover at the picture's own size", sized(40, 30, Fit::kCover), true, true},
      {"contain in a taller output adds borders", sized(40, 40, Fit::kContain), true, false},
      {"crop", cropped({1, 1, 10, 10}), true, false},
      {"cover cutting half pixels", sized(39, 30, Fit::kCover), false, false},
      {"stretch", sized(80, 30, Fit::kStretch), false, false},
  };
  for (const Case& c : cases) {
    const SizePlan plan = planSize(40, 30, c.settings);
    EXPECT_EQ(plan.copiesPixels(), c.copies) << c.name;
    EXPECT_EQ(plan.isIdentity(40, 30), c.identity) << c.name;
  }
}

TEST(SizePlanTest, CropMustLieInsideThePicture) {
  struct Case {
    PixelRect crop;
    bool fits;
  };
  const Case cases[] = {
      {{0, 0, 40, 30}, true},          {{39, 29, 1, 1}, true},  {{0, 0, 0, 30}, false},
      {{0, 0, 40, 0}, false},          {{40, 0, 1, 1}, false},  {{0, 30, 1, 1}, false},
      {{1, 0, 40, 30}, false},         {{0, 1, 40, 30}, false}, {{UINT32_MAX, 0, 2, 1}, false},
      {{0, 0, UINT32_MAX, 30}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cropFits(c.crop, 40, 30), c.fits)
        << c.crop.x << "," << c.crop.y << "," << c.crop.width << "," << c.crop.height;
  }
}

}  // namespace
}  // namespace quillpix
