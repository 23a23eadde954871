#include "prepare/resample.h"

#include <algorithm>
#include <array>
#include <thread>
#include <vector>

#include "base/parallel.h"
#include "colour/colour_space.h"
#include "prepare/filter_weights.h"
#include "prepare/placement.h"
#include "prepare/srgb_bytes.h"

namespace quillpix {
namespace {

// Working pixels are premultiplied linear red, green and blue, then alpha.
constexpr size_t kChannels = 4;

// More bands than threads only repeat the rows their edges share.
constexpr uint32_t kMaxBands = 4;
constexpr uint32_t kMinBandRows = 16;

// What every band of output rows shares. The passes run down the columns and across the rows;
// whichever scales by the larger factor runs first, the order common resizers use, so that
// cutting the ringing between the passes (clampBetweenPasses) agrees with theirs.
struct Resampling {
  const RgbaPicture* input = nullptr;
  RgbaPicture* output = nullptr;
  PixelRect placement;
  AxisWeights columns, rows;
  uint32_t columnBegin = 0, columnEnd = 0;  // the input columns any output pixel takes
  bool acrossFirst = true;
  size_t rowValues = 0;  // floats of a row between the input and the pass down
};

uint32_t rowsEnd(const AxisWeights& axis, uint32_t y) {
  return axis.first[y] + axis.count[y];
}

// Input row `y`'s columns columnBegin to columnEnd - 1 in premultiplied linear light.
void linearise(const Resampling& job, uint32_t y, float* out) {
  const std::array<float, 256>& table = srgbToLinearTable();
  const uint8_t* pixel = job.input->row(y) + size_t{job.columnBegin} * 4;
  for (uint32_t x = job.columnBegin; x < job.columnEnd; ++x, pixel += 4, out += kChannels) {
    const float alpha = pixel[3] * (1.0f / 255.0f);
    out[0] = table[pixel[0]] * alpha;
    out[1] = table[pixel[1]] * alpha;
    out[2] = table[pixel[2]] * alpha;
    out[3] = alpha;
  }
}

// No light is negative and no pixel more than opaque: the first pass's ringing is cut before
// the second pass carries it on, into dark colours above all, where sRGB magnifies it. The
// colour keeps its ratio to alpha.
void clampBetweenPasses(float* pixels, size_t count) {
  for (size_t i = 0; i < count; ++i, pixels += kChannels) {
    const float alpha = std::clamp(pixels[3], 0.0f, 1.0f);
    const float scale = pixels[3] > 0 ? alpha / pixels[3] : 0.0f;
    for (size_t c = 0; c < 3; ++c) pixels[c] = std::clamp(pixels[c] * scale, 0.0f, alpha);
    pixels[3] = alpha;
  }
}

// A row of linear pixels from column columnBegin on, filtered across into the placement's width.
void filterAcross(const Resampling& job, const float* linear, float* out) {
  const AxisWeights& axis = job.columns;
  for (uint32_t x = 0; x < job.placement.width; ++x, out += kChannels) {
    const float* weight = axis.weights.data() + size_t{x} * axis.stride;
    const float* pixel = linear + size_t{axis.first[x] - job.columnBegin} * kChannels;
    float sum[kChannels] = {0, 0, 0, 0};
    for (uint32_t k = 0; k < axis.count[x]; ++k, pixel += kChannels) {
      for (size_t c = 0; c < kChannels; ++c) sum[c] += weight[k] * pixel[c];
    }
    std::copy_n(sum, kChannels, out);
  }
}

// Adds `weight` times a row into `sums`.
void addRow(float weight, const float* row, float* sums, size_t values) {
  for (size_t i = 0; i < values; ++i) sums[i] += weight * row[i];
}

// Output row `y` of the placement from its sums: 8-bit sRGB, straight alpha.
void store(const Resampling& job, uint32_t y, const float* sums) {
  uint8_t* out = job.output->row(job.placement.y + y) + size_t{job.placement.x} * 4;
  for (uint32_t x = 0; x < job.placement.width; ++x, out += 4, sums += kChannels) {
    const float alpha = std::min(sums[3], 1.0f);
    if (!(alpha * 255.0f >= 0.5f)) {
      std::fill_n(out, 4, uint8_t{0});  // transparent: no colour to keep
      continue;
    }
    // Ringing moves colour and alpha together, so their ratio is the colour.
    const float inverse = 1.0f / sums[3];
    for (size_t c = 0; c < 3; ++c) {
      out[c] = linearToSrgbByte(sums[c] * inverse);
    }
    out[3] = static_cast<uint8_t>(alpha * 255.0f + 0.5f);
  }
}

// One band's buffers besides its rows in flight.
struct Scratch {
  std::vector<float> linear;  // an input row's columns in linear light
  std::vector<float> across;  // a row filtered across
};

Scratch scratchFor(const Resampling& job) {
  return {std::vector<float>(size_t{job.columnEnd - job.columnBegin} * kChannels),
          std::vector<float>(size_t{job.placement.width} * kChannels)};
}

// Input row `y` as the pass down takes it: filtered across first, or only in linear light.
void takeRow(const Resampling& job, uint32_t y, Scratch& scratch, float* out) {
  if (!job.acrossFirst) return linearise(job, y, out);
  linearise(job, y, scratch.linear.data());
  filterAcross(job, scratch.linear.data(), out);
  clampBetweenPasses(out, job.placement.width);
}

// Output row `y` from the sums of the pass down (changed in place).
void finishRow(const Resampling& job, uint32_t y, Scratch& scratch, float* sums) {
  if (job.acrossFirst) return store(job, y, sums);
  clampBetweenPasses(sums, job.columnEnd - job.columnBegin);
  filterAcross(job, sums, scratch.across.data());
  store(job, y, scratch.across.data());
}

// Output rows yBegin to yEnd - 1, each gathering its input rows from a ring that holds the
// rows one output row takes: the way when each input row feeds many output rows (enlarging).
void pullBand(const Resampling& job, uint32_t yBegin, uint32_t yEnd) {
  const AxisWeights& axis = job.rows;
  const size_t values = job.rowValues;
  Scratch scratch = scratchFor(job);
  std::vector<float> ring(axis.stride * values), sums(values);
  uint32_t next = axis.first[yBegin];  // the first input row not yet taken
  for (uint32_t y = yBegin; y < yEnd; ++y) {
    const uint32_t first = axis.first[y], end = rowsEnd(axis, y);
    for (uint32_t r = std::max(next, first); r < end; ++r) {
      takeRow(job, r, scratch, ring.data() + (r % axis.stride) * values);
    }
    next = std::max(next, end);
    std::fill(sums.begin(), sums.end(), 0.0f);
    for (uint32_t k = 0; k < axis.count[y]; ++k) {
      addRow(axis.weights[size_t{y} * axis.stride + k],
             ring.data() + ((first + k) % axis.stride) * values, sums.data(), values);
    }
    finishRow(job, y, scratch, sums.data());
  }
}

// The most output rows one input row feeds.
uint32_t rowsFedByOneRow(const AxisWeights& axis) {
  uint32_t most = 0;
  size_t done = 0;  // output rows whose input rows all lie before the current one
  for (size_t y = 0; y < axis.first.size(); ++y) {
    while (rowsEnd(axis, static_cast<uint32_t>(done)) <= axis.first[y]) ++done;
    most = std::max(most, static_cast<uint32_t>(y + 1 - done));
  }
  return most;
}

// Output rows yBegin to yEnd - 1, each input row taken once and added into every output row it
// feeds, `open` at most at a time: the way when each output row takes many input rows
// (shrinking). The sums add the same terms in the same order as pullBand.
void pushBand(const Resampling& job, uint32_t yBegin, uint32_t yEnd, uint32_t open) {
  const AxisWeights& axis = job.rows;
  const size_t values = job.rowValues;
  Scratch scratch = scratchFor(job);
  std::vector<float> taken(values), sums(open * values);
  uint32_t done = yBegin, started = yBegin;
  for (uint32_t r = axis.first[yBegin]; done < yEnd; ++r) {
    takeRow(job, r, scratch, taken.data());
    for (; started < yEnd && axis.first[started] <= r; ++started) {
      std::fill_n(sums.begin() + static_cast<ptrdiff_t>((started % open) * values), values, 0.0f);
    }
    for (uint32_t y = done; y < started; ++y) {
      addRow(axis.weights[size_t{y} * axis.stride + (r - axis.first[y])], taken.data(),
             sums.data() + (y % open) * values, values);
    }
    for (; done < started && rowsEnd(axis, done) == r + 1; ++done) {
      finishRow(job, done, scratch, sums.data() + (done % open) * values);
    }
  }
}

void resample(const Resampling& job, uint32_t bands) {
  const uint32_t height = job.placement.height;
  bands = std::clamp(bands, 1u, height);
  const uint32_t open = rowsFedByOneRow(job.rows);
  forEachInParallel(bands, [&](size_t band) {
    const uint32_t begin = static_cast<uint32_t>(band * height / bands);
    const uint32_t end = static_cast<uint32_t>((band + 1) * height / bands);
    if (open < job.rows.stride) {
      pushBand(job, begin, end, open);
    } else {
      pullBand(job, begin, end);
    }
  });
}

}  // namespace

std::optional<RgbaPicture> sizePicture(const RgbaPicture& input, const SizePlan& plan,
                                       Filter filter, Rgb8 border) {
  const uint32_t threads = std::max(1u, std::thread::hardware_concurrency());
  const uint32_t bands =
      std::clamp(plan.placement.height / kMinBandRows, 1u, std::min(threads, kMaxBands));
  return sizePictureInBands(input, plan, filter, border, bands);
}

std::optional<RgbaPicture> sizePictureInBands(const RgbaPicture& input, const SizePlan& plan,
                                              Filter filter, Rgb8 border, uint32_t bands) {
  std::optional<RgbaPicture> output = RgbaPicture::allocate(plan.output.width, plan.output.height);
  if (!output) return std::nullopt;
  const PixelRows rows{output->row(0), size_t{plan.output.width} * 4, 4};
  const uint8_t borderPixel[4] = {border.red, border.green, border.blue, 255};
  fillOutsidePlacement(rows, plan, borderPixel);
  if (filter == Filter::kNearest || plan.copiesPixels()) {
    placeNearest(input.row(0), size_t{input.width()} * 4, rows, plan);
    return output;
  }
  const SourceWindow& window = plan.window;
  const PixelRect& crop = plan.crop;
  const PixelRect& placement = plan.placement;
  const AxisSpan across{window.x, window.width, placement.width, crop.x, crop.x + crop.width};
  const AxisSpan down{window.y, window.height, placement.height, crop.y, crop.y + crop.height};
  Resampling job;
  job.input = &input;
  job.output = &*output;
  job.placement = placement;
  job.columns = filter == Filter::kBox ? boxWeights(across) : lanczosWeights(across);
  job.rows = filter == Filter::kBox ? boxWeights(down) : lanczosWeights(down);
  job.columnBegin = job.columns.first.front();
  for (uint32_t x = 0; x < placement.width; ++x) {
    job.columnEnd = std::max(job.columnEnd, rowsEnd(job.columns, x));
  }
  job.acrossFirst = placement.width / window.width > placement.height / window.height;
  job.rowValues =
      size_t{job.acrossFirst ? placement.width : job.columnEnd - job.columnBegin} * kChannels;
  resample(job, bands);
  return output;
}

}  // namespace quillpix
