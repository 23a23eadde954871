#include "prepare/filter_weights.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quillpix {
namespace {

constexpr double kLanczosLobes = 3;

// Output pixel i's centre, computed so that whole-number results come out exact.
double centreOf(const AxisSpan& span, uint32_t i) {
  return span.start + (2.0 * i + 1) * span.length / (2.0 * span.outputs);
}

// Appends one output pixel's weights for input pixels first, first + 1, ..., scaled to sum to
// 1. The sum is positive: the window lies inside the crop, so the pixel under each centre is
// always there, with the largest weight. Zero weights at either end stay, so that neither first
// nor the end steps back from one output pixel to the next (the passes rely on it); adding them
// changes no sum.
void appendWeights(AxisWeights& axis, int64_t first, const std::vector<double>& weights) {
  double sum = 0;
  for (double w : weights) sum += w;
  axis.first.push_back(static_cast<uint32_t>(first));
  axis.count.push_back(static_cast<uint32_t>(weights.size()));
  for (double w : weights) axis.weights.push_back(static_cast<float>(w / sum));
}

// Spreads the weights out to `stride` a pixel, the unused ones 0.
void padToStride(AxisWeights& axis) {
  axis.stride = 1;
  for (uint32_t count : axis.count) axis.stride = std::max(axis.stride, count);
  std::vector<float> padded(axis.count.size() * size_t{axis.stride}, 0.0f);
  size_t next = 0;
  for (size_t i = 0; i < axis.count.size(); ++i) {
    std::copy_n(axis.weights.begin() + static_cast<ptrdiff_t>(next), axis.count[i],
                padded.begin() + static_cast<ptrdiff_t>(i * axis.stride));
    next += axis.count[i];
  }
  axis.weights = std::move(padded);
}

}  // namespace

double lanczos3(double t) {
  t = std::fabs(t);
  if (t >= kLanczosLobes) return 0;
  if (t == std::floor(t)) return t == 0 ? 1 : 0;
  const double x = std::numbers::pi * t;
  return kLanczosLobes * std::sin(x) * std::sin(x / kLanczosLobes) / (x * x);
}

AxisWeights lanczosWeights(const AxisSpan& span) {
  AxisWeights axis;
  const double blur = std::max(1.0, span.length / span.outputs);
  const double support = kLanczosLobes * blur;
  std::vector<double> weights;
  for (uint32_t i = 0; i < span.outputs; ++i) {
    const double centre = centreOf(span, i);
    // Input pixel j's centre is j + 0.5; those strictly within the support count.
    const int64_t first =
        std::max<int64_t>(span.low, static_cast<int64_t>(std::floor(centre - support - 0.5)) + 1);
    const int64_t last = std::min<int64_t>(
        span.high - 1, static_cast<int64_t>(std::ceil(centre + support - 0.5)) - 1);
    weights.clear();
    for (int64_t j = first; j <= last; ++j) weights.push_back(lanczos3((j + 0.5 - centre) / blur));
    appendWeights(axis, first, weights);
  }
  padToStride(axis);
  return axis;
}

AxisWeights boxWeights(const AxisSpan& span) {
  AxisWeights axis;
  std::vector<double> weights;
  for (uint32_t i = 0; i < span.outputs; ++i) {
    const double left = span.start + double(i) * span.length / span.outputs;
    const double right = span.start + double(i + 1) * span.length / span.outputs;
    const int64_t first = std::max<int64_t>(span.low, static_cast<int64_t>(std::floor(left)));
    const int64_t last =
        std::min<int64_t>(span.high - 1, static_cast<int64_t>(std::ceil(right)) - 1);
    weights.clear();
    for (int64_t j = first; j <= last; ++j) {
      weights.push_back(std::max(0.0, std::min(j + 1.0, right) - std::max(double(j), left)));
    }
    appendWeights(axis, first, weights);
  }
  padToStride(axis);
  return axis;
}

std::vector<uint32_t> nearestSources(const AxisSpan& span) {
  std::vector<uint32_t> sources(span.outputs);
  for (uint32_t i = 0; i < span.outputs; ++i) {
    const int64_t source = static_cast<int64_t>(std::floor(centreOf(span, i)));
    sources[i] = static_cast<uint32_t>(std::clamp<int64_t>(source, span.low, span.high - 1));
  }
  return sources;
}

}  // namespace quillpix
