// Preparing a picture before its colours: the geometry plan for every fit, resampling with each
// filter, palette pictures' indices, adjustments and the switches' values and error lines.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "app/prepare_arguments.h"
#include "colour/colour_space.h"
#include "prepare/adjustments.h"
#include "prepare/placement.h"
#include "prepare/preparation.h"
#include "prepare/resample.h"
#include "prepare/size_plan.h"
#include "prepare/srgb_bytes.h"
#include "tests/png_builder.h"
#include "tests/test_support.h"

namespace quillpix {
namespace {

struct Pixel {
  uint8_t red = 0, green = 0, blue = 0, alpha = 255;
  bool operator==(const Pixel&) const = default;
};

void PrintTo(const Pixel& p, std::ostream* os) {
  *os << "(" << int(p.red) << "," << int(p.green) << "," << int(p.blue) << "," << int(p.alpha)
      << ")";
}

// A picture of `width` columns from its pixels, top row first.
RgbaPicture pictureOf(uint32_t width, const std::vector<Pixel>& pixels) {
  const uint32_t height = static_cast<uint32_t>(pixels.size() / width);
  std::optional<RgbaPicture> picture = RgbaPicture::allocate(width, height);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const Pixel& p = pixels[y * width + x];
      uint8_t* out = picture->row(y) + 4 * x;
      out[0] = p.red, out[1] = p.green, out[2] = p.blue, out[3] = p.alpha;
    }
  }
  return std::move(*picture);
}

Pixel pixelAt(const RgbaPicture& picture, uint32_t x, uint32_t y) {
  const uint8_t* p = picture.row(y) + 4 * x;
  return {p[0], p[1], p[2], p[3]};
}

std::vector<Pixel> pixelsOf(const RgbaPicture& picture) {
  std::vector<Pixel> pixels;
  for (uint32_t y = 0; y < picture.height(); ++y) {
    for (uint32_t x = 0; x < picture.width(); ++x) pixels.push_back(pixelAt(picture, x, y));
  }
  return pixels;
}

// A picture of `width` x `height` of one colour.
RgbaPicture flat(uint32_t width, uint32_t height, Pixel colour) {
  return pictureOf(width, std::vector<Pixel>(size_t{width} * height, colour));
}

// The plan's output of `input`; a failed allocation fails the test.
RgbaPicture resized(const RgbaPicture& input, const SizeSettings& settings) {
  const SizePlan plan = planSize(input.width(), input.height(), settings);
  std::optional<RgbaPicture> output = sizePicture(input, plan, settings.filter, settings.border);
  EXPECT_TRUE(output.has_value());
  return output ? std::move(*output) : flat(1, 1, {});
}

SizeSettings sized(uint32_t width, uint32_t height, Fit fit, PixelAspect aspect = {}) {
  SizeSettings settings;
  settings.size = PixelSize{width, height};
  settings.fit = fit;
  settings.pixelAspect = aspect;
  return settings;
}

SizeSettings filtered(Filter filter, SizeSettings settings) {
  settings.filter = filter;
  return settings;
}

SizeSettings cropped(PixelRect crop, SizeSettings settings = {}) {
  settings.crop = crop;
  return settings;
}

SizePlan planOf(PixelRect crop, SourceWindow window, PixelSize output, PixelRect placement) {
  return {crop, window, output, placement};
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
    SizePlan expected;
  };
  const Case cases[] = {
      {"nothing asked", 40, 30, SizeSettings{},
       planOf({0, 0, 40, 30}, {0, 0, 40, 30}, {40, 30}, {0, 0, 40, 30})},
      {"crop alone", 40, 30, cropped({5, 6, 10, 8}),
       planOf({5, 6, 10, 8}, {5, 6, 10, 8}, {10, 8}, {0, 0, 10, 8})},
      {"cover cuts the sides by half pixels", 451, 300, sized(320, 240, Fit::kCover),
       planOf({0, 0, 451, 300}, {25.5, 0, 400, 300}, {320, 240}, {0, 0, 320, 240})},
      {"cover into a tall output", 40, 30, sized(10, 20, Fit::kCover),
       planOf({0, 0, 40, 30}, {12.5, 0, 15, 30}, {10, 20}, {0, 0, 10, 20})},
      {"cover cuts top and bottom", 30, 40, sized(40, 10, Fit::kCover),
       planOf({0, 0, 30, 40}, {0, 16.25, 30, 7.5}, {40, 10}, {0, 0, 40, 10})},
      {"cover inside a crop", 200, 100, cropped({10, 20, 100, 50}, sized(50, 50, Fit::kCover)),
       planOf({10, 20, 100, 50}, {35, 20, 50, 50}, {50, 50}, {0, 0, 50, 50})},
      {"cover 320x200 of 5:6 pixels shows 4:3 whole", 400, 300,
       sized(320, 200, Fit::kCover, {5, 6}),
       planOf({0, 0, 400, 300}, {0, 0, 400, 300}, {320, 200}, {0, 0, 320, 200})},
      {"cover with wide pixels", 100, 100, sized(50, 100, Fit::kCover, {2, 1}),
       planOf({0, 0, 100, 100}, {0, 0, 100, 100}, {50, 100}, {0, 0, 50, 100})},
      {"cover with tall pixels cuts the sides", 100, 100, sized(100, 100, Fit::kCover, {1, 2}),
       planOf({0, 0, 100, 100}, {25, 0, 50, 100}, {100, 100}, {0, 0, 100, 100})},
      {"contain: odd leftover's extra row at the bottom", 40, 20, sized(30, 30, Fit::kContain),
       planOf({0, 0, 40, 20}, {0, 0, 40, 20}, {30, 30}, {0, 7, 30, 15})},
      {"contain: odd leftover's extra column at the right", 20, 40, sized(30, 30, Fit::kContain),
       planOf({0, 0, 20, 40}, {0, 0, 20, 40}, {30, 30}, {7, 0, 15, 30})},
      {"contain: even leftover split", 20, 40, sized(31, 30, Fit::kContain),
       planOf({0, 0, 20, 40}, {0, 0, 20, 40}, {31, 30}, {8, 0, 15, 30})},
      {"contain 4:3 in 320x240 of 5:6 pixels", 400, 300, sized(320, 240, Fit::kContain, {5, 6}),
       planOf({0, 0, 400, 300}, {0, 0, 400, 300}, {320, 240}, {0, 20, 320, 200})},
      {"contain of the same shape has no border", 40, 30, sized(80, 60, Fit::kContain),
       planOf({0, 0, 40, 30}, {0, 0, 40, 30}, {80, 60}, {0, 0, 80, 60})},
      {"stretch ignores shape and pixel aspect", 40, 30, sized(7, 9, Fit::kStretch, {5, 6}),
       planOf({0, 0, 40, 30}, {0, 0, 40, 30}, {7, 9}, {0, 0, 7, 9})},
      {"5:6 without a size keeps the width", 320, 240, aspectOnly({5, 6}),
       planOf({0, 0, 320, 240}, {0, 0, 320, 240}, {320, 200}, {0, 0, 320, 200})},
      {"2:1 without a size keeps the height", 320, 200, aspectOnly({2, 1}),
       planOf({0, 0, 320, 200}, {0, 0, 320, 200}, {160, 200}, {0, 0, 160, 200})},
      {"3:3 is square", 50, 40, aspectOnly({3, 3}),
       planOf({0, 0, 50, 40}, {0, 0, 50, 40}, {50, 40}, {0, 0, 50, 40})},
      {"aspect of a crop rounds half up", 20, 20, cropped({2, 3, 7, 7}, aspectOnly({1, 2})),
       planOf({2, 3, 7, 7}, {2, 3, 7, 7}, {7, 4}, {0, 0, 7, 4})},
      {"a side never rounds to nothing", 1, 1, aspectOnly({1, 100}),
       planOf({0, 0, 1, 1}, {0, 0, 1, 1}, {1, 1}, {0, 0, 1, 1})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SizePlan plan = planSize(c.width, c.height, c.settings);
    EXPECT_EQ(plan.crop, c.expected.crop);
    EXPECT_EQ(plan.window, c.expected.window) << plan.window.x << "," << plan.window.y << " "
                                              << plan.window.width << "x" << plan.window.height;
    EXPECT_EQ(plan.output, c.expected.output) << plan.output.width << "x" << plan.output.height;
    EXPECT_EQ(plan.placement, c.expected.placement)
        << plan.placement.x << "," << plan.placement.y << " " << plan.placement.width << "x"
        << plan.placement.height;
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

// Distinct colours, some of them partly transparent.
Pixel tone(int i) {
  return {static_cast<uint8_t>(20 * i + 5), static_cast<uint8_t>(250 - 30 * i),
          static_cast<uint8_t>(60 + 40 * (i % 4)), static_cast<uint8_t>(i % 3 == 2 ? 128 : 255)};
}

TEST(ResampleTest, NearestGivesTheRepeatedOrSampledPixels) {
  const Pixel a = tone(0), b = tone(1), c = tone(2), d = tone(3), e = tone(4), f = tone(5);
  const Pixel border{16, 32, 48, 255};
  SizeSettings bordered = sized(2, 4, Fit::kContain);
  bordered.border = Rgb8{16, 32, 48};
  struct Case {
    const char* name;
    RgbaPicture input;
    SizeSettings settings;
    uint32_t width;
    std::vector<Pixel> expected;
  };
  const Case cases[] = {
      {"stretch x2",
       pictureOf(3, {a, b, c, d, e, f}),
       sized(6, 4, Fit::kStretch),
       6,
       {a, a, b, b, c, c, a, a, b, b, c, c, d, d, e, e, f, f, d, d, e, e, f, f}},
      {"x3 across only", pictureOf(2, {a, b}), sized(6, 1, Fit::kStretch), 6, {a, a, a, b, b, b}},
      {"halving takes the pixel right of and below each centre",
       pictureOf(4, {a, b, c, d, e, f, a, b, c, d, e, f, a, b, c, d}),
       sized(2, 2, Fit::kStretch),
       2,
       {f, b, b, d}},
      {"a third takes the middle pixel",
       pictureOf(6, {a, b, c, d, e, f, f, e, d, c, b, a, a, a, a, b, b, b}),
       sized(2, 1, Fit::kStretch),
       2,
       {e, b}},
      {"cover cuts the sides evenly",
       pictureOf(6, {a, b, c, d, e, f, f, e, d, c, b, a}),
       sized(2, 2, Fit::kCover),
       2,
       {c, d, d, c}},
      {"contain puts the odd border row at the bottom",
       pictureOf(2, {a, b}),
       bordered,
       2,
       {border, border, a, b, border, border, border, border}},
      {"crop then x2",
       pictureOf(3, {a, b, c}),
       cropped({1, 0, 1, 1}, sized(2, 2, Fit::kStretch)),
       2,
       {b, b, b, b}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RgbaPicture output = resized(c.input, filtered(Filter::kNearest, c.settings));
    EXPECT_EQ(output.width(), c.width);
    EXPECT_EQ(pixelsOf(output), c.expected);
  }
}

TEST(ResampleTest, ExactWhereTheArithmeticIsExact) {
  const Pixel a = tone(0), b = tone(1), c = tone(2), d = tone(3);
  const Pixel half{90, 160, 30, 128};
  struct Case {
    const char* name;
    Filter filter;
    RgbaPicture input;
    SizeSettings settings;
    std::vector<Pixel> expected;
  };
  const Case cases[] = {
      {"box x2 stays inside each pixel",
       Filter::kBox,
       pictureOf(2, {a, b, c, d}),
       sized(4, 4, Fit::kStretch),
       {a, a, b, b, a, a, b, b, c, c, d, d, c, c, d, d}},
      {"box halving a flat part",
       Filter::kBox,
       flat(4, 2, half),
       sized(2, 1, Fit::kStretch),
       {half, half}},
      {"lanczos at scale 1 copies, down flat columns",
       Filter::kLanczos,
       pictureOf(3, {a, b, c, a, b, c}),
       sized(3, 5, Fit::kStretch),
       {a, b, c, a, b, c, a, b, c, a, b, c, a, b, c}},
      {"lanczos keeps a flat colour, enlarging", Filter::kLanczos, flat(3, 2, half),
       sized(7, 5, Fit::kStretch), std::vector<Pixel>(35, half)},
      {"lanczos keeps a flat colour, shrinking", Filter::kLanczos, flat(13, 11, b),
       sized(3, 2, Fit::kStretch), std::vector<Pixel>(6, b)},
      {"lanczos within the crop only", Filter::kLanczos,
       pictureOf(6, {a, a, b, b, a, a, a, a, b, b, a, a}),
       cropped({2, 0, 2, 2}, sized(3, 3, Fit::kStretch)), std::vector<Pixel>(9, b)},
      {"box within the crop only",
       Filter::kBox,
       pictureOf(4, {a, b, b, a}),
       cropped({1, 0, 2, 1}, sized(3, 1, Fit::kStretch)),
       {b, b, b}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pixelsOf(resized(c.input, filtered(c.filter, c.settings))), c.expected);
  }
}

// Black and white columns average to the grey of half the light (188), not the middle code 128.
TEST(ResampleTest, AveragesInLinearLight) {
  std::vector<Pixel> stripes;
  for (int i = 0; i < 32 * 4; ++i) {
    const uint8_t v = i % 2 ? 255 : 0;
    stripes.push_back({v, v, v, 255});
  }
  const RgbaPicture input = pictureOf(32, stripes);
  for (Filter filter : {Filter::kBox, Filter::kLanczos}) {
    const RgbaPicture output = resized(input, filtered(filter, sized(16, 4, Fit::kStretch)));
    for (uint32_t x = 3; x < 13; ++x) {  // Lanczos's reach, 6 pixels, lies inside the picture
      EXPECT_EQ(pixelAt(output, x, 2), (Pixel{188, 188, 188, 255})) << int(filter) << " " << x;
    }
  }
}

// The output rows are made in bands, as many as the machine has threads; every band works out
// the rows it needs by itself, so the bytes cannot depend on the count. Both ways of passing
// rows down are taken: gathering them for enlarging, sums left open for shrinking.
TEST(ResampleTest, TheSameBytesInAnyNumberOfBands) {
  std::vector<Pixel> pixels;
  uint32_t state = 12345;
  for (int i = 0; i < 37 * 53; ++i) {
    state = state * 1103515245u + 12345u;
    pixels.push_back({static_cast<uint8_t>(state >> 24), static_cast<uint8_t>(state >> 16),
                      static_cast<uint8_t>(state >> 8), static_cast<uint8_t>(i % 7 ? 255 : 40)});
  }
  const RgbaPicture input = pictureOf(37, pixels);
  const SizeSettings settings[] = {sized(23, 91, Fit::kStretch), sized(11, 7, Fit::kStretch),
                                   sized(60, 20, Fit::kCover), sized(20, 60, Fit::kContain)};
  for (const SizeSettings& s : settings) {
    for (Filter filter : {Filter::kLanczos, Filter::kBox}) {
      const SizePlan plan = planSize(37, 53, s);
      const std::optional<RgbaPicture> whole = sizePictureInBands(input, plan, filter, {}, 1);
      ASSERT_TRUE(whole.has_value());
      for (uint32_t bands : {2u, 3u, 5u, plan.placement.height}) {
        const std::optional<RgbaPicture> parts = sizePictureInBands(input, plan, filter, {}, bands);
        ASSERT_TRUE(parts.has_value());
        EXPECT_EQ(pixelsOf(*parts), pixelsOf(*whole))
            << s.size->width << "x" << s.size->height << ", filter " << int(filter) << ", " << bands
            << " bands";
      }
    }
  }
}

// A 16 x 16 sprite: an 8 x 8 opaque block at 4, 4 on transparent pixels whose colour is a
// green that must never show. The block is one colour, or red on the left and blue on the right.
RgbaPicture sprite(bool twoColours) {
  std::vector<Pixel> pixels(16 * 16, Pixel{0, 255, 0, 0});
  for (uint32_t y = 4; y < 12; ++y) {
    for (uint32_t x = 4; x < 12; ++x) {
      pixels[y * 16 + x] = !twoColours ? Pixel{200, 40, 90, 255}
                           : x < 8     ? Pixel{255, 0, 0, 255}
                                       : Pixel{0, 0, 255, 255};
    }
  }
  return pictureOf(16, pixels);
}

// How many output pixels (x, y) lies outside the square [begin, end)^2; 0 inside.
uint32_t distanceOutside(uint32_t x, uint32_t y, uint32_t begin, uint32_t end) {
  auto along = [&](uint32_t v) { return v < begin ? begin - v : v >= end ? v - end + 1 : 0; };
  return std::max(along(x), along(y));
}

// Scaled x2 and x0.5, a sprite keeps clean edges with every filter: the transparent pixels'
// colour never bleeds in, what shows as opaque is exactly the scaled block, and beyond the one
// pixel of its soft edge there is no halo: nothing at all from box and nearest, and from
// Lanczos only the ripple of its second lobe, some 3 % of the step.
TEST(ResampleTest, TransparencyThroughEveryFilter) {
  struct Case {
    Filter filter;
    uint32_t side;  // of the output: 32 or 8
    uint8_t mostAlphaBeyondTheEdge;
  };
  const Case cases[] = {
      {Filter::kNearest, 32, 0}, {Filter::kNearest, 8, 0},   {Filter::kBox, 32, 0},
      {Filter::kBox, 8, 0},      {Filter::kLanczos, 32, 10}, {Filter::kLanczos, 8, 10},
  };
  for (const Case& c : cases) {
    for (bool twoColours : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "filter " << int(c.filter) << ", " << c.side << " x "
                                        << c.side << (twoColours ? ", two colours" : ""));
      const RgbaPicture output =
          resized(sprite(twoColours), filtered(c.filter, sized(c.side, c.side, Fit::kStretch)));
      const uint32_t blockBegin = c.side / 4, blockEnd = 3 * c.side / 4;
      for (uint32_t y = 0; y < c.side; ++y) {
        for (uint32_t x = 0; x < c.side; ++x) {
          const Pixel p = pixelAt(output, x, y);
          const uint32_t outside = distanceOutside(x, y, blockBegin, blockEnd);
          EXPECT_EQ(p.alpha >= kOpaqueAlpha, outside == 0) << x << "," << y;
          if (outside > 1) {
            EXPECT_LE(p.alpha, c.mostAlphaBeyondTheEdge) << x << "," << y;
          }
          if (p.alpha == 0) continue;  // what does not show may keep any colour
          if (twoColours) {
            EXPECT_EQ(p.green, 0) << x << "," << y;
          } else {
            EXPECT_NEAR(p.red, 200, 1) << x << "," << y;
            EXPECT_NEAR(p.green, 40, 1) << x << "," << y;
            EXPECT_NEAR(p.blue, 90, 1) << x << "," << y;
          }
        }
      }
    }
  }
}

// A palette picture's indices sized with the nearest filter: the same pixels as a true-colour
// picture would get, and no index but the picture's own and the border's.
TEST(SizeIndicesTest, KeepsTheIndices) {
  SizeSettings bordered = sized(2, 4, Fit::kContain);
  struct Case {
    const char* name;
    uint32_t width;
    std::vector<uint8_t> indices;
    SizeSettings settings;
    std::vector<uint8_t> expected;
  };
  const Case cases[] = {
      {"stretch x2", 3, {0, 1, 2, 3, 4, 5}, sized(6, 4, Fit::kStretch), {0, 0, 1, 1, 2, 2, 0, 0,
                                                                         1, 1, 2, 2, 3, 3, 4, 4,
                                                                         5, 5, 3, 3, 4, 4, 5, 5}},
      {"five from three", 3, {7, 8, 9}, sized(5, 1, Fit::kStretch), {7, 7, 8, 9, 9}},
      {"cover cuts the sides evenly",
       6,
       {0, 1, 2, 3, 4, 5, 5, 4, 3, 2, 1, 0},
       sized(2, 2, Fit::kCover),
       {2, 3, 3, 2}},
      {"contain's border index", 2, {1, 2}, bordered, {9, 9, 1, 2, 9, 9, 9, 9}},
      {"crop alone", 3, {0, 1, 2, 3, 4, 5}, cropped({1, 0, 2, 2}), {1, 2, 4, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t height = static_cast<uint32_t>(c.indices.size() / c.width);
    const SizePlan plan = planSize(c.width, height, c.settings);
    const std::optional<ByteBuffer> output = sizeIndices(c.indices, c.width, plan, 9);
    ASSERT_TRUE(output.has_value());
    EXPECT_EQ(std::vector<uint8_t>(output->data(), output->data() + output->size()), c.expected);
  }
}

OkLab labOf(Rgb8 c) {
  return toOkLab(toLinear(c.red, c.green, c.blue));
}

float chromaOf(const OkLab& c) {
  return std::hypot(c.a, c.b);
}

// The difference of two hue angles, in radians, 0 to pi.
float hueDifference(const OkLab& x, const OkLab& y) {
  const float d = std::fabs(std::atan2(x.b, x.a) - std::atan2(y.b, y.a));
  return std::min(d, 2 * std::numbers::pi_v<float> - d);
}

Adjustments adjusted(int brightness, int contrast, int saturation, double gamma) {
  return {brightness, contrast, saturation, gamma};
}

// What an adjustment did to one colour: its OKLab before and after, and the bytes.
using AdjustmentCheck = std::function<void(const OkLab& before, const OkLab& after, Rgb8 out)>;

// A change of lightness or chroma far beyond 8-bit rounding.
constexpr float kStep = 0.01f;

// Adjusts colours of every kind (saturated, near the gamut's edge, skin, dark, grey, black and
// white), runs `check` on each and checks that no hue turned, not even where the result had to
// be brought back into the gamut.
void checkEveryColour(const char* name, const Adjustments& adjustments,
                      const AdjustmentCheck& check) {
  const Rgb8 colours[] = {{200, 40, 40},  {230, 140, 30},  {150, 200, 60}, {40, 60, 200},
                          {140, 50, 170}, {220, 170, 140}, {20, 70, 70},   {128, 128, 128},
                          {0, 0, 0},      {255, 255, 255}};
  for (const Rgb8& colour : colours) {
    SCOPED_TRACE(::testing::Message() << name << ": " << int(colour.red) << "," << int(colour.green)
                                      << "," << int(colour.blue));
    const Rgb8 out = adjustColour(colour, adjustments);
    const OkLab before = labOf(colour), after = labOf(out);
    check(before, after, out);
    if (chromaOf(before) > 0.03f && chromaOf(after) > 0.03f) {
      EXPECT_LT(hueDifference(before, after), 0.05f);  // 3 degrees: 8-bit rounding
    }
  }
}

// Lightness moves between its fixed ends (0 and 1) only for colours in between.
bool between(const OkLab& colour) {
  return colour.l > 0.01f && colour.l < 0.99f;
}

TEST(AdjustmentsTest, BrightnessMovesLightness) {
  checkEveryColour("up", adjusted(40, 0, 100, 1), [](const OkLab& b, const OkLab& a, Rgb8) {
    if (b.l < 0.99f) {
      EXPECT_GT(a.l, b.l + kStep);
    }
  });
  checkEveryColour("down", adjusted(-40, 0, 100, 1), [](const OkLab& b, const OkLab& a, Rgb8) {
    if (b.l > 0.01f) {
      EXPECT_LT(a.l, b.l - kStep);
    }
  });
  checkEveryColour("100 is white", adjusted(100, 0, 100, 1),
                   [](const OkLab&, const OkLab&, Rgb8 out) {
                     EXPECT_EQ(out, (Rgb8{255, 255, 255}));
                   });
  checkEveryColour("-100 is black", adjusted(-100, 0, 100, 1),
                   [](const OkLab&, const OkLab&, Rgb8 out) {
                     EXPECT_EQ(out, (Rgb8{0, 0, 0}));
                   });
}

TEST(AdjustmentsTest, ContrastAndGammaBendLightness) {
  checkEveryColour("contrast up spreads from the middle", adjusted(0, 50, 100, 1),
                   [](const OkLab& b, const OkLab& a, Rgb8) {
                     if (between(b) && b.l > 0.55f) {
                       EXPECT_GT(a.l, b.l + kStep);
                     }
                     if (between(b) && b.l < 0.45f) {
                       EXPECT_LT(a.l, b.l - kStep);
                     }
                   });
  checkEveryColour("contrast -100 leaves the middle", adjusted(0, -100, 100, 1),
                   [](const OkLab&, const OkLab& a, Rgb8) { EXPECT_NEAR(a.l, 0.5f, 0.005f); });
  checkEveryColour("gamma 2 lifts the middle tones", adjusted(0, 0, 100, 2),
                   [](const OkLab& b, const OkLab& a, Rgb8) {
                     if (between(b)) {
                       EXPECT_GT(a.l, b.l + kStep);
                     }
                     if (!between(b)) {
                       EXPECT_NEAR(a.l, b.l, 0.005f);
                     }
                   });
  checkEveryColour("gamma 0.5 lowers them", adjusted(0, 0, 100, 0.5),
                   [](const OkLab& b, const OkLab& a, Rgb8) {
                     if (between(b)) {
                       EXPECT_LT(a.l, b.l - kStep);
                     }
                   });
}

TEST(AdjustmentsTest, SaturationScalesChroma) {
  checkEveryColour("0 gives greys", adjusted(0, 0, 0, 1),
                   [](const OkLab& b, const OkLab& a, Rgb8 out) {
                     EXPECT_EQ(out.red, out.green);
                     EXPECT_EQ(out.green, out.blue);
                     EXPECT_NEAR(a.l, b.l, 0.005f);
                   });
  // Some colours lie near the gamut's edge and can gain only a little.
  checkEveryColour("200 raises chroma", adjusted(0, 0, 200, 1),
                   [](const OkLab& b, const OkLab& a, Rgb8) {
                     if (chromaOf(b) > 0.02f) {
                       EXPECT_GT(chromaOf(a), chromaOf(b));
                     }
                     EXPECT_NEAR(a.l, b.l, 0.005f);
                   });
  checkEveryColour(
      "400 stays in the gamut", adjusted(0, 0, 400, 1),
      [](const OkLab& b, const OkLab& a, Rgb8) { EXPECT_GE(chromaOf(a), chromaOf(b) - 0.005f); });
  // Brighter, lifted and spread: what lies above the middle can only rise.
  checkEveryColour("all together", adjusted(20, 30, 150, 1.3),
                   [](const OkLab& b, const OkLab& a, Rgb8) {
                     if (between(b) && b.l > 0.5f) {
                       EXPECT_GT(a.l, b.l + kStep);
                     }
                   });
}

// Off, the adjustments leave every byte as it was; on, they leave alpha alone and change each
// pixel as adjustColour does.
TEST(AdjustmentsTest, PicturesByteForByte) {
  const std::vector<Pixel> pixels = {tone(0), tone(1), tone(2), tone(3), tone(4), {1, 2, 3, 0}};
  RgbaPicture untouched = pictureOf(3, pixels);
  adjustPicture(untouched, Adjustments{});
  EXPECT_EQ(pixelsOf(untouched), pixels);

  const Adjustments warmer = adjusted(10, 20, 130, 1.2);
  RgbaPicture changed = pictureOf(3, pixels);
  adjustPicture(changed, warmer);
  for (size_t i = 0; i < pixels.size(); ++i) {
    const Rgb8 expected = adjustColour({pixels[i].red, pixels[i].green, pixels[i].blue}, warmer);
    EXPECT_EQ(pixelsOf(changed)[i],
              (Pixel{expected.red, expected.green, expected.blue, pixels[i].alpha}))
        << i;
  }
}

// The tables give the bytes that rounding the power gives, over the whole range and densely in
// the dark end, where a byte spans the least light; beyond the range they clamp.
TEST(SrgbBytesTest, SameAsRoundingThePower) {
  auto slow = [](float linear) { return static_cast<uint8_t>(linearToSrgb(linear) + 0.5f); };
  for (uint32_t i = 0; i <= (1u << 20); ++i) {
    const float linear = static_cast<float>(i) / (1u << 20);
    ASSERT_EQ(linearToSrgbByte(linear), slow(linear)) << linear;
  }
  for (uint32_t i = 0; i < 20000; ++i) {
    const float linear = static_cast<float>(i) * 1e-7f;
    ASSERT_EQ(linearToSrgbByte(linear), slow(linear)) << linear;
  }
  EXPECT_EQ(linearToSrgbByte(-0.5f), 0);
  EXPECT_EQ(linearToSrgbByte(1.5f), 255);
  EXPECT_EQ(linearToSrgbByte(std::nanf("")), 0);
}

PrepareSettings preparing(SizeSettings sizing, Adjustments adjustments = {}) {
  return {sizing, adjustments};
}

TEST(PreparationTest, WhatChangesPicturesAndWhatKeepsIndices) {
  SizeSettings containAlone;
  containAlone.fit = Fit::kContain;
  containAlone.border = Rgb8{1, 2, 3};
  struct Case {
    const char* name;
    PrepareSettings settings;
    bool changesNothing, keepsIndices;
  };
  const Case cases[] = {
      {"defaults", {}, true, true},
      {"fit and border without a size", preparing(containAlone), true, true},
      {"square pixels", preparing(aspectOnly({2, 2})), true, true},
      {"crop, any filter", preparing(filtered(Filter::kBox, cropped({0, 0, 1, 1}))), false, true},
      {"size with the default filter", preparing(sized(8, 8, Fit::kCover)), false, false},
      {"size with nearest", preparing(filtered(Filter::kNearest, sized(8, 8, Fit::kCover))), false,
       true},
      {"pixel aspect with box", preparing(filtered(Filter::kBox, aspectOnly({5, 6}))), false,
       false},
      {"pixel aspect with nearest", preparing(filtered(Filter::kNearest, aspectOnly({5, 6}))),
       false, true},
      {"an adjustment", preparing({}, adjusted(0, 0, 100, 1.5)), false, false},
      {"an adjustment with nearest",
       preparing(filtered(Filter::kNearest, sized(8, 8, Fit::kCover)), adjusted(10, 0, 100, 1)),
       false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(changesNothing(c.settings), c.changesNothing) << c.name;
    EXPECT_EQ(keepsIndices(c.settings), c.keepsIndices) << c.name;
  }
}

// Crop, then size, then adjust: the two middle pixels of each row, doubled, then made grey.
TEST(PreparationTest, CropsSizesThenAdjusts) {
  const Pixel a = tone(0), b = tone(1), c = tone(2), d = tone(3);
  const RgbaPicture input = pictureOf(4, {a, b, c, d, d, c, b, a});
  const Adjustments grey = adjusted(0, 0, 0, 1);
  const std::optional<RgbaPicture> output = preparePicture(
      pictureOf(4, pixelsOf(input)),
      preparing(filtered(Filter::kNearest, cropped({1, 0, 2, 2}, sized(4, 4, Fit::kStretch))),
                grey));
  ASSERT_TRUE(output.has_value());
  auto greyOf = [&](const Pixel& p) {
    const Rgb8 g = adjustColour({p.red, p.green, p.blue}, grey);
    return Pixel{g.red, g.green, g.blue, p.alpha};
  };
  const Pixel gb = greyOf(b), gc = greyOf(c);
  EXPECT_EQ(pixelsOf(*output),
            (std::vector<Pixel>{gb, gb, gc, gc, gb, gb, gc, gc, gc, gc, gb, gb, gc, gc, gb, gb}));
  const std::optional<RgbaPicture> same = preparePicture(pictureOf(4, pixelsOf(input)), {});
  ASSERT_TRUE(same.has_value());
  EXPECT_EQ(pixelsOf(*same), pixelsOf(input));
}

PrepareSettings scanned(const std::vector<const char*>& arguments, std::string& error) {
  PrepareSettings settings;
  for (const char* argument : arguments) {
    EXPECT_TRUE(scanPrepareSwitch(argument, settings, error)) << argument;
  }
  return settings;
}

TEST(PrepareSwitchTest, GoodValues) {
  auto with = [](const std::function<void(PrepareSettings&)>& change) {
    PrepareSettings settings;
    change(settings);
    return settings;
  };
  struct Case {
    std::vector<const char*> arguments;
    PrepareSettings expected;
  };
  const Case cases[] = {
      {{"--size=320x240"}, with([](auto& s) {
         s.sizing.size = PixelSize{320, 240};
       })},
      {{"--size=1X4096"}, with([](auto& s) {
         s.sizing.size = PixelSize{1, 4096};
       })},
      {{"--fit=contain"}, with([](auto& s) { s.sizing.fit = Fit::kContain; })},
      {{"--fit=stretch"}, with([](auto& s) { s.sizing.fit = Fit::kStretch; })},
      {{"--fit=stretch", "--fit=cover"}, {}},
      {{"--border=#a0B1c2"}, with([](auto& s) {
         s.sizing.border = Rgb8{160, 177, 194};
       })},
      {{"--crop=0,0,1,1"}, with([](auto& s) {
         s.sizing.crop = PixelRect{0, 0, 1, 1};
       })},
      {{"--crop=10,20,300,200"}, with([](auto& s) {
         s.sizing.crop = PixelRect{10, 20, 300, 200};
       })},
      {{"--crop=999999999,0,999999999,1"}, with([](auto& s) {
         s.sizing.crop = PixelRect{999999999, 0, 999999999, 1};
       })},
      {{"--pixel-aspect=5:6"}, with([](auto& s) {
         s.sizing.pixelAspect = {5, 6};
       })},
      {{"--pixel-aspect=100:1"}, with([](auto& s) {
         s.sizing.pixelAspect = {100, 1};
       })},
      {{"--filter=box"}, with([](auto& s) { s.sizing.filter = Filter::kBox; })},
      {{"--filter=nearest"}, with([](auto& s) { s.sizing.filter = Filter::kNearest; })},
      {{"--filter=nearest", "--filter=lanczos"}, {}},
      {{"--brightness=-100"}, with([](auto& s) { s.adjustments.brightness = -100; })},
      {{"--brightness=+20"}, with([](auto& s) { s.adjustments.brightness = 20; })},
      {{"--brightness=100", "--brightness=0"}, {}},
      {{"--contrast=-5"}, with([](auto& s) { s.adjustments.contrast = -5; })},
      {{"--saturation=0"}, with([](auto& s) { s.adjustments.saturation = 0; })},
      {{"--saturation=400"}, with([](auto& s) { s.adjustments.saturation = 400; })},
      {{"--gamma=0.1"}, with([](auto& s) { s.adjustments.gamma = 0.1; })},
      {{"--gamma=10"}, with([](auto& s) { s.adjustments.gamma = 10; })},
      {{"--gamma=10.000"}, with([](auto& s) { s.adjustments.gamma = 10; })},
      {{"--gamma=2.2"}, with([](auto& s) { s.adjustments.gamma = 2.2; })},
      {{"--gamma=1.125"}, with([](auto& s) { s.adjustments.gamma = 1.125; })},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_TRUE(scanned(c.arguments, error) == c.expected) << c.arguments.back();
    EXPECT_EQ(error, "") << c.arguments.back();
  }
}

// The error line of each switch for a bad value.
const std::string kSizeLine =
    "Error: --size takes a width and a height from 1 to 4096, as in --size=320x240.\n";
const std::string kFitLine = "Error: --fit takes cover, contain or stretch, as in --fit=contain.\n";
const std::string kBorderLine =
    "Error: --border takes a color as #RRGGBB in hexadecimal, as in --border=#203040.\n";
const std::string kCropLine =
    "Error: --crop takes the left, top, width and height of a part of the picture in pixels, "
    "as in --crop=0,0,320,240.\n";
const std::string kAspectLine =
    "Error: --pixel-aspect takes the width and height of a pixel on the screen, each from 1 to "
    "100, as in --pixel-aspect=5:6.\n";
const std::string kFilterLine =
    "Error: --filter takes lanczos, box or nearest, as in --filter=nearest.\n";
const std::string kBrightnessLine =
    "Error: --brightness takes a number from -100 to 100, as in --brightness=20.\n";
const std::string kContrastLine =
    "Error: --contrast takes a number from -100 to 100, as in --contrast=20.\n";
const std::string kSaturationLine =
    "Error: --saturation takes a percentage from 0 to 400, as in --saturation=150.\n";
const std::string kGammaLine = "Error: --gamma takes a number from 0.1 to 10, as in --gamma=1.8.\n";

TEST(PrepareSwitchTest, EveryBadValueHasItsLine) {
  struct Case {
    const std::string& error;
    std::vector<const char*> arguments;
  };
  const Case cases[] = {
      {kSizeLine,
       {"--size=0x5", "--size=320", "--size=4097x1", "--size=320x240x2", "--size=x240",
        "--size=320x", "--size=", "--size", "--size=-1x5", "--size=320x 240", "--size=00320x240"}},
      {kFitLine, {"--fit=fill", "--fit=Cover", "--fit="}},
      {kBorderLine,
       {"--border=000000", "--border=#00000", "--border=#0000000", "--border=#GG0000", "--border"}},
      {kCropLine,
       {"--crop=1,2,3", "--crop=0,0,0,5", "--crop=0,0,5,0", "--crop=-1,0,5,5", "--crop=1,2,3,4,5",
        "--crop=0,0,1234567890,1", "--crop=a,b,c,d", "--crop=1,,2,3"}},
      {kAspectLine,
       {"--pixel-aspect=3:0", "--pixel-aspect=0:3", "--pixel-aspect=5/6", "--pixel-aspect=101:1",
        "--pixel-aspect=5:"}},
      {kFilterLine, {"--filter=bilinear", "--filter="}},
      {kBrightnessLine,
       {"--brightness=101", "--brightness=-101", "--brightness=1.5",
        "--brightness=", "--brightness=--5", "--brightness=+-5"}},
      {kContrastLine, {"--contrast=200", "--contrast=-"}},
      {kSaturationLine, {"--saturation=-1", "--saturation=401", "--saturation=50%"}},
      {kGammaLine,
       {"--gamma=0", "--gamma=0.09", "--gamma=10.001", "--gamma=.5", "--gamma=1.", "--gamma=1.2345",
        "--gamma=-1", "--gamma=1e1", "--gamma=1.2.3"}},
  };
  for (const Case& c : cases) {
    for (const char* argument : c.arguments) {
      std::string error;
      const PrepareSettings settings = scanned({argument}, error);
      EXPECT_EQ(error, c.error) << argument;
      EXPECT_TRUE(settings == PrepareSettings{}) << argument << " changed the settings";
    }
  }
}

TEST(PrepareSwitchTest, OtherArgumentsAndTheFirstError) {
  PrepareSettings settings;
  std::string error;
  for (const char* other : {"--sizes=5", "--colors=16", "--gammas", "pic.png", "--size-x=1",
                            "-size=5x5", "--Size=5x5"}) {
    EXPECT_FALSE(scanPrepareSwitch(other, settings, error)) << other;
  }
  EXPECT_TRUE(settings == PrepareSettings{});
  EXPECT_EQ(error, "");

  const PrepareSettings kept = scanned({"--fit=contain", "--gamma=0", "--fit=bad"}, error);
  EXPECT_EQ(kept.sizing.fit, Fit::kContain);
  EXPECT_EQ(error, kGammaLine);
}

// Runs of quillpix on a picture: the report's last line and the status, with nothing written
// when the run is refused.
class PreparedRunTest : public ::testing::Test {
 protected:
  testing::ProgramResult run(const std::vector<uint8_t>& picture,
                             std::vector<std::string> switches) {
    testing::writeBytes(dir_ / "pic.png", picture);
    testing::fs::remove(dir_ / "pic.vkm");
    switches.insert(switches.begin(), "pic.png");
    return testing::runProgram(switches, testing::inDirectory(dir_.path()));
  }
  bool wroteOutput() const { return testing::fs::exists(dir_ / "pic.vkm"); }
  testing::TempDir dir_;
};

std::vector<uint8_t> photo(uint32_t width, uint32_t height) {
  return testing::rgbaPng(width, height, [](uint32_t x, uint32_t y) {
    return testing::Pixel{uint8_t(x), uint8_t(y), uint8_t(x ^ y)};
  });
}

std::vector<uint8_t> palettePicture(uint32_t width, uint32_t height) {
  return testing::palettePng(width, height, {{0, 0, 0}, {255, 0, 0}, {0, 0, 255}}, {},
                             [](uint32_t x, uint32_t y) { return uint8_t((x + y) % 3); });
}

TEST_F(PreparedRunTest, CropOutsideThePicture) {
  struct Case {
    const char* crop;
    std::string error;  // empty when the crop fits
  };
  const Case cases[] = {
      {"--crop=0,0,451,300", ""},
      {"--crop=450,299,1,1", ""},
      {"--crop=10,10,442,290",
       "Error: --crop=10,10,442,290 reaches outside the 451 x 300 picture, as in "
       "--crop=0,0,451,300.\n"},
      {"--crop=451,0,1,1",
       "Error: --crop=451,0,1,1 reaches outside the 451 x 300 picture, as in "
       "--crop=0,0,451,300.\n"},
      {"--crop=0,0,999999999,999999999",
       "Error: --crop=0,0,999999999,999999999 reaches outside the 451 x 300 picture, as in "
       "--crop=0,0,451,300.\n"},
  };
  const std::vector<uint8_t> picture = photo(451, 300);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.crop);
    const testing::ProgramResult result = run(picture, {"--colors=4", "--dither=none", c.crop});
    EXPECT_EQ(result.status, c.error.empty() ? 0 : 1);
    if (c.error.empty()) continue;
    // The error comes right after the header section.
    EXPECT_TRUE(result.out.ends_with("  transparency: none\n\n" + c.error)) << result.out;
    EXPECT_FALSE(wroteOutput());
  }
}

TEST_F(PreparedRunTest, WhatAKeptPaletteCannotTake) {
  const std::string adjustment =
      " needs --colors or --palette on a palette picture, whose colors are otherwise kept, as in "
      "--colors=16.\n";
  const std::string filter =
      " needs --filter=nearest on a palette picture, whose colors are otherwise kept, or "
      "--colors or --palette, as in --filter=nearest.\n";
  struct Case {
    std::vector<std::string> switches;
    std::string error;  // empty when the palette picture is prepared
  };
  const Case cases[] = {
      {{"--crop=0,0,2,2", "--filter=box"}, ""},
      {{"--size=8x6", "--filter=nearest", "--pixel-aspect=5:6"}, ""},
      {{"--size=8x6", "--fit=contain", "--filter=nearest", "--border=#FF0000"}, ""},
      {{"--size=8x6"}, "Error: --size" + filter},
      {{"--pixel-aspect=5:6", "--filter=box"}, "Error: --pixel-aspect" + filter},
      {{"--brightness=5", "--gamma=2"}, "Error: --brightness" + adjustment},
      {{"--contrast=-5"}, "Error: --contrast" + adjustment},
      {{"--saturation=120", "--filter=nearest"}, "Error: --saturation" + adjustment},
      {{"--gamma=0.8", "--size=2x2"}, "Error: --gamma" + adjustment},
      {{"--size=8x6", "--fit=contain", "--filter=nearest", "--border=#00FF00"},
       "Error: --border=#00FF00 is no color of the palette picture, whose colors are kept; give "
       "one of its colors or --colors or --palette, as in --colors=16.\n"},
  };
  const std::vector<uint8_t> picture = palettePicture(12, 6);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.switches.front());
    const testing::ProgramResult result = run(picture, c.switches);
    EXPECT_EQ(result.status, c.error.empty() ? 0 : 1) << result.out;
    if (!c.error.empty()) {
      EXPECT_TRUE(result.out.ends_with(c.error)) << result.out;
      EXPECT_FALSE(wroteOutput());
    }
  }
}

}  // namespace
}  // namespace quillpix
