// The noise measure, step by step:
//  1. Both pictures go to CIELAB (D65) pixel by pixel, and the converted one's difference from
//     the original is taken per channel (L*, a*, b*); pixels that do not count, and the margin
//     around the picture, take the difference around them (fillUncounted, a mirror image), so
//     that a colour shifted evenly up to an edge is no noise.
//  2. The difference is filtered in the frequency domain by the eye's contrast sensitivity at
//     the viewing distance (Mannos & Sakrison, "The effects of a visual fidelity criterion on
//     the encoding of images", 1974: 2.6 (0.0192 + 0.114 f) exp(-(0.114 f)^1.1), f in cycles a
//     degree, scaled to a peak of 1) times what a Gaussian of sigma 1 pixel leaves out: the
//     band the blurred judge cannot see. Working on the CIELAB difference's spectrum is what
//     Keelan et al. do for camera noise ("Development of a perceptually calibrated objective
//     metric of noise", 2011).
//  3. Each pixel's noise energy is hL^2 + kChromaWeight (ha^2 + hb^2): at 12 to 24 pixels a
//     degree a pixel's lightness is resolved and its chroma is not (Keelan et al. found
//     lightness variance weighs 100 against 5 for a*).
//  4. The figure is the root of the mean energy over the counted pixels, in L* units (about
//     one is at the threshold of seeing it on a flat area); the worst region's is the root of
//     worstRegionMean of the energy.
// A flat area dithered between two entries costs by their lightness step; an isolated dot costs
// by its own; a smooth gradient rendered smoothly, or a band whose colour is a little off,
// costs nearly nothing here (the blurred judge and the worst region see those).
#include "bench/picture_measures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <numbers>

#include "colour/blurred_measure.h"

namespace quillpix {
namespace {

using Complex = std::complex<double>;
// The CIELAB difference, a plane per channel (L*, a*, b*).
using Difference = std::array<std::vector<double>, 3>;

// The blurred judge's Gaussian (colour/blurred_measure.cc).
constexpr double kJudgeSigma = 1.0;

// Chroma's share of the noise energy against lightness's 1 (Keelan et al. 2011: 5 to 100).
constexpr double kChromaWeight = 0.05;

// Room around the picture in the frequency domain, half on each side, so that the filter's
// reach does not wrap from one edge to the other.
constexpr uint32_t kMargin = 32;
constexpr int kOffset = kMargin / 2;

// Pixels that do not count take the mean of the counted ones' differences around them
// (Gaussian, sigma kFillSigma), or 0 far from any: otherwise the step from a counted
// pixel's difference to 0 would read as noise along every transparent edge.
constexpr double kFillSigma = 2.0;

uint32_t powerOfTwoFrom(uint32_t n) {
  uint32_t size = 1;
  while (size < n) size <<= 1;
  return size;
}

// In-place radix-2 FFT of `count` values `step` apart; `inverse` without the 1/n.
void transform(Complex* values, size_t count, size_t step, bool inverse) {
  for (size_t i = 1, j = 0; i < count; ++i) {
    size_t bit = count >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(values[i * step], values[j * step]);
  }
  for (size_t length = 2; length <= count; length <<= 1) {
    const double angle = (inverse ? 2 : -2) * std::numbers::pi / double(length);
    const Complex turn(std::cos(angle), std::sin(angle));
    for (size_t start = 0; start < count; start += length) {
      Complex w(1, 0);
      for (size_t k = 0; k < length / 2; ++k) {
        Complex& a = values[(start + k) * step];
        Complex& b = values[(start + k + length / 2) * step];
        const Complex t = b * w;
        b = a - t;
        a += t;
        w *= turn;
      }
    }
  }
}

void transform2d(std::vector<Complex>& plane, uint32_t width, uint32_t height, bool inverse) {
  for (uint32_t y = 0; y < height; ++y)
    transform(plane.data() + size_t(y) * width, width, 1, inverse);
  for (uint32_t x = 0; x < width; ++x) transform(plane.data() + x, height, width, inverse);
}

double mannosSakrison(double cyclesPerDegree) {
  const double f = 0.114 * cyclesPerDegree;
  return 2.6 * (0.0192 + f) * std::exp(-std::pow(f, 1.1));
}

// The filter of step 2 at a frequency of `cyclesPerPixel`.
double noiseFilter(double cyclesPerPixel, double pixelsPerDegree) {
  static const double kPeak = [] {
    double peak = 0;
    for (double f = 0; f < 60; f += 0.01) peak = std::max(peak, mannosSakrison(f));
    return peak;
  }();
  const double sigma = kJudgeSigma * cyclesPerPixel;
  const double unblurred = 1 - std::exp(-2 * std::numbers::pi * std::numbers::pi * sigma * sigma);
  return mannosSakrison(cyclesPerPixel * pixelsPerDegree) / kPeak * unblurred;
}

// The index of a mirror image of a line of `length` values at `at`, which may lie beyond it on
// either side.
size_t mirrored(int at, uint32_t length) {
  const int period = 2 * int(length);
  int folded = at % period;
  if (folded < 0) folded += period;
  return size_t(folded < int(length) ? folded : period - 1 - folded);
}

// `plane` blurred by `taps` (2 * radius + 1 of them) along rows, then along columns, each
// pixel summing only the taps that fall inside the picture.
std::vector<double> blurInside(const std::vector<double>& plane, const std::vector<double>& taps,
                               uint32_t width, uint32_t height) {
  const int radius = int(taps.size() / 2);
  std::vector<double> across(plane.size(), 0.0), out(plane.size(), 0.0);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      double sum = 0;
      for (int k = -radius; k <= radius; ++k) {
        const int sx = int(x) + k;
        if (sx >= 0 && sx < int(width)) sum += taps[k + radius] * plane[size_t(y) * width + sx];
      }
      across[size_t(y) * width + x] = sum;
    }
  }
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      double sum = 0;
      for (int k = -radius; k <= radius; ++k) {
        const int sy = int(y) + k;
        if (sy >= 0 && sy < int(height)) sum += taps[k + radius] * across[size_t(sy) * width + x];
      }
      out[size_t(y) * width + x] = sum;
    }
  }
  return out;
}

void fillUncounted(Difference& difference, const std::vector<uint8_t>& counts, uint32_t width,
                   uint32_t height) {
  if (std::all_of(counts.begin(), counts.end(), [](uint8_t c) { return c != 0; })) return;
  const int radius = int(std::ceil(3 * kFillSigma));
  std::vector<double> taps(2 * radius + 1);
  for (int k = -radius; k <= radius; ++k)
    taps[k + radius] = std::exp(-k * k / (2 * kFillSigma * kFillSigma));
  // Weighted sums of the counted pixels' differences, and of their counts.
  const std::vector<double> weights =
      blurInside(std::vector<double>(counts.begin(), counts.end()), taps, width, height);
  for (std::vector<double>& channel : difference) {
    const std::vector<double> sums = blurInside(channel, taps, width, height);  // uncounted: 0
    for (size_t at = 0; at < channel.size(); ++at) {
      if (counts[at] == 0 && weights[at] > 1e-9) channel[at] = sums[at] / weights[at];
    }
  }
}

// Step 1: the difference, uncounted pixels filled from around them.
Difference cieLabDifference(const LinearPicture& original,
                            const std::vector<LinearRgb>& converted) {
  Difference difference;
  for (std::vector<double>& channel : difference) {
    channel.assign(size_t(original.width) * original.height, 0.0);
  }
  for (size_t at = 0; at < difference[0].size(); ++at) {
    if (original.counts[at] == 0) continue;
    const LinearRgb& o = original.colours[at];
    const LinearRgb& c = converted[at];
    const CieLab from = toCieLab(o.red, o.green, o.blue), to = toCieLab(c.red, c.green, c.blue);
    difference[0][at] = to.l - from.l;
    difference[1][at] = to.a - from.a;
    difference[2][at] = to.b - from.b;
  }
  fillUncounted(difference, original.counts, original.width, original.height);
  return difference;
}

// The difference filtered as step 2 says, on planes of `paddedWidth` x `paddedHeight` with the
// picture kOffset in from their edges: lightness and a* as one complex plane (real and
// imaginary), b* as another. The filter is real and even, so each part stays its own.
struct FilteredDifference {
  uint32_t paddedWidth = 0, paddedHeight = 0;
  std::vector<Complex> lightnessAndA, blueYellow;
};

FilteredDifference filtered(const Difference& difference, uint32_t width, uint32_t height,
                            double pixelsPerDegree) {
  FilteredDifference planes;
  const uint32_t paddedWidth = planes.paddedWidth = powerOfTwoFrom(width + kMargin);
  const uint32_t paddedHeight = planes.paddedHeight = powerOfTwoFrom(height + kMargin);
  planes.lightnessAndA.resize(size_t(paddedWidth) * paddedHeight);
  planes.blueYellow.resize(planes.lightnessAndA.size());
  // The picture mirrored into the margins.
  for (uint32_t v = 0; v < paddedHeight; ++v) {
    const size_t y = mirrored(int(v) - kOffset, height);
    for (uint32_t u = 0; u < paddedWidth; ++u) {
      const size_t at = y * width + mirrored(int(u) - kOffset, width);
      planes.lightnessAndA[size_t(v) * paddedWidth + u] =
          Complex(difference[0][at], difference[1][at]);
      planes.blueYellow[size_t(v) * paddedWidth + u] = Complex(difference[2][at], 0);
    }
  }
  transform2d(planes.lightnessAndA, paddedWidth, paddedHeight, false);
  transform2d(planes.blueYellow, paddedWidth, paddedHeight, false);
  const double scale = 1.0 / (double(paddedWidth) * paddedHeight);
  for (uint32_t v = 0; v < paddedHeight; ++v) {
    const double fy = double(std::min(v, paddedHeight - v)) / paddedHeight;
    for (uint32_t u = 0; u < paddedWidth; ++u) {
      const double fx = double(std::min(u, paddedWidth - u)) / paddedWidth;
      const double gain = noiseFilter(std::hypot(fx, fy), pixelsPerDegree) * scale;
      planes.lightnessAndA[size_t(v) * paddedWidth + u] *= gain;
      planes.blueYellow[size_t(v) * paddedWidth + u] *= gain;
    }
  }
  transform2d(planes.lightnessAndA, paddedWidth, paddedHeight, true);
  transform2d(planes.blueYellow, paddedWidth, paddedHeight, true);
  return planes;
}

}  // namespace

NoiseFigures measureNoise(const LinearPicture& original, const std::vector<LinearRgb>& converted,
                          double pixelsPerDegree) {
  const uint32_t width = original.width, height = original.height;
  const FilteredDifference planes =
      filtered(cieLabDifference(original, converted), width, height, pixelsPerDegree);
  // Step 3, each counted pixel's energy.
  std::vector<double> energy(size_t(width) * height, 0.0);
  double sum = 0;
  size_t counted = 0;
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const size_t at = size_t(y) * width + x;
      if (original.counts[at] == 0) continue;
      const size_t padded = size_t(y + kOffset) * planes.paddedWidth + x + kOffset;
      const double l = planes.lightnessAndA[padded].real(), a = planes.lightnessAndA[padded].imag(),
                   b = planes.blueYellow[padded].real();
      energy[at] = l * l + kChromaWeight * (a * a + b * b);
      sum += energy[at];
      ++counted;
    }
  }
  NoiseFigures figures;
  if (counted == 0) return figures;
  figures.mean = std::sqrt(sum / double(counted));
  figures.worst = std::sqrt(worstRegionMean(energy, original.counts, width, height));
  return figures;
}

double worstRegionMean(const std::vector<double>& values, const std::vector<uint8_t>& counts,
                       uint32_t width, uint32_t height) {
  if (width == 0 || height == 0) return 0;
  // Sums over every rectangle from the top left corner, of the values and of the counts.
  const size_t stride = size_t(width) + 1;
  std::vector<double> sums(stride * (height + 1), 0.0), counted(sums.size(), 0.0);
  for (uint32_t y = 0; y < height; ++y) {
    double rowSum = 0, rowCount = 0;
    for (uint32_t x = 0; x < width; ++x) {
      const size_t at = size_t(y) * width + x;
      if (counts[at] != 0) rowSum += values[at], rowCount += 1;
      sums[(y + 1) * stride + x + 1] = sums[y * stride + x + 1] + rowSum;
      counted[(y + 1) * stride + x + 1] = counted[y * stride + x + 1] + rowCount;
    }
  }
  auto starts = [](uint32_t length, uint32_t side) {
    std::vector<uint32_t> positions;
    for (uint32_t at = 0; at + side < length; at += kRegionStride) positions.push_back(at);
    positions.push_back(length - side);
    return positions;
  };
  const uint32_t across = std::min(kRegionSide, width), down = std::min(kRegionSide, height);
  double worst = 0, worstThin = 0;
  bool anyFull = false;
  for (uint32_t top : starts(height, down)) {
    for (uint32_t left : starts(width, across)) {
      auto box = [&](const std::vector<double>& table) {
        return table[(top + down) * stride + left + across] - table[top * stride + left + across] -
               table[(top + down) * stride + left] + table[top * stride + left];
      };
      const double count = box(counted);
      if (count == 0) continue;
      const double mean = box(sums) / count;
      if (2 * count >= double(across) * down) {
        worst = std::max(worst, mean);
        anyFull = true;
      } else {
        worstThin = std::max(worstThin, mean);
      }
    }
  }
  return anyFull ? worst : worstThin;
}

std::vector<double> blurredDistances(const LinearPicture& original,
                                     const std::vector<LinearRgb>& converted) {
  LinearPicture other = original;
  other.colours = converted;
  const std::vector<LinearRgb> blurredOriginal = blurPicture(original);
  const std::vector<LinearRgb> blurredConverted = blurPicture(other);
  std::vector<double> distances(converted.size(), 0.0);
  for (size_t i = 0; i < distances.size(); ++i) {
    if (original.counts[i] == 0) continue;
    distances[i] = 100.0 * std::sqrt(squaredDistance(toOkLab(blurredOriginal[i]),
                                                     toOkLab(blurredConverted[i])));
  }
  return distances;
}

}  // namespace quillpix
