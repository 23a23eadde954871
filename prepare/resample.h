// Sizing a true-colour picture: the part of it a plan shows, resampled into the output.
#ifndef QUILLPIX_PREPARE_RESAMPLE_H_
#define QUILLPIX_PREPARE_RESAMPLE_H_

#include <optional>

#include "image/colour.h"
#include "prepare/size_plan.h"

namespace quillpix {

// The plan's output: its window of `input` resampled with `filter` into the placement, every
// pixel outside it `border`, opaque. Lanczos and box work in linear light on colours
// premultiplied by alpha, so transparent pixels give no colour; pixels whose alpha rounds to 0
// come out 0, 0, 0, 0. Rows stream through small buffers; the bytes do not depend on the number
// of threads. Nothing when memory is short.
std::optional<RgbaPicture> sizePicture(const RgbaPicture& input, const SizePlan& plan,
                                       Filter filter, Rgb8 border);

// sizePicture with the output rows cut into `bands` parts (1 to the placement's height), each
// worked on by itself, on the threads there are; sizePicture picks the count from the machine.
// Every count gives the same bytes.
std::optional<RgbaPicture> sizePictureInBands(const RgbaPicture& input, const SizePlan& plan,
                                              Filter filter, Rgb8 border, uint32_t bands);

}  // namespace quillpix

#endif  // QUILLPIX_PREPARE_RESAMPLE_H_
