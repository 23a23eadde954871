// The weights of a separable filter along one axis, computed once for every output pixel.
#ifndef QUILLPIX_PREPARE_FILTER_WEIGHTS_H_
#define QUILLPIX_PREPARE_FILTER_WEIGHTS_H_

#include <cstdint>
#include <vector>

#include "prepare/size_plan.h"

namespace quillpix {

// Output pixel i takes input pixels first[i] to first[i] + count[i] - 1 with the weights
// weights[i * stride] onwards, which sum to 1. Neither first[i] nor first[i] + count[i]
// decreases as i grows.
struct AxisWeights {
  std::vector<uint32_t> first;
  std::vector<uint32_t> count;
  std::vector<float> weights;
  uint32_t stride = 0;  // the most input pixels any output pixel takes
};

// One axis of a resampling: `outputs` pixels show [start, start + length) of the input, whose
// pixels `low` to `high` - 1 may contribute (the crop). Output pixel i's centre lies at
// start + (i + 0.5) * length / outputs.
struct AxisSpan {
  double start = 0, length = 0;
  uint32_t outputs = 0;
  uint32_t low = 0, high = 0;
};

// The Lanczos-3 kernel: sinc(t) sinc(t / 3) for |t| < 3, else 0; exactly 1 at 0 and 0 at the
// other whole numbers, so that a copy at scale 1 stays a copy.
double lanczos3(double t);

// Lanczos-3 weights, the kernel widened by the scale when shrinking so that every input pixel
// counts; input pixels beyond the crop are left out and the rest renormalised.
AxisWeights lanczosWeights(const AxisSpan& span);

// Area weights: each output pixel's footprint, [start + i * length / outputs, start + (i + 1) *
// length / outputs), weighs each input pixel by how much of it it covers.
AxisWeights boxWeights(const AxisSpan& span);

// The input pixel under each output pixel's centre (the right or lower one when the centre
// falls on a boundary), kept inside the crop.
std::vector<uint32_t> nearestSources(const AxisSpan& span);

}  // namespace quillpix

#endif  // QUILLPIX_PREPARE_FILTER_WEIGHTS_H_
