// Palettes of the target's colours built for a histogram: exact when the picture's colours fit,
// otherwise clustered (reduce/build/clustering.h), optionally beside fixed entries.
#ifndef QUILLPIX_REDUCE_BUILD_PALETTES_H_
#define QUILLPIX_REDUCE_BUILD_PALETTES_H_

#include <span>
#include <vector>

#include "reduce/build/clustering.h"
#include "reduce/grid/histogram.h"
#include "vkm/colour_word.h"

namespace quillpix {

// Palettes that begin with `fixed` (none, or the entries of a given palette) and add at most
// `count - fixed.size()` allowed colours, each different from the others and from the fixed
// ones: with `fullColour` any levels, otherwise only the 64 colours of the 64-colour limit.
// When the picture's own colours that no fixed entry has fit (and are allowed), they are the
// colours added, in first-pixel order. When the 64 colours of the limit that no fixed entry has
// fit, they are. Otherwise a variance-splitting start (Wu's method on the level grid, each cell
// weighted by how badly the fixed entries serve it) is refined by k-means in `space` with every
// centre snapped to an allowed colour and the fixed entries staying put; that palette comes
// first, followed by one for each of `spreads`: its added colours moved that share farther from
// the picture's mean, so that dithering can reach the colours at the edges of the picture's
// range.
std::vector<std::vector<ColourLevels>> choosePalettes(const LevelHistogram& histogram,
                                                      std::span<const ColourLevels> fixed,
                                                      int count, bool fullColour,
                                                      ClusterSpace space,
                                                      std::span<const float> spreads);

// The first palette of choosePalettes without fixed entries, clustered in OKLab.
std::vector<ColourLevels> choosePalette(const LevelHistogram& histogram, int count,
                                        bool fullColour);

// True when choosePalette gives the histogram's cells themselves: they number at most `count`
// and, without full colour, are all colours of the 64-colour limit.
bool paletteIsExact(const LevelHistogram& histogram, int count, bool fullColour);

}  // namespace quillpix

#endif  // QUILLPIX_REDUCE_BUILD_PALETTES_H_
