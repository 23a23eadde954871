// Linear light back to 8-bit sRGB components quickly, with the same bytes as rounding
// linearToSrgb (reduce/colour_space.h) gives.
#ifndef QUILLPIX_PREPARE_SRGB_BYTES_H_
#define QUILLPIX_PREPARE_SRGB_BYTES_H_

#include <cstdint>

namespace quillpix {

// round(linearToSrgb(linear)) for any float, by tables instead of a power a component.
uint8_t linearToSrgbByte(float linear);

}  // namespace quillpix

#endif  // QUILLPIX_PREPARE_SRGB_BYTES_H_
