// The eye's error measure: CIELAB and CIEDE2000 against published values, and the blurred
// measure's promises: uniform areas measure as plain CIEDE2000, patterns finer than the eye
// resolves cost little, luminance is resolved finer than colour, and pixels that do not count
// play no part.
#include "colour/eye_measure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "colour/ciede2000.h"

namespace quillpix {
namespace {

struct Rgb {
  float red = 0, green = 0, blue = 0;
};

using ColourAt = std::function<Rgb(uint32_t x, uint32_t y)>;
using CountsAt = std::function<bool(uint32_t x, uint32_t y)>;

bool everywhere(uint32_t, uint32_t) {
  return true;
}

LinearPicture paint(uint32_t width, uint32_t height, const ColourAt& colourAt,
                    const CountsAt& countsAt = everywhere) {
  LinearPicture picture;
  picture.width = width;
  picture.height = height;
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const Rgb colour = colourAt(x, y);
      picture.colours.push_back({colour.red, colour.green, colour.blue});
      picture.counts.push_back(countsAt(x, y) ? 1 : 0);
    }
  }
  return picture;
}

ColourAt plain(Rgb colour) {
  return [colour](uint32_t, uint32_t) { return colour; };
}

// Alternates `on` and `off` in squares of `period` pixels.
ColourAt checkerboard(Rgb on, Rgb off, uint32_t period) {
  return [=](uint32_t x, uint32_t y) { return (x / period + y / period) % 2 == 0 ? on : off; };
}

// Random colours over a square of `width` pixels a side (or any part of it).
ColourAt noise(unsigned seed, uint32_t width) {
  auto colours = std::make_shared<std::vector<Rgb>>();
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  for (uint32_t i = 0; i < width * width; ++i) {
    colours->push_back({unit(random), unit(random), unit(random)});
  }
  return [colours, width](uint32_t x, uint32_t y) { return (*colours)[y * width + x]; };
}

// A ragged mask: a disc, with a few holes inside it.
bool discWithHoles(uint32_t x, uint32_t y) {
  const int dx = static_cast<int>(x) - 12, dy = static_cast<int>(y) - 10;
  return dx * dx + dy * dy <= 81 && (x * 7 + y * 3) % 11 != 0;
}

constexpr Rgb kBlack = {0, 0, 0}, kWhite = {1, 1, 1}, kGrey = {0.5f, 0.5f, 0.5f};
// Linear red and green of equal luminance (Y = 0.2126 for both, sRGB's luminance weights).
constexpr Rgb kRed = {1, 0, 0}, kEqualGreen = {0, 0.2126f / 0.7152f, 0};
constexpr Rgb kRedGreenMean = {0.5f, 0.1063f / 0.7152f, 0};

// So few pixels per degree that every Gaussian is far narrower than a pixel: no blur at all.
constexpr double kFarTooFewPerDegree = 1e-3;

TEST(Ciede2000Test, MatchesSharmaWuDalalTestPairs) {
  // Sharma, Wu & Dalal (2005), Table 1: pair number, the two colours and their ΔE00.
  struct Pair {
    int number;
    CieLab first, second;
    double expected;
  };
  const Pair pairs[] = {
      {1, {50.0000, 2.6772, -79.7751}, {50.0000, 0.0000, -82.7485}, 2.0425},
      {4, {50.0000, -1.3802, -84.2814}, {50.0000, 0.0000, -82.7485}, 1.0000},
      {7, {50.0000, 0.0000, 0.0000}, {50.0000, -1.0000, 2.0000}, 2.3669},
      {9, {50.0000, 2.4900, -0.0010}, {50.0000, -2.4900, 0.0009}, 7.1792},
      {11, {50.0000, 2.4900, -0.0010}, {50.0000, -2.4900, 0.0011}, 7.2195},
      {13, {50.0000, -0.0010, 2.4900}, {50.0000, 0.0009, -2.4900}, 4.8045},
      {15, {50.0000, -0.0010, 2.4900}, {50.0000, 0.0011, -2.4900}, 4.7461},
      {16, {50.0000, 2.5000, 0.0000}, {50.0000, 0.0000, -2.5000}, 4.3065},
      {17, {50.0000, 2.5000, 0.0000}, {73.0000, 25.0000, -18.0000}, 27.1492},
      {19, {50.0000, 2.5000, 0.0000}, {56.0000, -27.0000, -3.0000}, 31.9030},
      {25, {60.2574, -34.0099, 36.2677}, {60.4626, -34.1751, 39.4387}, 1.2644},
      {29, {22.7233, 20.0904, -46.6940}, {23.0331, 14.9730, -42.5619}, 2.0373},
      {33, {6.7747, -0.2908, -2.4247}, {5.8714, -0.0985, -2.2286}, 0.6377},
      {34, {2.0776, 0.0795, -1.1350}, {0.9033, -0.0636, -0.5514}, 0.9082},
  };
  for (const Pair& pair : pairs) {
    SCOPED_TRACE("pair " + std::to_string(pair.number));
    // The table gives four decimals.
    EXPECT_NEAR(ciede2000(pair.first, pair.second), pair.expected, 5.1e-5);
    EXPECT_NEAR(ciede2000(pair.second, pair.first), pair.expected, 5.1e-5);
  }
}

TEST(CieLabTest, KnownColours) {
  // L* = 50 is Y = (66 / 116)^3; sRGB red's CIELAB is the commonly tabulated (53.24, 80.09,
  // 67.20), which rests on slightly different white and matrix digits, hence its wider tolerance.
  const double greyForFifty = std::pow(66.0 / 116.0, 3);
  struct Case {
    const char* name;
    Rgb colour;
    CieLab expected;
    double tolerance;
  };
  const Case cases[] = {
      {"white", kWhite, {100, 0, 0}, 1e-9},
      {"black", kBlack, {0, 0, 0}, 1e-9},
      {"L* 50 grey",
       {static_cast<float>(greyForFifty), static_cast<float>(greyForFifty),
        static_cast<float>(greyForFifty)},
       {50, 0, 0},
       1e-4},
      {"red", kRed, {53.24, 80.09, 67.20}, 0.1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CieLab lab = toCieLab(c.colour.red, c.colour.green, c.colour.blue);
    EXPECT_NEAR(lab.l, c.expected.l, c.tolerance);
    EXPECT_NEAR(lab.a, c.expected.a, c.tolerance);
    EXPECT_NEAR(lab.b, c.expected.b, c.tolerance);
  }
}

TEST(EyeReferenceTest, IdenticalPicturesAreZeroApart) {
  struct Case {
    const char* name;
    LinearPicture picture;
  };
  const Case cases[] = {
      {"grey", paint(16, 12, plain(kGrey))},
      {"noise", paint(24, 24, noise(1, 24))},
      {"sprite", paint(24, 20, noise(2, 24), discWithHoles)},
      {"one pixel", paint(1, 1, plain(kRed))},
      {"one row", paint(40, 1, noise(3, 40))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(EyeReference(c.picture).distanceTo(c.picture), 0.0);
  }
}

TEST(EyeReferenceTest, OnePixelChangedIsSmallButSeen) {
  const ColourAt ramp = [](uint32_t x, uint32_t y) { return Rgb{x / 31.0f, y / 31.0f, 0.3f}; };
  const LinearPicture original = paint(32, 32, ramp);
  LinearPicture changed = original;
  changed.colours[12 * 32 + 10].red += 0.2f;
  const double distance = EyeReference(original).distanceTo(changed);
  EXPECT_GT(distance, 0.0);
  // One pixel in 1024: far below one CIEDE2000 unit, the least difference one can see.
  EXPECT_LT(distance, 0.1);
}

// Over uniform areas S-CIELAB agrees with plain CIELAB (Zhang & Wandell's stated property): each
// channel's kernel sums to 1 and the opponent transform is undone exactly. With a ragged mask
// the same must hold, as pixels that do not count must not darken or tint the edges.
TEST(EyeReferenceTest, UniformAreasMeasureAsPlainCiede2000) {
  struct Case {
    const char* name;
    Rgb original, other;
  };
  const Case cases[] = {
      {"grey to white", kGrey, kWhite},
      {"black to grey", kBlack, kGrey},
      {"red to equal green", kRed, kEqualGreen},
      {"blue to yellow", {0.05f, 0.1f, 0.9f}, {0.8f, 0.7f, 0.05f}},
      {"near greys", {0.2f, 0.2f, 0.2f}, {0.21f, 0.2f, 0.19f}},
  };
  const struct {
    const char* name;
    CountsAt counts;
  } masks[] = {{"every pixel counts", everywhere}, {"disc with holes", discWithHoles}};
  for (const Case& c : cases) {
    for (const auto& mask : masks) {
      SCOPED_TRACE(std::string(c.name) + ", " + mask.name);
      // What the mask leaves out is painted another colour, which must not show.
      const auto withBackground = [&](Rgb inside) -> ColourAt {
        return [&mask, inside](uint32_t x, uint32_t y) {
          return mask.counts(x, y) ? inside : Rgb{1, 0, 1};
        };
      };
      const LinearPicture original = paint(26, 22, withBackground(c.original), mask.counts);
      const LinearPicture other = paint(26, 22, withBackground(c.other), mask.counts);
      const double expected = ciede2000(toCieLab(c.original.red, c.original.green, c.original.blue),
                                        toCieLab(c.other.red, c.other.green, c.other.blue));
      EXPECT_NEAR(EyeReference(original).distanceTo(other), expected, 1e-3 * (1 + expected));
    }
  }
}

// From far enough away nothing is blurred: the measure is the mean pixel-by-pixel CIEDE2000.
TEST(EyeReferenceTest, AtATinyScaleItIsPixelByPixelCiede2000) {
  const LinearPicture original = paint(24, 20, noise(4, 24), discWithHoles);
  const LinearPicture other = paint(24, 20, noise(5, 24), discWithHoles);
  double sum = 0;
  int counted = 0;
  for (size_t i = 0; i < original.counts.size(); ++i) {
    if (original.counts[i] == 0) continue;
    sum += ciede2000(
        toCieLab(original.colours[i].red, original.colours[i].green, original.colours[i].blue),
        toCieLab(other.colours[i].red, other.colours[i].green, other.colours[i].blue));
    ++counted;
  }
  const double expected = sum / counted;
  EXPECT_NEAR(EyeReference(original, kFarTooFewPerDegree).distanceTo(other), expected,
              1e-4 * expected);
}

// The published model summed directly in two dimensions, pixel by pixel and untruncated, to check
// the fast separable path against: linear sRGB to XYZ (IEC 61966-2-1), XYZ to opponent colours
// (S-CIELAB's xyz2opp matrix), each channel's Gaussians w exp(-(x^2 + y^2) / s^2) integrated over
// each pixel's square (Zhang & Wandell 1996's weights and spreads, in degrees), normalised over
// the pixels that count, then back to XYZ and to CIELAB by way of linear sRGB.
class DirectModel {
 public:
  explicit DirectModel(double pixelsPerDegree) : pixelsPerDegree_(pixelsPerDegree) {}

  std::vector<CieLab> filter(const LinearPicture& picture) const {
    const int width = static_cast<int>(picture.width), height = static_cast<int>(picture.height);
    std::vector<std::array<double, 3>> opponent(picture.colours.size());
    for (size_t i = 0; i < opponent.size(); ++i) {
      const std::array<double, 3> xyz = apply(
          kRgbToXyz, {picture.colours[i].red, picture.colours[i].green, picture.colours[i].blue});
      opponent[i] = apply(kXyzToOpponent, xyz);
    }
    const Matrix opponentToXyz = inverse(kXyzToOpponent), xyzToRgb = inverse(kRgbToXyz);
    std::vector<CieLab> filtered(opponent.size());
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        if (picture.counts[size_t(y) * width + x] == 0) continue;
        std::array<double, 3> seen = {0, 0, 0};
        for (int channel = 0; channel < 3; ++channel) {
          double channelWeight = 0;
          for (const Lobe& lobe : kLobes) {
            if (lobe.channel == channel) channelWeight += lobe.weight;
          }
          for (const Lobe& lobe : kLobes) {
            if (lobe.channel != channel) continue;
            const double spread = lobe.spreadDegrees * pixelsPerDegree_;
            double sum = 0, total = 0;
            for (int v = 0; v < height; ++v) {
              for (int u = 0; u < width; ++u) {
                const size_t at = size_t(v) * width + u;
                if (picture.counts[at] == 0) continue;
                const double weight = square(u - x, spread) * square(v - y, spread);
                sum += weight * opponent[at][channel];
                total += weight;
              }
            }
            seen[channel] += lobe.weight / channelWeight * sum / total;
          }
        }
        const std::array<double, 3> rgb = apply(xyzToRgb, apply(opponentToXyz, seen));
        filtered[size_t(y) * width + x] = toCieLab(rgb[0], rgb[1], rgb[2]);
      }
    }
    return filtered;
  }

 private:
  using Matrix = std::array<std::array<double, 3>, 3>;
  struct Lobe {
    int channel;
    double weight, spreadDegrees;
  };
  static constexpr Matrix kRgbToXyz = {
      {{0.4124, 0.3576, 0.1805}, {0.2126, 0.7152, 0.0722}, {0.0193, 0.1192, 0.9505}}};
  static constexpr Matrix kXyzToOpponent = {{{0.2787336, 0.7218031, -0.1065520},
                                             {-0.4487736, 0.2898056, 0.0771569},
                                             {0.0859513, -0.5899859, 0.5011089}}};
  static constexpr Lobe kLobes[] = {{0, 0.921, 0.0283}, {0, 0.105, 0.133}, {0, -0.108, 4.336},
                                    {1, 0.531, 0.0392}, {1, 0.330, 0.494}, {2, 0.488, 0.0536},
                                    {2, 0.371, 0.386}};

  // exp(-x^2 / s^2) integrated over the pixel `offset` away, up to a constant factor.
  static double square(int offset, double spread) {
    return std::erf((offset + 0.5) / spread) - std::erf((offset - 0.5) / spread);
  }

  static std::array<double, 3> apply(const Matrix& m, const std::array<double, 3>& v) {
    std::array<double, 3> out = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) out[i] += m[i][j] * v[j];
    }
    return out;
  }

  // Gauss-Jordan elimination with partial pivoting.
  static Matrix inverse(Matrix m) {
    Matrix result = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    for (int column = 0; column < 3; ++column) {
      int pivot = column;
      for (int r = column + 1; r < 3; ++r) {
        if (std::abs(m[r][column]) > std::abs(m[pivot][column])) pivot = r;
      }
      std::swap(m[column], m[pivot]);
      std::swap(result[column], result[pivot]);
      const double scale = m[column][column];
      for (int j = 0; j < 3; ++j) {
        m[column][j] /= scale;
        result[column][j] /= scale;
      }
      for (int r = 0; r < 3; ++r) {
        if (r == column) continue;
        const double factor = m[r][column];
        for (int j = 0; j < 3; ++j) {
          m[r][j] -= factor * m[column][j];
          result[r][j] -= factor * result[column][j];
        }
      }
    }
    return result;
  }

  double pixelsPerDegree_;
};

TEST(EyeReferenceTest, AgreesWithTheModelSummedDirectly) {
  const CountsAt ragged = discWithHoles;
  const struct {
    const char* name;
    CountsAt counts;
  } masks[] = {{"every pixel counts", everywhere}, {"disc with holes", ragged}};
  for (double pixelsPerDegree : {kDefaultPixelsPerDegree, 8.0, 60.0}) {
    for (const auto& mask : masks) {
      SCOPED_TRACE(std::string(mask.name) + ", " + std::to_string(pixelsPerDegree));
      const LinearPicture original = paint(22, 18, noise(9, 22), mask.counts);
      // A dithered-looking version of the original: every other pixel lightened or darkened.
      LinearPicture other = original;
      for (size_t i = 0; i < other.colours.size(); ++i) {
        const float step = (i + i / 22) % 2 == 0 ? 0.15f : -0.15f;
        other.colours[i].red = std::clamp(other.colours[i].red + step, 0.0f, 1.0f);
        other.colours[i].green = std::clamp(other.colours[i].green - step, 0.0f, 1.0f);
      }
      const DirectModel model(pixelsPerDegree);
      const std::vector<CieLab> first = model.filter(original), second = model.filter(other);
      double sum = 0;
      int counted = 0;
      for (size_t i = 0; i < first.size(); ++i) {
        if (original.counts[i] == 0) continue;
        sum += ciede2000(first[i], second[i]);
        ++counted;
      }
      const double expected = sum / counted;
      // The fast path cuts its Gaussians off at three standard deviations and works in float.
      EXPECT_NEAR(EyeReference(original, pixelsPerDegree).distanceTo(other), expected,
                  0.005 * expected);
    }
  }
}

TEST(EyeReferenceTest, FastFilteringStaysCloseToTheExactModel) {
  // The palette search's judge: boxes for the wide Gaussians and one measured pixel of four.
  const struct {
    const char* name;
    CountsAt counts;
  } masks[] = {{"every pixel counts", everywhere},
               {"disc with holes", [](uint32_t x, uint32_t y) {
                  const int dx = static_cast<int>(x) - 48, dy = static_cast<int>(y) - 40;
                  return dx * dx + dy * dy <= 35 * 35 && (x * 7 + y * 3) % 11 != 0;
                }}};
  for (const auto& mask : masks) {
    SCOPED_TRACE(mask.name);
    const LinearPicture original = paint(96, 80, noise(4, 96), mask.counts);
    LinearPicture other = original;
    for (size_t i = 0; i < other.colours.size(); ++i) {
      const float step = (i + i / 96) % 2 == 0 ? 0.2f : -0.2f;
      other.colours[i].red = std::clamp(other.colours[i].red + step, 0.0f, 1.0f);
      other.colours[i].blue = std::clamp(other.colours[i].blue - step / 2, 0.0f, 1.0f);
    }
    const double exact = EyeReference(original).distanceTo(other);
    const double fast =
        EyeReference(original, kDefaultPixelsPerDegree, EyeFiltering::kFast).distanceTo(other);
    EXPECT_GT(exact, 0.5);
    EXPECT_NEAR(fast, exact, 0.03 * exact);
  }
}

TEST(EyeReferenceTest, FineLuminancePatternCostsFarLessThanASolidError) {
  const EyeReference grey(paint(32, 32, plain(kGrey)));
  // Black and white pixels of mean linear light 0.5, and solid black, each against that grey.
  const double pattern = grey.distanceTo(paint(32, 32, checkerboard(kBlack, kWhite, 1)));
  const double solid = grey.distanceTo(paint(32, 32, plain(kBlack)));
  EXPECT_GT(pattern, 0.0);
  EXPECT_LT(pattern, 0.2 * solid);
}

TEST(EyeReferenceTest, AnIsolatedDotIsSeen) {
  const LinearPicture black = paint(15, 15, plain(kBlack));
  const LinearPicture dot =
      paint(15, 15, [](uint32_t x, uint32_t y) { return x == 7 && y == 7 ? kWhite : kBlack; });
  // A mean over 225 pixels of more than one CIEDE2000 unit: one bright pixel, plainly visible.
  EXPECT_GT(EyeReference(black).distanceTo(dot), 1.0);
}

// The eye resolves luminance finer than colour, so of a luminance pattern more stays visible than
// of an equal-luminance colour pattern. Each is judged as the share of its pixel-by-pixel
// difference that the blur leaves, so the two patterns' different contrasts do not decide it.
TEST(EyeReferenceTest, LuminanceIsResolvedFinerThanColour) {
  const LinearPicture grey = paint(32, 32, plain(kGrey));
  const LinearPicture redGreenMean = paint(32, 32, plain(kRedGreenMean));
  for (uint32_t period : {1u, 2u, 4u}) {
    SCOPED_TRACE("squares of " + std::to_string(period) + " pixels");
    const LinearPicture blackWhite = paint(32, 32, checkerboard(kBlack, kWhite, period));
    const LinearPicture redGreen = paint(32, 32, checkerboard(kRed, kEqualGreen, period));
    const double luminanceShare = EyeReference(grey).distanceTo(blackWhite) /
                                  EyeReference(grey, kFarTooFewPerDegree).distanceTo(blackWhite);
    const double colourShare = EyeReference(redGreenMean).distanceTo(redGreen) /
                               EyeReference(redGreenMean, kFarTooFewPerDegree).distanceTo(redGreen);
    EXPECT_LT(colourShare, luminanceShare);
  }
}

TEST(EyeReferenceTest, FinePatternsFadeWithDistance) {
  const LinearPicture grey = paint(32, 32, plain(kGrey));
  const LinearPicture pattern = paint(32, 32, checkerboard(kBlack, kWhite, 1));
  const double pixelsPerDegree[] = {3, 6, 12, kDefaultPixelsPerDegree, 48, 96};
  double nearer = std::numeric_limits<double>::infinity();
  for (double perDegree : pixelsPerDegree) {
    SCOPED_TRACE(perDegree);
    const double distance = EyeReference(grey, perDegree).distanceTo(pattern);
    EXPECT_LT(distance, nearer);
    nearer = distance;
  }
}

TEST(EyeReferenceTest, PixelsThatDoNotCountPlayNoPart) {
  const LinearPicture original = paint(24, 20, noise(6, 24), discWithHoles);
  const LinearPicture other = paint(24, 20, noise(7, 24), discWithHoles);
  const double baseline = EyeReference(original).distanceTo(other);
  ASSERT_GT(baseline, 0.0);
  // A pixel outside the disc, and a hole inside it near the centre.
  const size_t outside = 1 * 24 + 3;
  size_t hole = 0;
  for (size_t i = 0; i < original.counts.size(); ++i) {
    const int dx = static_cast<int>(i % 24) - 12, dy = static_cast<int>(i / 24) - 10;
    if (dx * dx + dy * dy <= 25 && original.counts[i] == 0) hole = i;
  }
  ASSERT_EQ(original.counts[outside], 0);
  ASSERT_NE(hole, 0u);
  struct Case {
    const char* name;
    bool inOriginal;
    size_t at;
  };
  const Case cases[] = {
      {"outside pixel of the other picture", false, outside},
      {"hole in the other picture", false, hole},
      {"outside pixel of the original", true, outside},
      {"hole in the original", true, hole},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LinearPicture changedOriginal = original, changedOther = other;
    LinearPicture& changed = c.inOriginal ? changedOriginal : changedOther;
    changed.colours[c.at].red = 1;
    changed.colours[c.at].green = 0;
    changed.colours[c.at].blue = 1;
    EXPECT_EQ(EyeReference(changedOriginal).distanceTo(changedOther), baseline);
  }
}

TEST(EyeReferenceTest, MisfitsAreInfinitelyFar) {
  const LinearPicture picture = paint(8, 6, noise(8, 8));
  LinearPicture shortChannel = picture;
  shortChannel.colours.pop_back();
  const double infinity = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    LinearPicture original, other;
    double pixelsPerDegree;
  };
  const Case cases[] = {
      {"other is wider", picture, paint(9, 6, noise(8, 9)), kDefaultPixelsPerDegree},
      {"other is short of a colour", picture, shortChannel, kDefaultPixelsPerDegree},
      {"original is short of a colour", shortChannel, picture, kDefaultPixelsPerDegree},
      {"no pixels per degree", picture, picture, 0},
      {"pixels per degree not a number", picture, picture, std::nan("")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(EyeReference(c.original, c.pixelsPerDegree).distanceTo(c.other), infinity);
  }
}

TEST(EyeReferenceTest, NothingCountedIsZeroApart) {
  const CountsAt nowhere = [](uint32_t, uint32_t) { return false; };
  const LinearPicture original = paint(8, 8, plain(kBlack), nowhere);
  EXPECT_EQ(EyeReference(original).distanceTo(paint(8, 8, plain(kWhite), nowhere)), 0.0);
  EXPECT_EQ(EyeReference(LinearPicture{}).distanceTo(LinearPicture{}), 0.0);
}

}  // namespace
}  // namespace quillpix
