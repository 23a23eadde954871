// How a picture's pixels are put onto a palette of the target's colours: the dithering, and the
// space colours are matched in.
#ifndef QUILLPIX_REDUCE_MAP_MAPPING_H_
#define QUILLPIX_REDUCE_MAP_MAPPING_H_

#include <vector>

namespace quillpix {

enum class Dither {
  kNone,       // each pixel takes the nearest colour
  kOrdered,    // a fixed 8 x 8 pattern mixes the nearest colours: the same colour, the same pattern
  kDiffusion,  // each pixel's error is carried to its neighbours, row by row, in both directions
};

// How the colour a pixel asks for is matched to the palette.
enum class Matching {
  kLinear,  // the nearest colour in linear light
  kOkLab,   // the nearest colour in OKLab
  // The nearest colour in CIELAB, with a price on lightness far from the pixel's own colour:
  // a dark area's debts are then paid with dots of its own hue or neutral ones, not with the
  // pure reds and greens that distance in linear light picks, which the eye sees as coloured
  // speckle.
  kLightness,
};

// How pixels are put onto a palette.
struct Mapping {
  Dither dither = Dither::kDiffusion;
  Matching matching = Matching::kLinear;
  // Error diffusion: a pixel whose own levels are an entry's takes that entry, and its error
  // dies, unless the error carried to it is more than a few 8-bit steps. Flat areas of a colour
  // the palette holds then stay flat instead of paying their rounding with a stray dot now and
  // then; smooth gradients, which need the error carried across such pixels, do without.
  bool deadZone = false;
  // Error diffusion: error flows across edges too, as into any neighbour. A photo put onto a
  // palette far from its colours needs the error carried through its texture to keep its hues;
  // pixel art and pictures whose palette was made for them look cleaner with it held back.
  bool acrossEdges = false;
  bool operator==(const Mapping&) const = default;
};

// The variants of `dither` a palette search judges, the usual one first.
std::vector<Mapping> mappingVariants(Dither dither);

// The variants a given palette's mapping chooses among: those of mappingVariants, and for error
// diffusion each again with the error flowing across edges, the usual one first.
std::vector<Mapping> givenPaletteMappings(Dither dither);

}  // namespace quillpix

#endif  // QUILLPIX_REDUCE_MAP_MAPPING_H_
