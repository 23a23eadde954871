// One palette for a set of pictures shown together. Every picture counts alike, whatever its
// size, and candidates are judged by the mean of the pictures' errors and by the worst, so that
// a small sprite's few colours are not drowned by a large background.
#ifndef QUILLPIX_REDUCE_SEARCH_SHARED_PALETTE_H_
#define QUILLPIX_REDUCE_SEARCH_SHARED_PALETTE_H_

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/result.h"
#include "image/colour.h"
#include "reduce/grid/histogram.h"
#include "reduce/map/mapping.h"
#include "reduce/search/reduction.h"
#include "vkm/colour_word.h"

namespace quillpix {

// What the search keeps of each picture: its colours on the level grid and a sample to judge
// candidates on.
struct SetPicture {
  LevelHistogram histogram;
  RgbaPicture sample;
};

// A picture of a set of `pictureCount` as the search keeps it: the samples of all of them
// together are about as large as one picture's sample for --colors. Nothing when memory is
// short.
std::optional<SetPicture> makeSetPicture(const RgbaPicture& picture, size_t pictureCount);

struct SharedPalette {
  std::vector<ColourLevels> palette;
  bool exact = false;        // the pictures' own colours, every one of them
  bool transparent = false;  // some picture has transparent pixels
};

// Builds the palette of at most `settings.colours` allowed colours for all the pictures, the
// `fixed` entries (fewer than that) kept at indices 0 to K - 1. When
// the union of their opaque colours, rounded to levels, fits (beside the fixed entries), it is
// the palette, in the order the colours first appear (pictures in turn, rows top first).
// Otherwise candidates are made from the pictures' colours with each picture weighing alike,
// then again with the pictures weighted by how badly the best so far serves them, those of each
// round the estimate likes best improved under it (improvedCandidates), and each is judged on
// every picture's sample (reduce/search/judge.h) by the mean score plus the worst. Transparent
// pixels in any picture keep the background index for all of them, as reduction and mapping onto a
// given palette do.
Result<SharedPalette, ReductionError> buildSharedPalette(std::span<SetPicture> pictures,
                                                         std::span<const ColourLevels> fixed,
                                                         const ReductionSettings& settings);

}  // namespace quillpix

#endif  // QUILLPIX_REDUCE_SEARCH_SHARED_PALETTE_H_
