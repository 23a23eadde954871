// Brightness, contrast, saturation and gamma, applied to a picture after sizing.
//
// They work on OKLab's lightness L (0 black to 1 white) and chroma (the length of a, b), never
// on red, green and blue one by one: OKLab was fitted so that changing L or scaling a and b
// together keeps the hue the eye sees, where curves on each sRGB component turn oranges yellow
// and blues purple as they brighten. A colour that leaves the screen's gamut is brought back by
// lowering its chroma at the same L and hue, never by clipping components.
//
// In order, on each pixel's L, then its chroma:
//   gamma G       (0.1 to 10)     L := L^(1/G): above 1 lifts the middle tones, black and white
//                                 stay.
//   brightness N  (-100 to 100)   N > 0: L := L + (1 - L) N/100, towards white (100: white);
//                                 N < 0: L := L (1 + N/100), towards black (-100: black).
//   contrast N    (-100 to 100)   L := 0.5 + (L - 0.5) tan((N + 100)/400 pi), within 0 to 1:
//                                 distances from the middle lightness scaled by 1 at 0, 2.41 at
//                                 50, 0.41 at -50; -100 makes every L 0.5, 100 every L 0 or 1.
//   saturation S  (0 to 400, %)   a, b := a, b S/100: 0 gives greys, 200 twice the chroma.
// Alpha is kept. With every value at its default the picture is not touched.
#ifndef QUILLPIX_PREPARE_ADJUSTMENTS_H_
#define QUILLPIX_PREPARE_ADJUSTMENTS_H_

#include "image/colour.h"

namespace quillpix {

struct Adjustments {
  int brightness = 0;    // -100 to 100
  int contrast = 0;      // -100 to 100
  int saturation = 100;  // percent, 0 to 400
  double gamma = 1.0;    // 0.1 to 10
  bool operator==(const Adjustments&) const = default;
  // True when every value is the one that changes nothing.
  bool isIdentity() const { return *this == Adjustments{}; }
};

// One colour as adjustPicture changes it.
Rgb8 adjustColour(Rgb8 colour, const Adjustments& adjustments);

// Changes every pixel's colour in place; nothing at all when the adjustments are the identity.
// The bytes do not depend on the number of threads.
void adjustPicture(RgbaPicture& picture, const Adjustments& adjustments);

}  // namespace quillpix

#endif  // QUILLPIX_PREPARE_ADJUSTMENTS_H_
