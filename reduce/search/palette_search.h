// Choosing among ways to reduce a picture by the error the eye would see: candidate palettes are
// made from the picture's histogram and improved under a cheap estimate of their dithered error
// (reduce/build/mixing_cost.h); the best few, with each way of matching colours, are tried on a
// sample of the picture and the best is kept. One engine serves a picture's own palette,
// colours built beside a given palette, and one palette for a set of pictures.
#ifndef QUILLPIX_REDUCE_SEARCH_PALETTE_SEARCH_H_
#define QUILLPIX_REDUCE_SEARCH_PALETTE_SEARCH_H_

#include <functional>
#include <span>
#include <vector>

#include "image/colour.h"
#include "reduce/grid/histogram.h"
#include "reduce/map/mapping.h"
#include "vkm/colour_word.h"

namespace quillpix {

// How far the spread candidates move colours out from the picture's mean.
inline constexpr float kPaletteSpreads[] = {0.1f, 0.2f};

// The candidates a search starts from: palettes clustered in OKLab and in linear light, each
// followed by its spreads (none without dithering), beginning with `fixed`; each palette once.
std::vector<std::vector<ColourLevels>> candidatePalettes(const LevelHistogram& histogram,
                                                         std::span<const ColourLevels> fixed,
                                                         int count, bool fullColour, Dither dither);

// The candidates worth judging among `palettes`, each once, by the estimate of their error over
// `histogram` (MixingCost, mixes allowed when `dither` dithers): the best two (the best one above
// 64 colours) filled up to `count` entries and improved under it (MixingCost::filled and
// refined, the first `fixedCount` entries kept), then the best as it stands.
std::vector<std::vector<ColourLevels>> improvedCandidates(
    const LevelHistogram& histogram, std::span<const std::vector<ColourLevels>> palettes,
    size_t count, size_t fixedCount, bool fullColour, Dither dither);

// Scores palettes, lower being better: every palette of one call at once.
using PaletteScorer =
    std::function<std::vector<double>(std::span<const std::vector<ColourLevels>>)>;

struct ScoredPalette {
  std::vector<ColourLevels> palette;
  double score = 0;
};

// Scores the candidates and keeps, in turn, each one that scores below `best` (any, when `best`
// has no palette yet). True when one did.
bool keepBetter(std::vector<std::vector<ColourLevels>> candidates, const PaletteScorer& score,
                ScoredPalette& best);

struct PaletteChoice {
  std::vector<ColourLevels> palette;
  Mapping mapping;
};

// The palette of at most `count` allowed colours, and the variant of `dither`, that give the
// picture the least error on a sample of it, by the blurred distance and the eye model together
// (reduce/search/judge.h), among the candidates improvedCandidates keeps. For pictures whose
// colours fit, the exact palette is not looked at here. With `fixed` entries, every palette begins
// with them and only the colours after them are chosen. In a picture of few colours
// (keepsOwnLevels), pixels whose levels are an entry's take it, as the mapping step
// (mapOntoGivenPalette) has them.
PaletteChoice searchPalette(const RgbaPicture& picture, const LevelHistogram& histogram, int count,
                            bool fullColour, Dither dither,
                            std::span<const ColourLevels> fixed = {});

// The variant of `dither` that maps the picture onto `palette` with the least error, judged on a
// sample of kSearchSamplePixels as searchPalette judges, among givenPaletteMappings; with
// `keeping`, pixels whose levels are an entry's take it.
Mapping chooseMapping(const RgbaPicture& picture, std::span<const ColourLevels> palette,
                      Dither dither, bool keeping);

}  // namespace quillpix

#endif  // QUILLPIX_REDUCE_SEARCH_PALETTE_SEARCH_H_
