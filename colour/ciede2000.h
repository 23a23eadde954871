// The CIEDE2000 colour difference (CIE 142-2001).
#ifndef QUILLPIX_COLOUR_CIEDE2000_H_
#define QUILLPIX_COLOUR_CIEDE2000_H_

#include "colour/colour_space.h"

namespace quillpix {

// The CIEDE2000 colour difference between two CIELAB colours, with kL = kC = kH = 1.
double ciede2000(const CieLab& x, const CieLab& y);

}  // namespace quillpix

#endif  // QUILLPIX_COLOUR_CIEDE2000_H_
