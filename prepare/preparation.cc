#include "prepare/preparation.h"

#include <utility>

#include "prepare/resample.h"

namespace quillpix {
namespace {

bool squarePixels(const SizeSettings& sizing) {
  return sizing.pixelAspect.width == sizing.pixelAspect.height;
}

}  // namespace

bool changesNothing(const PrepareSettings& settings) {
  const SizeSettings& sizing = settings.sizing;
  return !sizing.crop && !sizing.size && squarePixels(sizing) && settings.adjustments.isIdentity();
}

bool keepsIndices(const PrepareSettings& settings) {
  const SizeSettings& sizing = settings.sizing;
  const bool resamples = sizing.size || !squarePixels(sizing);
  return settings.adjustments.isIdentity() && (!resamples || sizing.filter == Filter::kNearest);
}

std::optional<RgbaPicture> preparePicture(RgbaPicture input, const PrepareSettings& settings) {
  const SizeSettings& sizing = settings.sizing;
  const SizePlan plan = planSize(input.width(), input.height(), sizing);
  std::optional<RgbaPicture> picture;
  if (plan.isIdentity(input.width(), input.height())) {
    picture = std::move(input);
  } else {
    picture = sizePicture(input, plan, sizing.filter, sizing.border);
    if (!picture) return std::nullopt;
  }
  adjustPicture(*picture, settings.adjustments);
  return picture;
}

}  // namespace quillpix
