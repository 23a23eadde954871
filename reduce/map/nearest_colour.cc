#include "reduce/map/nearest_colour.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace quillpix {
namespace {

// Palettes up to this size are searched entry by entry.
constexpr size_t kSmallPalette = 32;

// The whole-palette search works on this many entries at a time; padding entries lie here.
constexpr size_t kSearchLanes = 8;
constexpr float kFarAway = 1e30f;
constexpr uint8_t kWholeSearchesPerCell = 4;

ColourPoint asPoint(const LinearRgb& c) {
  return {c.red, c.green, c.blue};
}

ColourPoint asPoint(const OkLab& c) {
  return {c.l, c.a, c.b};
}

// The box linear light asked for lies in, and the boxes around the OKLab and the CIELAB (divided
// by 100) of that cube, which points asked for in those spaces lie in (rounded outwards).
constexpr ColourPoint kLinearLow = {0, 0, 0}, kLinearHigh = {1, 1, 1};
constexpr ColourPoint kOkLabLow = {0, -0.24f, -0.32f}, kOkLabHigh = {1, 0.28f, 0.21f};
constexpr ColourPoint kCieLabLow = {0, -0.87f, -1.08f}, kCieLabHigh = {1, 0.99f, 0.95f};

// The lightness axis stretched so that the price of lightness is part of the distance.
ColourPoint scaleLightness(ColourPoint point) {
  point.x *= std::sqrt(1 + kLightnessPrice);
  return point;
}

}  // namespace

NearestColour::NearestColour(std::span<const ColourPoint> colours, const ColourPoint& low,
                             const ColourPoint& high)
    : low_{low.x, low.y, low.z},
      cellSize_{(high.x - low.x) / kCellsPerSide, (high.y - low.y) / kCellsPerSide,
                (high.z - low.z) / kCellsPerSide} {
  for (size_t i = 0; i < colours.size(); ++i) {
    xs_.push_back(colours[i].x);
    ys_.push_back(colours[i].y);
    zs_.push_back(colours[i].z);
    all_.push_back(static_cast<uint8_t>(i));
  }
  // Padding entries so far away that their distance overflows to infinity: the whole search
  // then runs in full lanes of eight.
  while (xs_.size() % kSearchLanes != 0) {
    xs_.push_back(kFarAway);
    ys_.push_back(kFarAway);
    zs_.push_back(kFarAway);
  }
  if (colours.size() > kSmallPalette) asked_.resize(kCellsPerSide * kCellsPerSide * kCellsPerSide);
}

uint8_t NearestColour::findAmongAll(const ColourPoint& point) const {
  // The distances in a loop the compiler can vectorise; then their least, in independent lanes
  // rather than one long chain of comparisons; then the first entry at that distance (the one a
  // search in order keeps).
  std::array<float, 256> distances;
  const size_t padded = xs_.size();
  for (size_t k = 0; k < padded; ++k) {
    const float dx = xs_[k] - point.x, dy = ys_[k] - point.y, dz = zs_[k] - point.z;
    distances[k] = dx * dx + dy * dy + dz * dz;
  }
  float least[kSearchLanes];
  std::fill(std::begin(least), std::end(least), std::numeric_limits<float>::infinity());
  for (size_t k = 0; k < padded; k += kSearchLanes) {
    for (size_t lane = 0; lane < kSearchLanes; ++lane)
      least[lane] = std::min(least[lane], distances[k + lane]);
  }
  float best = least[0];
  for (size_t lane = 1; lane < kSearchLanes; ++lane) best = std::min(best, least[lane]);
  const size_t count = all_.size();
  size_t bestAt = 0;
  while (bestAt + 1 < count && distances[bestAt] != best) ++bestAt;
  return static_cast<uint8_t>(bestAt);
}

uint8_t NearestColour::findAmong(const ColourPoint& point, const Candidates& candidates) const {
  float best = std::numeric_limits<float>::max();
  size_t bestAt = 0;
  const float* at = candidates.coordinates.data();
  const size_t count = candidates.entries.size();
  for (size_t k = 0; k < count; ++k, at += 3) {
    const float dx = at[0] - point.x, dy = at[1] - point.y, dz = at[2] - point.z;
    const float distance = dx * dx + dy * dy + dz * dz;
    if (distance < best) best = distance, bestAt = k;
  }
  return count > 0 ? candidates.entries[bestAt] : 0;
}

std::vector<uint8_t> NearestColour::listFor(const int at[3], int cellsPerSide,
                                            std::span<const uint8_t> among) const {
  float from[3], to[3];
  for (int c = 0; c < 3; ++c) {
    const float size = cellSize_[c] * kCellsPerSide / cellsPerSide;
    from[c] = low_[c] + at[c] * size;
    to[c] = from[c] + size;
  }
  // Every point of the cell lies within `bound` of some entry (the entry whose farthest corner
  // is nearest); an entry farther than that from the whole cell is never the nearest.
  auto distances = [&](size_t i, float& nearest, float& farthest) {
    const float values[3] = {xs_[i], ys_[i], zs_[i]};
    nearest = farthest = 0;
    for (int c = 0; c < 3; ++c) {
      const float below = from[c] - values[c], above = values[c] - to[c];
      const float gap = std::max({below, above, 0.0f});
      const float reach = std::max(std::abs(values[c] - from[c]), std::abs(values[c] - to[c]));
      nearest += gap * gap;
      farthest += reach * reach;
    }
  };
  float bound = std::numeric_limits<float>::max();
  for (uint8_t i : among) {
    float nearest, farthest;
    distances(i, nearest, farthest);
    bound = std::min(bound, farthest);
  }
  std::vector<uint8_t> list;
  for (uint8_t i : among) {
    float nearest, farthest;
    distances(i, nearest, farthest);
    if (nearest <= bound) list.push_back(i);
  }
  return list;
}

const NearestColour::Candidates& NearestColour::candidates(int cell) const {
  if (cells_.empty()) {
    cells_.resize(asked_.size());
    cellMade_.resize(cells_.size(), false);
    coarse_.resize(kCoarseCellsPerSide * kCoarseCellsPerSide * kCoarseCellsPerSide);
    coarseMade_.resize(coarse_.size(), false);
  }
  Candidates& list = cells_[cell];
  if (cellMade_[cell]) return list;
  cellMade_[cell] = true;
  const int at[3] = {cell / (kCellsPerSide * kCellsPerSide), cell / kCellsPerSide % kCellsPerSide,
                     cell % kCellsPerSide};
  // A cell's candidates are among those of the coarse cell around it, which are made from all
  // entries once: that spares a pass over the whole palette for every small cell.
  constexpr int kRatio = kCellsPerSide / kCoarseCellsPerSide;
  const int coarseAt[3] = {at[0] / kRatio, at[1] / kRatio, at[2] / kRatio};
  const int coarse =
      (coarseAt[0] * kCoarseCellsPerSide + coarseAt[1]) * kCoarseCellsPerSide + coarseAt[2];
  if (!coarseMade_[coarse]) {
    coarseMade_[coarse] = true;
    coarse_[coarse] = listFor(coarseAt, kCoarseCellsPerSide, all_);
  }
  list.entries = listFor(at, kCellsPerSide, coarse_[coarse]);
  for (uint8_t i : list.entries)
    list.coordinates.insert(list.coordinates.end(), {xs_[i], ys_[i], zs_[i]});
  return list;
}

uint8_t NearestColour::find(const ColourPoint& point) const {
  if (all_.empty()) return 0;
  if (asked_.empty()) return findAmongAll(point);
  const float values[3] = {point.x, point.y, point.z};
  int cell = 0;
  for (int c = 0; c < 3; ++c) {
    const int at = static_cast<int>(std::floor((values[c] - low_[c]) / cellSize_[c]));
    // Outside the box the cells' lists do not hold: look at every entry.
    if (at < 0 || at >= kCellsPerSide) return findAmongAll(point);
    cell = cell * kCellsPerSide + at;
  }
  // A cell's list pays for itself once the cell is asked often; until then every entry is
  // searched, which is what a small picture mostly needs.
  uint8_t& asked = asked_[cell];
  if (asked < kWholeSearchesPerCell) {
    ++asked;
    return findAmongAll(point);
  }
  return findAmong(point, candidates(cell));
}
PaletteColours::PaletteColours(std::span<const ColourLevels> palette, Matching matching)
    : matching_(matching), entries_(palette) {
  std::vector<ColourPoint> points;
  for (const ColourLevels& levels : palette) {
    linear_.push_back(levelsToLinear(levels));
    points.push_back(inSpace(linear_.back()));
  }
  switch (matching) {
    case Matching::kLinear:
      nearest_.emplace(points, kLinearLow, kLinearHigh);
      break;
    case Matching::kOkLab:
      nearest_.emplace(points, kOkLabLow, kOkLabHigh);
      break;
    case Matching::kLightness:
      nearest_.emplace(points, scaleLightness(kCieLabLow), scaleLightness(kCieLabHigh));
      break;
  }
}

uint8_t PaletteColours::nearestPriced(const LinearRgb& wanted, float ownLightness) const {
  ColourPoint point = toCieLabPoint(wanted);
  point.x = (point.x + kLightnessPrice * ownLightness) / (1 + kLightnessPrice);
  return nearest_->find(scaleLightness(point));
}

ColourPoint PaletteColours::inSpace(const LinearRgb& colour) const {
  switch (matching_) {
    case Matching::kLinear:
      break;
    case Matching::kOkLab:
      return asPoint(toOkLab(colour));
    case Matching::kLightness:
      return scaleLightness(toCieLabPoint(colour));
  }
  return asPoint(colour);
}

}  // namespace quillpix
