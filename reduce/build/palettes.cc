#include "reduce/build/palettes.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "reduce/grid/level_grid.h"

namespace quillpix {
namespace {

// The colours to add beside the fixed entries when no clustering is needed: the picture's own
// colours that no fixed entry has, when they fit and are allowed; else, without full colour,
// the colours of the limit that no fixed entry has, when they fit. Nothing otherwise.
std::optional<std::vector<ColourLevels>> coloursThatFit(const LevelHistogram& histogram,
                                                        const std::vector<bool>& taken,
                                                        size_t freeCount, bool fullColour) {
  std::vector<ColourLevels> missing;
  for (const LevelHistogram::Cell& cell : histogram.cells()) {
    if (!taken[cellIndex(cell.levels)]) missing.push_back(cell.levels);
  }
  const bool missingAllowed =
      fullColour || std::all_of(missing.begin(), missing.end(), isCutColour);
  if (missing.size() <= freeCount && missingAllowed) return missing;
  if (fullColour) return std::nullopt;
  std::vector<ColourLevels> unused;
  for (const ColourLevels& levels : limitColours()) {
    if (!taken[cellIndex(levels)]) unused.push_back(levels);
  }
  if (unused.size() <= freeCount) return unused;
  return std::nullopt;
}

// The cells as the variance split sees them: each weighted by how badly the fixed entries serve
// it, so that the new colours go where they are missing rather than beside the fixed ones.
std::vector<WeightedPoint> weightedBesideFixed(std::vector<WeightedPoint> points,
                                               std::span<const ColourLevels> fixed,
                                               const std::vector<ColourPoint>& grid) {
  if (fixed.empty()) return points;
  for (WeightedPoint& p : points) {
    float nearest = std::numeric_limits<float>::max();
    for (const ColourLevels& levels : fixed) {
      nearest = std::min(nearest, squaredDistance(grid[cellIndex(levels)], p.point));
    }
    p.weight *= nearest;
  }
  return points;
}

// `palette`'s colours after the first `fixedCount`, each moved `spread` of its distance farther
// from `mean` (kept where it was when that colour is taken).
std::vector<ColourLevels> spreadOut(const std::vector<ColourLevels>& palette, size_t fixedCount,
                                    const TargetColours& targets, const ColourPoint& mean,
                                    float spread) {
  const float scale = 1 + spread;
  std::vector<bool> used(kGridCells, false);
  for (size_t c = 0; c < fixedCount; ++c) used[cellIndex(palette[c])] = true;
  std::vector<ColourLevels> moved(palette.begin(), palette.begin() + fixedCount);
  for (size_t c = fixedCount; c < palette.size(); ++c) {
    const int centre = cellIndex(palette[c]);
    const ColourPoint& p = targets.grid()[centre];
    int to = targets.nearest({mean.x + scale * (p.x - mean.x), mean.y + scale * (p.y - mean.y),
                              mean.z + scale * (p.z - mean.z)});
    if (used[to]) to = centre;
    if (!used[to]) moved.push_back(cellLevels(to)), used[to] = true;
  }
  return moved;
}

ColourPoint meanOf(const std::vector<WeightedPoint>& points, double& weight) {
  Moments all;
  for (const WeightedPoint& p : points) {
    all.weight += p.weight, all.x += p.weight * p.point.x, all.y += p.weight * p.point.y;
    all.z += p.weight * p.point.z;
  }
  weight = all.weight;
  return all.weight > 0 ? all.mean() : ColourPoint{};
}

}  // namespace

std::vector<std::vector<ColourLevels>> choosePalettes(const LevelHistogram& histogram,
                                                      std::span<const ColourLevels> fixed,
                                                      int count, bool fullColour,
                                                      ClusterSpace space,
                                                      std::span<const float> spreads) {
  std::vector<ColourLevels> palette(fixed.begin(), fixed.end());
  const size_t freeCount = count > static_cast<int>(fixed.size()) ? count - fixed.size() : 0;
  std::vector<bool> taken(kGridCells, false);
  for (const ColourLevels& levels : fixed) taken[cellIndex(levels)] = true;
  if (std::optional<std::vector<ColourLevels>> fit =
          coloursThatFit(histogram, taken, freeCount, fullColour)) {
    palette.insert(palette.end(), fit->begin(), fit->end());
    return {palette};
  }
  const TargetColours targets(fullColour, space);
  const std::vector<WeightedPoint> points = histogramPoints(histogram, space);
  std::vector<int> centres;
  for (const ColourLevels& levels : fixed) centres.push_back(cellIndex(levels));
  WuSplitter splitter(histogram, weightedBesideFixed(points, fixed, targets.grid()));
  for (const ColourPoint& mean : splitter.split(static_cast<int>(freeCount))) {
    const int cell = targets.nearest(mean);
    if (!taken[cell]) centres.push_back(cell), taken[cell] = true;
  }
  centres = refineCentres(points, centres, targets, fixed.size());
  for (size_t c = fixed.size(); c < centres.size(); ++c) palette.push_back(cellLevels(centres[c]));
  std::vector<std::vector<ColourLevels>> palettes = {palette};
  double weight = 0;
  const ColourPoint mean = meanOf(points, weight);
  if (weight <= 0) return palettes;
  for (float spread : spreads) {
    palettes.push_back(spreadOut(palettes.front(), fixed.size(), targets, mean, spread));
  }
  return palettes;
}

std::vector<ColourLevels> choosePalette(const LevelHistogram& histogram, int count,
                                        bool fullColour) {
  return choosePalettes(histogram, {}, count, fullColour, ClusterSpace::kOkLab, {}).front();
}

bool paletteIsExact(const LevelHistogram& histogram, int count, bool fullColour) {
  if (static_cast<int>(histogram.cells().size()) > count) return false;
  if (fullColour) return true;
  return std::all_of(histogram.cells().begin(), histogram.cells().end(),
                     [](const LevelHistogram::Cell& cell) { return isCutColour(cell.levels); });
}

}  // namespace quillpix
