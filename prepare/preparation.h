// The picture before its colours are chosen: cropped, sized, then adjusted, in that order.
#ifndef QUILLPIX_PREPARE_PREPARATION_H_
#define QUILLPIX_PREPARE_PREPARATION_H_

#include <cstdint>
#include <optional>

#include "image/colour.h"
#include "prepare/adjustments.h"
#include "prepare/size_plan.h"

namespace quillpix {

// Everything the preparation switches set; the defaults change nothing.
struct PrepareSettings {
  SizeSettings sizing;
  Adjustments adjustments;
  bool operator==(const PrepareSettings&) const = default;
};

// True when the settings change no picture of any size: no crop, no size, a square pixel
// aspect and no adjustment.
bool changesNothing(const PrepareSettings& settings);

// True when a palette picture can be prepared keeping its indices: no adjustment, and either
// the nearest filter or no resampling asked for (a crop alone copies pixels).
bool keepsIndices(const PrepareSettings& settings);

// `input` cropped, sized and adjusted; `input` itself when the settings change nothing for it.
// The crop must fit the picture (cropFits). Nothing when memory is short.
std::optional<RgbaPicture> preparePicture(RgbaPicture input, const PrepareSettings& settings);

}  // namespace quillpix

#endif  // QUILLPIX_PREPARE_PREPARATION_H_
