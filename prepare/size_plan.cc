#include "prepare/size_plan.h"

#include <algorithm>
#include <cmath>

namespace quillpix {
namespace {

// round(numerator / denominator) for positive values, at least 1.
uint32_t roundedQuotient(uint64_t numerator, uint64_t denominator) {
  return static_cast<uint32_t>(
      std::max<uint64_t>(1, (2 * numerator + denominator) / (2 * denominator)));
}

SourceWindow wholeOf(const PixelRect& crop) {
  return {double(crop.x), double(crop.y), double(crop.width), double(crop.height)};
}

// Without a size: fewer pixels along the long side of the target's pixels.
PixelSize sizeForAspect(const PixelRect& crop, const PixelAspect& aspect) {
  if (aspect.width > aspect.height) {
    return {roundedQuotient(uint64_t{crop.width} * aspect.height, aspect.width), crop.height};
  }
  if (aspect.width < aspect.height) {
    return {crop.width, roundedQuotient(uint64_t{crop.height} * aspect.width, aspect.height)};
  }
  return {crop.width, crop.height};
}

// Cover: the part of the crop with the output's shape on the screen, centred.
SourceWindow coveredWindow(const PixelRect& crop, uint64_t screenWidth, uint64_t screenHeight) {
  // screenWidth : screenHeight is the output's shape as the screen shows it.
  SourceWindow window = wholeOf(crop);
  if (screenWidth * crop.height >= screenHeight * crop.width) {
    window.height = double(uint64_t{crop.width} * screenHeight) / double(screenWidth);
    window.y += (crop.height - window.height) / 2;
  } else {
    window.width = double(uint64_t{crop.height} * screenWidth) / double(screenHeight);
    window.x += (crop.width - window.width) / 2;
  }
  return window;
}

// Contain: the largest part of the output that shows the crop in its shape, centred.
PixelRect containedPlacement(const PixelRect& crop, const PixelSize& size,
                             const PixelAspect& aspect) {
  const uint64_t screenWidth = uint64_t{size.width} * aspect.width;
  const uint64_t screenHeight = uint64_t{size.height} * aspect.height;
  PixelRect placement{0, 0, size.width, size.height};
  if (screenWidth * crop.height >= screenHeight * crop.width) {
    placement.width = std::min(size.width, roundedQuotient(screenHeight * crop.width,
                                                           uint64_t{crop.height} * aspect.width));
  } else {
    placement.height = std::min(size.height, roundedQuotient(screenWidth * crop.height,
                                                             uint64_t{crop.width} * aspect.height));
  }
  placement.x = (size.width - placement.width) / 2;
  placement.y = (size.height - placement.height) / 2;
  return placement;
}

}  // namespace

bool SizePlan::copiesPixels() const {
  return window.x == std::floor(window.x) && window.y == std::floor(window.y) &&
         window.width == placement.width && window.height == placement.height;
}

bool SizePlan::isIdentity(uint32_t inputWidth, uint32_t inputHeight) const {
  const PixelRect whole{0, 0, inputWidth, inputHeight};
  return copiesPixels() && crop == whole && placement == whole &&
         output == PixelSize{inputWidth, inputHeight};
}

bool cropFits(const PixelRect& crop, uint32_t width, uint32_t height) {
  return crop.width > 0 && crop.height > 0 && crop.x < width && crop.y < height &&
         crop.width <= width - crop.x && crop.height <= height - crop.y;
}

SizePlan planSize(uint32_t inputWidth, uint32_t inputHeight, const SizeSettings& settings) {
  SizePlan plan;
  plan.crop = settings.crop.value_or(PixelRect{0, 0, inputWidth, inputHeight});
  plan.window = wholeOf(plan.crop);
  const PixelAspect aspect = settings.pixelAspect;
  if (!settings.size) {
    plan.output = sizeForAspect(plan.crop, aspect);
  } else {
    plan.output = *settings.size;
    if (settings.fit == Fit::kCover) {
      plan.window = coveredWindow(plan.crop, uint64_t{plan.output.width} * aspect.width,
                                  uint64_t{plan.output.height} * aspect.height);
    }
  }
  plan.placement = {0, 0, plan.output.width, plan.output.height};
  if (settings.size && settings.fit == Fit::kContain) {
    plan.placement = containedPlacement(plan.crop, plan.output, aspect);
  }
  return plan;
}

}  // namespace quillpix
