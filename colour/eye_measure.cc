#include "colour/eye_measure.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numbers>

#include "colour/ciede2000.h"

namespace quillpix {
namespace {

using Matrix = ColourMatrix;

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

constexpr Matrix kRgbToOpponent = multiply(kXyzToOpponent, kSrgbToXyz);
constexpr Matrix kOpponentToXyz = inverse(kXyzToOpponent);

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

CieLab labOfOpponent(double luminance, double redGreen, double blueYellow) {
  return cieLabThrough(kOpponentToXyz, luminance, redGreen, blueYellow);
}

bool wellFormed(const LinearPicture& picture) {
  const size_t size = size_t(picture.width) * picture.height;
  return picture.colours.size() == size && picture.counts.size() == size;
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

EyeReference::EyeReference(const LinearPicture& original, double pixelsPerDegree,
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

void EyeReference::blurOpponents(const LinearPicture& picture,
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
      const LinearRgb& colour = picture.colours[i];
      source[i] = counts_[i] != 0
                      ? toRed * colour.red + toGreen * colour.green + toBlue * colour.blue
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

double EyeReference::distanceTo(const LinearPicture& other) const {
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
