// Colour reduction as the run asks for it: a palette of at most N of the target's colours built
// for a picture, or a palette given with it, and the picture's pixels put onto it.
#ifndef QUILLPIX_REDUCE_SEARCH_REDUCTION_H_
#define QUILLPIX_REDUCE_SEARCH_REDUCTION_H_

#include <cstdint>
#include <span>
#include <vector>

#include "base/result.h"
#include "image/colour.h"
#include "image/index_plane.h"
#include "reduce/map/mapping.h"
#include "vkm/colour_word.h"

namespace quillpix {

// What --colors, --dither, --64 and --bg ask of colour reduction.
struct ReductionSettings {
  int colours = 256;  // 2 to 256
  Dither dither = Dither::kDiffusion;
  bool fullColour = true;       // false: only the 64 colours of the 64-colour limit
  uint8_t backgroundIndex = 0;  // reserved for transparent pixels, when there are any
};

// A picture put onto a palette.
struct PalettePicture {
  std::vector<ColourLevels> palette;
  IndexPlane indices;  // one palette index a pixel
  uint8_t backgroundIndex = 0;
  uint64_t distinctColours = 0;  // 8-bit colours among the opaque pixels
  double meanError = 0;          // mean OKLab distance x 100 over the opaque pixels
  bool exact = false;            // every opaque pixel took an entry of its own levels, undithered
  bool transparent = false;      // some pixels took the background index
};

enum class ReductionError {
  kNoMemory,
  kBackgroundBeyondPalette,  // transparent pixels, and a background index no entry can have
};

// Builds the palette and maps the pixels. When the opaque pixels' colours, rounded to levels,
// number at most N (N - 1 with transparent pixels) and are allowed colours, the palette is
// exactly those colours and every pixel keeps its own; otherwise the palette is chosen as
// `settings` say (reduce/search/palette_search.h). The pixels are then mapped by
// mapOntoGivenPalette onto the palette returned, so that giving that palette back maps them the
// same; colours no pixel took are dropped first (once: one left unused by the mapping after
// that stays). Transparent pixels (alpha below 128) take the background index, which then holds
// no colour of the picture; it must lie below N.
Result<PalettePicture, ReductionError> reduceColours(const RgbaPicture& picture,
                                                     const ReductionSettings& settings);

// Maps the picture onto `palette`, the levels the target shows, which stays as it is: the one
// mapping step of every palette, given or built, a function of the picture, the palette and
// `dither` alone. When every opaque pixel's levels are an entry's, each takes that entry: the
// one of its own index in `sourceIndices` (the indices of a palette picture, one a pixel, or
// nullptr) when that entry has those levels, else the first. Otherwise a picture of few colours
// (keepsOwnLevels) keeps such pixels on their entries and dithers the others, and a picture of
// more colours dithers every pixel, by the variant of `dither` the judges prefer for this
// picture and palette. Transparent pixels (alpha below 128) take `backgroundIndex`, which opaque
// pixels then never take; it must lie inside the palette.
Result<PalettePicture, ReductionError> mapOntoGivenPalette(const RgbaPicture& picture,
                                                           const uint8_t* sourceIndices,
                                                           std::span<const ColourLevels> palette,
                                                           Dither dither, uint8_t backgroundIndex);

// The palette of `fixed` (at indices 0 to K - 1) followed by at most `settings.colours - K`
// colours chosen for the picture where the fixed entries serve it worst. With transparent
// pixels, the background index is kept for them: a fixed entry there then serves no opaque
// pixel, and a background index beyond the fixed entries gets an entry of its own (black, as
// are any entries that only fill the palette up to it), which must lie below the count. Nothing
// is mapped: mapOntoGivenPalette does that.
Result<std::vector<ColourLevels>, ReductionError> choosePaletteBeside(
    const RgbaPicture& picture, std::span<const ColourLevels> fixed,
    const ReductionSettings& settings);

}  // namespace quillpix

#endif  // QUILLPIX_REDUCE_SEARCH_REDUCTION_H_
