// Putting a picture onto a palette it was not built for: one the user gives, in the order and
// with the indices the user chose.
#ifndef QUILLPIX_REDUCE_PALETTE_MAPPING_H_
#define QUILLPIX_REDUCE_PALETTE_MAPPING_H_

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "image/colour.h"
#include "image/pixel_block.h"
#include "reduce/dither.h"
#include "vkm/colour_word.h"

namespace quillpix {

struct PaletteMappingOptions {
  Dither dither = Dither::kDiffusion;
  uint8_t backgroundIndex = 0;  // kept for transparent pixels, when there are any
  bool nibbles = false;         // rows of two pixels a byte
};

struct MappedPicture {
  PixelBlock block;
  uint64_t distinctColours = 0;  // 8-bit colours among the opaque pixels
  double meanError = 0;          // mean OKLab distance x 100 over the opaque pixels
  bool exact = false;            // every opaque pixel took an entry of its own levels
  bool transparent = false;      // some pixels took the background index
};

enum class MappingStatus { kDone, kNoMemory, kBackgroundBeyondPalette };

// Maps the picture onto `palette`, the levels the target shows. An opaque pixel whose levels an
// entry has takes that entry: the one of its own index in `sourceIndices` (the indices of a
// palette picture, one a pixel, or nullptr) when that entry has those levels, else the first.
// The others are dithered onto the palette by the variant of `dither` the judges prefer; none is
// when every opaque pixel has its entry. Transparent pixels (alpha below 128) take the background
// index, which opaque pixels then never take; it must lie inside the palette.
MappingStatus mapOntoPalette(const RgbaPicture& picture, const uint8_t* sourceIndices,
                             std::span<const ColourLevels> palette,
                             const PaletteMappingOptions& options, MappedPicture& mapped);

// The palette of `fixed` (at indices 0 to K - 1) followed by at most `count - K` colours built
// for the picture, chosen where the fixed entries serve it worst (searchPalette with fixed
// entries). With transparent pixels, the background index is kept for them: a fixed entry then
// serves no opaque pixel, and a background index beyond the fixed entries gets an entry of its
// own (black, as are any entries that only fill the palette up to it), which must lie below
// `count`. The result is mapped with mapOntoPalette.
MappingStatus buildBeside(const RgbaPicture& picture, std::span<const ColourLevels> fixed,
                          int count, bool fullColour, Dither dither, uint8_t backgroundIndex,
                          std::vector<ColourLevels>& palette);

}  // namespace quillpix

#endif  // QUILLPIX_REDUCE_PALETTE_MAPPING_H_
