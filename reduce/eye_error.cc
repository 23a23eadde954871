#include "reduce/eye_error.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numbers>

namespace quillpix {
namespace {

using Matrix = std::array<std::array<double, 3>, 3>;

// Linear sRGB to CIE XYZ with Y of white = 1 (IEC 61966-2-1).
constexpr Matrix kRgbToXyz = {{{0.4124, 0.3576, 0.1805},  //
                               {0.2126, 0.7152, 0.0722},
                               {0.0193, 0.1192, 0.9505}}};

// CIE XYZ (2-degree observer) to luminance, red-green and blue-yellow: Poirson & Wandell's
// opponent space as the S-CIELAB distribution tabulates it (its xyz2opp matrix, divided by 1000).
constexpr Matrix kXyzToOpponent = {{{0.2787336, 0.7218031, -0.1065520},
                                    {-0.4487736, 0.2898056, 0.0771569},
                                    {0.0859513, -0.5899859, 0.5011089}}};

constexpr Matrix multiply(const Matrix& x, const Matrix& y) {
  Matrix product{};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      for (int k = 0; k < 3; ++k) product[i][j] += x[i][k] * y[k][j];
    }
  }
  return product;
}

constexpr Matrix inverse(const Matrix& m) {
  Matrix cofactors{};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      const int i1 = (i + 1) % 3, i2 = (i + 2) % 3, j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      cofactors[j][i] = m[i1][j1] * m[i2][j2] - m[i1][j2] * m[i2][j1];  // transposed: adjugate
    }
  }
  const double determinant =
      m[0][0] * cofactors[0][0] + m[0][1] * cofactors[1][0] + m[0][2] * cofactors[2][0];
  for (auto& matrixRow : cofactors) {
    for (double& value : matrixRow) value /= determinant;
  }
  return cofactors;
}

constexpr Matrix kRgbToOpponent = multiply(kXyzToOpponent, kRgbToXyz);
constexpr Matrix kOpponentToXyz = inverse(kXyzToOpponent);

// CIELAB's white: sRGB's D65 white, the XYZ of linear (1, 1, 1), so that grey has a* = b* = 0.
constexpr std::array<double, 3> kWhite = {kRgbToXyz[0][0] + kRgbToXyz[0][1] + kRgbToXyz[0][2],
                                          kRgbToXyz[1][0] + kRgbToXyz[1][1] + kRgbToXyz[1][2],
                                          kRgbToXyz[2][0] + kRgbToXyz[2][1] + kRgbToXyz[2][2]};

// CIELAB's f(t) turns from a cube root to a straight line at t = (6/29)^3 (CIE 15:2004).
constexpr double kLabKnee = 6.0 / 29.0;

// One Gaussian w exp(-(x^2 + y^2) / s^2) of an opponent channel's kernel: weight w and spread s
// in degrees of visual angle.
struct LobeShape {
  int channel;
  double weight;
  double spreadDegrees;
};

// Zhang & Wandell (1996), table of filter parameters; each channel's weights are scaled to sum
// to 1 below, so that the channel's kernel sums to 1 and uniform areas keep their colour.
constexpr LobeShape kLobeShapes[] = {
    {0, 0.921, 0.0283}, {0, 0.105, 0.133}, {0, -0.108, 4.336},  // luminance
    {1, 0.531, 0.0392}, {1, 0.330, 0.494},                      // red-green
    {2, 0.488, 0.0536}, {2, 0.371, 0.386},                      // blue-yellow
};

// Taps reach this many standard deviations out: 99.7 % of a Gaussian's weight lies within.
constexpr double kRadiusInDeviations = 3.0;

// CIEDE2000's chroma pivot, 25^7 (CIE 142-2001).
constexpr double kTwentyFiveToTheSeventh = 6103515625.0;

constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;

double labCurve(double t) {
  return t > kLabKnee * kLabKnee * kLabKnee ? std::cbrt(t)
                                            : t / (3 * kLabKnee * kLabKnee) + 4.0 / 29.0;
}

CieLab labOfXyz(double x, double y, double z) {
  const double fx = labCurve(x / kWhite[0]), fy = labCurve(y / kWhite[1]),
               fz = labCurve(z / kWhite[2]);
  return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

CieLab labOfOpponent(double luminance, double redGreen, double blueYellow) {
  const Matrix& m = kOpponentToXyz;
  return labOfXyz(m[0][0] * luminance + m[0][1] * redGreen + m[0][2] * blueYellow,
                  m[1][0] * luminance + m[1][1] * redGreen + m[1][2] * blueYellow,
                  m[2][0] * luminance + m[2][1] * redGreen + m[2][2] * blueYellow);
}

bool wellFormed(const EyePicture& picture) {
  const size_t size = size_t(picture.width) * picture.height;
  return picture.red.size() == size && picture.green.size() == size &&
         picture.blue.size() == size && picture.counts.size() == size;
}

// The taps of a Gaussian exp(-x^2 / s^2) with spread s in pixels, summing to 1. Each tap is the
// Gaussian integrated over its pixel's width rather than sampled at its centre: a pixel is a
// square of light, and at the default distance the narrowest lobes are narrower than a pixel.
std::vector<float> gaussianTaps(double spreadPixels, int largestReach) {
  const double deviation = spreadPixels / std::numbers::sqrt2;
  const int radius =
      std::min(static_cast<int>(std::ceil(kRadiusInDeviations * deviation)), largestReach);
  std::vector<double> exact(2 * radius + 1);
  double total = 0;
  for (int k = -radius; k <= radius; ++k) {
    exact[k + radius] =
        0.5 * (std::erf((k + 0.5) / spreadPixels) - std::erf((k - 0.5) / spreadPixels));
    total += exact[k + radius];
  }
  std::vector<float> taps(exact.size());
  for (size_t i = 0; i < exact.size(); ++i) taps[i] = static_cast<float>(exact[i] / total);
  return taps;
}

// out[i] += scale * in[i] for i < count, four at a time so that the compiler can keep them in
// one vector register even without loop vectorisation.
void addScaled(float* out, const float* in, int count, float scale) {
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    const float a = in[i], b = in[i + 1], c = in[i + 2], d = in[i + 3];
    out[i] += scale * a;
    out[i + 1] += scale * b;
    out[i + 2] += scale * c;
    out[i + 3] += scale * d;
  }
  for (; i < count; ++i) out[i] += scale * in[i];
}

// `source` (width x height) blurred along rows by `taps` into `across`, then along columns, one
// row at a time: each finished row goes to `take(y, row)`. Taps that fall off the picture are
// left out, as pixels that do not count are.
template <typename Take>
void blurSeparable(const std::vector<float>& source, int width, int height,
                   const std::vector<float>& taps, std::vector<float>& across,
                   std::vector<float>& row, Take take) {
  const int radius = static_cast<int>(taps.size() / 2);
  const float* centre = taps.data() + radius;
  const int reachX = std::min(radius, width - 1), reachY = std::min(radius, height - 1);
  for (int y = 0; y < height; ++y) {
    const float* in = source.data() + size_t(y) * width;
    float* out = across.data() + size_t(y) * width;
    std::fill(out, out + width, 0.0f);
    for (int k = -reachX; k <= reachX; ++k) {
      const int first = std::max(0, -k);
      addScaled(out + first, in + first + k, width - std::abs(k), centre[k]);
    }
  }
  for (int y = 0; y < height; ++y) {
    std::fill(row.begin(), row.end(), 0.0f);
    const int last = std::min(reachY, height - 1 - y);
    for (int k = std::max(-reachY, -y); k <= last; ++k) {
      addScaled(row.data(), across.data() + size_t(y + k) * width, width, centre[k]);
    }
    take(y, row.data());
  }
}

// Lobes wider than this are approximated by boxes in the fast filtering.
constexpr int kFastFromRadius = 8;
constexpr int kBoxesPerGaussian = 3;

// The radii of three boxes whose cascade has the variance of a Gaussian of standard deviation
// `deviation` (W. M. Wells, "Efficient synthesis of Gaussian filters by cascaded uniform
// filters", 1986: the variance of a box of width w is (w^2 - 1) / 12).
std::vector<int> boxRadiiFor(double deviation) {
  const double ideal = std::sqrt(12 * deviation * deviation / kBoxesPerGaussian + 1);
  int lower = static_cast<int>(std::floor(ideal));
  if (lower % 2 == 0) --lower;
  const int upper = lower + 2;
  const double lowerCount = (12 * deviation * deviation - kBoxesPerGaussian * lower * lower -
                             4.0 * kBoxesPerGaussian * lower - 3.0 * kBoxesPerGaussian) /
                            (-4.0 * lower - 4);
  const int lowers = std::clamp(static_cast<int>(std::lround(lowerCount)), 0, kBoxesPerGaussian);
  std::vector<int> radii;
  for (int i = 0; i < kBoxesPerGaussian; ++i)
    radii.push_back(((i < lowers ? lower : upper) - 1) / 2);
  return radii;
}

// The sum over each position's box of `radius` along a line of `length` values `step` apart;
// positions off the line are left out.
void boxSumLine(const float* in, float* out, int length, int step, int radius) {
  double sum = 0;
  for (int k = 0; k <= std::min(radius, length - 1); ++k) sum += in[size_t(k) * step];
  for (int at = 0; at < length; ++at) {
    out[size_t(at) * step] = static_cast<float>(sum);
    const int enter = at + radius + 1, leave = at - radius;
    if (enter < length) sum += in[size_t(enter) * step];
    if (leave >= 0) sum -= in[size_t(leave) * step];
  }
}

// `source` blurred by the cascade of boxes along rows and then along columns; each finished row
// goes to `take(y, row)`.
template <typename Take>
void blurBoxes(const std::vector<float>& source, int width, int height,
               const std::vector<int>& radii, std::vector<float>& across, std::vector<float>& row,
               Take take) {
  std::vector<float> line(width);
  across = source;
  for (int y = 0; y < height; ++y) {
    float* values = across.data() + size_t(y) * width;
    for (int radius : radii) {
      boxSumLine(values, line.data(), width, 1, radius);
      std::copy(line.begin(), line.begin() + width, values);
    }
  }
  // Down the columns a whole row at a time: a running sum of rows, which keeps to the rows'
  // order in memory.
  std::vector<float> columns(across.size()), sum(width);
  for (int radius : radii) {
    std::fill(sum.begin(), sum.end(), 0.0f);
    for (int k = 0; k <= std::min(radius, height - 1); ++k) {
      addScaled(sum.data(), across.data() + size_t(k) * width, width, 1.0f);
    }
    for (int y = 0; y < height; ++y) {
      std::copy(sum.begin(), sum.end(), columns.begin() + size_t(y) * width);
      const int enter = y + radius + 1, leave = y - radius;
      if (enter < height) addScaled(sum.data(), across.data() + size_t(enter) * width, width, 1.0f);
      if (leave >= 0) addScaled(sum.data(), across.data() + size_t(leave) * width, width, -1.0f);
    }
    across.swap(columns);
  }
  for (int y = 0; y < height; ++y) {
    std::copy(across.begin() + size_t(y) * width, across.begin() + size_t(y + 1) * width,
              row.begin());
    take(y, row.data());
  }
}

// 1 / (the taps' total over the positions 0 .. length - 1) at each position.
std::vector<float> inverseTotalsAlong(const std::vector<float>& taps, int length) {
  const int radius = static_cast<int>(taps.size() / 2);
  std::vector<float> inverses(length);
  for (int at = 0; at < length; ++at) {
    double total = 0;
    for (int k = std::max(-radius, -at); k <= std::min(radius, length - 1 - at); ++k) {
      total += taps[k + radius];
    }
    inverses[at] = static_cast<float>(1.0 / total);
  }
  return inverses;
}

// C^7 / (C^7 + 25^7), the share of chroma in CIEDE2000's G and R_C.
double chromaWeight(double chroma) {
  const double squared = chroma * chroma, seventh = squared * squared * squared * chroma;
  return seventh / (seventh + kTwentyFiveToTheSeventh);
}

// Cosines and sines of the fixed angles in CIEDE2000's T, worked out once.
struct FixedAngles {
  double cos30 = std::cos(30 * kRadiansPerDegree), sin30 = std::sin(30 * kRadiansPerDegree);
  double cos6 = std::cos(6 * kRadiansPerDegree), sin6 = std::sin(6 * kRadiansPerDegree);
  double cos63 = std::cos(63 * kRadiansPerDegree), sin63 = std::sin(63 * kRadiansPerDegree);
};
const FixedAngles kAngles;

// One lobe's blur: by its taps, or by its boxes.
template <typename Take>
void blurWith(const std::vector<float>& taps, const std::vector<int>& boxRadii,
              const std::vector<float>& source, int width, int height, std::vector<float>& across,
              std::vector<float>& row, Take take) {
  if (boxRadii.empty()) {
    blurSeparable(source, width, height, taps, across, row, take);
  } else {
    blurBoxes(source, width, height, boxRadii, across, row, take);
  }
}

}  // namespace

CieLab toCieLab(double red, double green, double blue) {
  const Matrix& m = kRgbToXyz;
  return labOfXyz(m[0][0] * red + m[0][1] * green + m[0][2] * blue,
                  m[1][0] * red + m[1][1] * green + m[1][2] * blue,
                  m[2][0] * red + m[2][1] * green + m[2][2] * blue);
}

// As Sharma, Wu & Dalal (2005) write out CIE 142-2001, their equations (1) to (22). It runs
// once a pixel on every measure, so powers are products and the four cosines of T come from one
// cosine and sine by the multiple-angle identities.
double ciede2000(const CieLab& x, const CieLab& y) {
  const double meanChroma =
      (std::sqrt(x.a * x.a + x.b * x.b) + std::sqrt(y.a * y.a + y.b * y.b)) / 2;
  const double g = 0.5 * (1 - std::sqrt(chromaWeight(meanChroma)));
  const double a1 = (1 + g) * x.a, a2 = (1 + g) * y.a;
  const double c1 = std::sqrt(a1 * a1 + x.b * x.b), c2 = std::sqrt(a2 * a2 + y.b * y.b);
  // Hue angles in degrees, 0 to 360; atan2(0, 0) is 0 as the formula asks for grey.
  double h1 = std::atan2(x.b, a1) / kRadiansPerDegree, h2 = std::atan2(y.b, a2) / kRadiansPerDegree;
  if (h1 < 0) h1 += 360;
  if (h2 < 0) h2 += 360;
  const bool grey = c1 * c2 == 0;

  const double deltaL = y.l - x.l, deltaC = c2 - c1;
  double deltaH = 0;
  if (!grey) {
    deltaH = h2 - h1;
    if (deltaH > 180) {
      deltaH -= 360;
    } else if (deltaH < -180) {
      deltaH += 360;
    }
  }
  const double deltaBigH = 2 * std::sqrt(c1 * c2) * std::sin(deltaH / 2 * kRadiansPerDegree);

  const double meanL = (x.l + y.l) / 2, meanC = (c1 + c2) / 2;
  double meanH = h1 + h2;
  if (!grey) {
    if (std::abs(h1 - h2) <= 180) {
      meanH /= 2;
    } else {
      meanH = meanH < 360 ? (meanH + 360) / 2 : (meanH - 360) / 2;
    }
  }
  const double cos1 = std::cos(meanH * kRadiansPerDegree),
               sin1 = std::sin(meanH * kRadiansPerDegree);
  const double cos2 = 2 * cos1 * cos1 - 1, sin2 = 2 * sin1 * cos1;
  const double cos3 = cos1 * (2 * cos2 - 1), sin3 = sin1 * (2 * cos2 + 1);
  const double cos4 = 2 * cos2 * cos2 - 1, sin4 = 2 * sin2 * cos2;
  // cos(h - 30), cos(2h), cos(3h + 6) and cos(4h - 63), the terms of T.
  const double t = 1 - 0.17 * (cos1 * kAngles.cos30 + sin1 * kAngles.sin30) + 0.24 * cos2 +
                   0.32 * (cos3 * kAngles.cos6 - sin3 * kAngles.sin6) -
                   0.20 * (cos4 * kAngles.cos63 + sin4 * kAngles.sin63);
  const double fromPeak = (meanH - 275) / 25;
  const double deltaTheta = 30 * std::exp(-fromPeak * fromPeak);
  const double rotationC = 2 * std::sqrt(chromaWeight(meanC));
  const double fromMid = (meanL - 50) * (meanL - 50);
  const double scaleL = 1 + 0.015 * fromMid / std::sqrt(20 + fromMid);
  const double scaleC = 1 + 0.045 * meanC;
  const double scaleH = 1 + 0.015 * meanC * t;
  const double rotation = -std::sin(2 * deltaTheta * kRadiansPerDegree) * rotationC;
  const double l = deltaL / scaleL, c = deltaC / scaleC, h = deltaBigH / scaleH;
  return std::sqrt(l * l + c * c + h * h + rotation * c * h);
}

EyeReference::EyeReference(const EyePicture& original, double pixelsPerDegree,
                           EyeFiltering filtering) {
  if (!wellFormed(original) || !(pixelsPerDegree > 0) || !std::isfinite(pixelsPerDegree)) return;
  usable_ = true;
  fast_ = filtering == EyeFiltering::kFast;
  width_ = original.width;
  height_ = original.height;
  const size_t size = size_t(width_) * height_;
  counts_.resize(size);
  for (size_t i = 0; i < size; ++i) counts_[i] = original.counts[i] != 0 ? 1 : 0;
  counted_ = static_cast<size_t>(std::count(counts_.begin(), counts_.end(), 1));
  if (counted_ == 0) return;

  const int width = static_cast<int>(width_), height = static_cast<int>(height_);
  double channelTotals[3] = {0, 0, 0};
  for (const LobeShape& shape : kLobeShapes) channelTotals[shape.channel] += shape.weight;
  std::vector<float> mask(counts_.begin(), counts_.end()), across(size), row(width);
  for (const LobeShape& shape : kLobeShapes) {
    Lobe lobe;
    lobe.channel = shape.channel;
    lobe.weight = static_cast<float>(shape.weight / channelTotals[shape.channel]);
    lobe.taps = gaussianTaps(shape.spreadDegrees * pixelsPerDegree, std::max(width, height) - 1);
    if (filtering == EyeFiltering::kFast &&
        static_cast<int>(lobe.taps.size() / 2) > kFastFromRadius) {
      lobe.boxRadii = boxRadiiFor(shape.spreadDegrees * pixelsPerDegree / std::numbers::sqrt2);
      lobe.taps.clear();
    }
    // Each lobe is normalised on its own, not the channel's kernel as a whole: the luminance
    // kernel has a negative lobe, and its total over a ragged mask can come near 0.
    if (counted_ == size && lobe.boxRadii.empty()) {
      lobe.inverseAlongX = inverseTotalsAlong(lobe.taps, width);
      lobe.inverseAlongY = inverseTotalsAlong(lobe.taps, height);
    } else {
      lobe.inverseTotal.assign(size, 0.0f);
      blurWith(lobe.taps, lobe.boxRadii, mask, width, height, across, row,
               [&](int y, const float* total) {
                 for (int x = 0; x < width; ++x) {
                   const size_t at = size_t(y) * width + x;
                   if (counts_[at] != 0 && total[x] > 0) lobe.inverseTotal[at] = 1.0f / total[x];
                 }
               });
    }
    lobes_.push_back(std::move(lobe));
  }

  std::vector<float> source;
  blurOpponents(original, blurred_, source, across, row);
  labL_.resize(size);
  labA_.resize(size);
  labB_.resize(size);
  for (size_t i = 0; i < size; ++i) {
    const CieLab lab = labOfOpponent(blurred_[0][i], blurred_[1][i], blurred_[2][i]);
    labL_[i] = static_cast<float>(lab.l);
    labA_[i] = static_cast<float>(lab.a);
    labB_[i] = static_cast<float>(lab.b);
  }
}

void EyeReference::blurOpponents(const EyePicture& picture,
                                 std::array<std::vector<float>, 3>& blurred,
                                 std::vector<float>& source, std::vector<float>& across,
                                 std::vector<float>& row) const {
  const int width = static_cast<int>(width_), height = static_cast<int>(height_);
  const size_t size = size_t(width_) * height_;
  source.resize(size);
  across.resize(size);
  row.resize(width);
  for (int channel = 0; channel < 3; ++channel) {
    const float toRed = static_cast<float>(kRgbToOpponent[channel][0]),
                toGreen = static_cast<float>(kRgbToOpponent[channel][1]),
                toBlue = static_cast<float>(kRgbToOpponent[channel][2]);
    for (size_t i = 0; i < size; ++i) {
      source[i] = counts_[i] != 0 ? toRed * picture.red[i] + toGreen * picture.green[i] +
                                        toBlue * picture.blue[i]
                                  : 0.0f;
    }
    blurred[channel].assign(size, 0.0f);
    float* into = blurred[channel].data();
    for (const Lobe& lobe : lobes_) {
      if (lobe.channel != channel) continue;
      blurWith(lobe.taps, lobe.boxRadii, source, width, height, across, row,
               [&](int y, const float* sum) {
                 float* out = into + size_t(y) * width;
                 if (!lobe.inverseTotal.empty()) {
                   const float* inverse = lobe.inverseTotal.data() + size_t(y) * width;
                   for (int x = 0; x < width; ++x) out[x] += lobe.weight * sum[x] * inverse[x];
                 } else {
                   const float alongY = lobe.weight * lobe.inverseAlongY[y];
                   const float* alongX = lobe.inverseAlongX.data();
                   for (int x = 0; x < width; ++x) out[x] += alongY * alongX[x] * sum[x];
                 }
               });
    }
  }
}

double EyeReference::distanceTo(const EyePicture& other) const {
  if (!usable_ || other.width != width_ || other.height != height_ || !wellFormed(other)) {
    return std::numeric_limits<double>::infinity();
  }
  if (counted_ == 0) return 0;
  std::array<std::vector<float>, 3> blurred;
  std::vector<float> source, across, row;
  blurOpponents(other, blurred, source, across, row);
  double sum = 0;
  size_t measured = 0;
  const size_t width = width_;
  for (size_t i = 0; i < counts_.size(); ++i) {
    if (counts_[i] == 0) continue;
    // The fast filtering measures one pixel of each 2 x 2 block: the blurred pictures change
    // little from one pixel to the next.
    if (fast_ && ((i % width) % 2 != 0 || (i / width) % 2 != 0)) continue;
    ++measured;
    // A pixel seen exactly as in the original adds exactly 0, however the compiler rounds the
    // conversion to CIELAB; it also spares the conversion where a picture is unchanged.
    if (blurred[0][i] == blurred_[0][i] && blurred[1][i] == blurred_[1][i] &&
        blurred[2][i] == blurred_[2][i]) {
      continue;
    }
    sum += ciede2000({labL_[i], labA_[i], labB_[i]},
                     labOfOpponent(blurred[0][i], blurred[1][i], blurred[2][i]));
  }
  if (fast_) return measured > 0 ? sum / static_cast<double>(measured) : 0;
  return sum / static_cast<double>(counted_);
}

}  // namespace quillpix
