#include "prepare/placement.h"

#include <cstring>
#include <vector>

#include "prepare/filter_weights.h"

namespace quillpix {
namespace {

void fillPixels(uint8_t* row, uint32_t count, const uint8_t* pixel, size_t pixelBytes) {
  for (uint32_t x = 0; x < count; ++x) std::memcpy(row + x * pixelBytes, pixel, pixelBytes);
}

}  // namespace

void fillOutsidePlacement(PixelRows rows, const SizePlan& plan, const uint8_t* pixel) {
  const PixelRect& inside = plan.placement;
  const size_t bytes = rows.pixelBytes;
  for (uint32_t y = 0; y < plan.output.height; ++y) {
    uint8_t* row = rows.top + y * rows.stride;
    if (y < inside.y || y >= inside.y + inside.height) {
      fillPixels(row, plan.output.width, pixel, bytes);
      continue;
    }
    fillPixels(row, inside.x, pixel, bytes);
    const uint32_t right = inside.x + inside.width;
    fillPixels(row + right * bytes, plan.output.width - right, pixel, bytes);
  }
}

void placeNearest(const uint8_t* inputTop, size_t inputStride, PixelRows output,
                  const SizePlan& plan) {
  const SourceWindow& window = plan.window;
  const PixelRect& crop = plan.crop;
  const std::vector<uint32_t> columns =
      nearestSources({window.x, window.width, plan.placement.width, crop.x, crop.x + crop.width});
  const std::vector<uint32_t> rows = nearestSources(
      {window.y, window.height, plan.placement.height, crop.y, crop.y + crop.height});
  const size_t bytes = output.pixelBytes;
  for (uint32_t y = 0; y < plan.placement.height; ++y) {
    const uint8_t* from = inputTop + rows[y] * inputStride;
    uint8_t* to = output.top + (plan.placement.y + y) * output.stride + plan.placement.x * bytes;
    for (uint32_t x = 0; x < plan.placement.width; ++x, to += bytes) {
      std::memcpy(to, from + columns[x] * bytes, bytes);
    }
  }
}

std::optional<ByteBuffer> sizeIndices(std::span<const uint8_t> indices, uint32_t width,
                                      const SizePlan& plan, uint8_t borderIndex) {
  std::optional<ByteBuffer> output =
      ByteBuffer::allocate(size_t{plan.output.width} * plan.output.height);
  if (!output) return std::nullopt;
  const PixelRows rows{output->data(), plan.output.width, 1};
  fillOutsidePlacement(rows, plan, &borderIndex);
  placeNearest(indices.data(), width, rows, plan);
  return output;
}

}  // namespace quillpix
