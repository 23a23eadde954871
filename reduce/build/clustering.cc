#include "reduce/build/clustering.h"

#include <algorithm>
#include <limits>

#include "reduce/grid/level_grid.h"

namespace quillpix {
namespace {

// Every colour of the level grid, as the target shows it, in each space.
const std::vector<ColourPoint>& gridPoints(ClusterSpace space) {
  auto make = [](ClusterSpace in) {
    std::vector<ColourPoint> points(kGridCells);
    for (int i = 0; i < kGridCells; ++i) points[i] = toSpace(levelsToLinear(cellLevels(i)), in);
    return points;
  };
  static const std::vector<ColourPoint> lab = make(ClusterSpace::kOkLab);
  static const std::vector<ColourPoint> linear = make(ClusterSpace::kLinear);
  return space == ClusterSpace::kLinear ? linear : lab;
}

}  // namespace

ColourPoint toSpace(const LinearRgb& c, ClusterSpace space) {
  if (space == ClusterSpace::kLinear) return {c.red, c.green, c.blue};
  const OkLab lab = toOkLab(c);
  return {lab.l, lab.a, lab.b};
}

LinearRgb fromSpace(const ColourPoint& p, ClusterSpace space) {
  return space == ClusterSpace::kLinear ? LinearRgb{p.x, p.y, p.z} : fromOkLab({p.x, p.y, p.z});
}

std::vector<WeightedPoint> histogramPoints(const LevelHistogram& histogram, ClusterSpace space) {
  std::vector<WeightedPoint> points;
  for (const LevelHistogram::Cell& cell : histogram.cells()) {
    const ColourPoint point = space == ClusterSpace::kLinear
                                  ? toSpace(cell.mean, space)
                                  : ColourPoint{cell.lab.l, cell.lab.a, cell.lab.b};
    points.push_back({point, static_cast<double>(cell.count)});
  }
  return points;
}

TargetColours::TargetColours(bool fullColour, ClusterSpace space)
    : fullColour_(fullColour), space_(space), grid_(gridPoints(space)) {
  if (fullColour) return;
  for (const ColourLevels& levels : limitColours()) cut_.push_back(cellIndex(levels));
}

int TargetColours::nearest(const ColourPoint& point) const {
  int best = 0;
  float bestDistance = std::numeric_limits<float>::max();
  auto consider = [&](int cell) {
    const float distance = squaredDistance(grid_[cell], point);
    if (distance < bestDistance) bestDistance = distance, best = cell;
  };
  if (!fullColour_) {
    for (int cell : cut_) consider(cell);
    return best;
  }
  // The nearest grid colour lies among the levels around the point's own components.
  const LinearRgb linear = fromSpace(point, space_);
  int low[3], high[3];
  const float components[3] = {linear.red, linear.green, linear.blue};
  for (int c = 0; c < 3; ++c) {
    const float level = linearToSrgb(components[c]) * 24.0f / 255.0f;
    low[c] = std::clamp(static_cast<int>(level), 0, 24);
    high[c] = std::min(low[c] + 1, 24);
  }
  for (int r = low[0]; r <= high[0]; ++r) {
    for (int g = low[1]; g <= high[1]; ++g) {
      for (int b = low[2]; b <= high[2]; ++b) {
        consider(cellIndex({uint8_t(r), uint8_t(g), uint8_t(b)}));
      }
    }
  }
  return best;
}

WuSplitter::WuSplitter(const LevelHistogram& histogram, const std::vector<WeightedPoint>& points)
    : sums_(kSide * kSide * kSide) {
  for (size_t i = 0; i < points.size(); ++i) {
    const ColourLevels& levels = histogram.cells()[i].levels;
    const ColourPoint& p = points[i].point;
    const double w = points[i].weight;
    Moments& m = at(levels.red + 1, levels.green + 1, levels.blue + 1);
    m.weight += w;
    m.x += w * p.x;
    m.y += w * p.y;
    m.z += w * p.z;
    m.square += w * (p.x * p.x + p.y * p.y + p.z * p.z);
  }
  // Cumulative sums, so that any box's moments take eight look-ups.
  for (int r = 1; r < kSide; ++r) {
    for (int g = 1; g < kSide; ++g) {
      for (int b = 1; b < kSide; ++b) {
        Moments& m = at(r, g, b);
        m += at(r - 1, g, b);
        m += at(r, g - 1, b);
        m += at(r, g, b - 1);
        m -= at(r - 1, g - 1, b);
        m -= at(r - 1, g, b - 1);
        m -= at(r, g - 1, b - 1);
        m += at(r - 1, g - 1, b - 1);
      }
    }
  }
}

std::vector<ColourPoint> WuSplitter::split(int count) {
  std::vector<Box> boxes = {Box{{0, 0, 0}, {kLevelCount, kLevelCount, kLevelCount}}};
  std::vector<double> deviations = {volume(boxes[0]).squaredDeviations()};
  while (static_cast<int>(boxes.size()) < count) {
    // Split the box of largest deviation that can be split.
    int chosen = -1;
    for (size_t i = 0; i < boxes.size(); ++i) {
      if (deviations[i] > 0 && (chosen < 0 || deviations[i] > deviations[chosen])) chosen = int(i);
    }
    if (chosen < 0) break;
    Box upper;
    if (!cut(boxes[chosen], upper)) {
      deviations[chosen] = 0;
      continue;
    }
    boxes.push_back(upper);
    deviations[chosen] = volume(boxes[chosen]).squaredDeviations();
    deviations.push_back(volume(upper).squaredDeviations());
  }
  std::vector<ColourPoint> means;
  for (const Box& box : boxes) {
    const Moments m = volume(box);
    if (m.weight > 0) means.push_back(m.mean());
  }
  return means;
}

Moments WuSplitter::volume(const Box& box) const {
  const auto& [r0, g0, b0] = box.low;
  const auto& [r1, g1, b1] = box.high;
  Moments m = at(r1, g1, b1);
  m -= at(r1, g1, b0);
  m -= at(r1, g0, b1);
  m += at(r1, g0, b0);
  m -= at(r0, g1, b1);
  m += at(r0, g1, b0);
  m += at(r0, g0, b1);
  m -= at(r0, g0, b0);
  return m;
}

// Splits `box` where the two halves keep the most of its squared mean (so lose the most
// deviation); `box` keeps the lower half. False when no cut leaves points on both sides.
bool WuSplitter::cut(Box& box, Box& upper) const {
  const Moments whole = volume(box);
  double best = -1;
  int bestAxis = -1, bestAt = 0;
  for (int axis = 0; axis < 3; ++axis) {
    for (int at = box.low[axis] + 1; at < box.high[axis]; ++at) {
      Box lower = box;
      lower.high[axis] = at;
      const Moments first = volume(lower);
      Moments second = whole;
      second -= first;
      if (first.weight <= 0 || second.weight <= 0) continue;
      const double score =
          (first.x * first.x + first.y * first.y + first.z * first.z) / first.weight +
          (second.x * second.x + second.y * second.y + second.z * second.z) / second.weight;
      if (score > best) best = score, bestAxis = axis, bestAt = at;
    }
  }
  if (bestAxis < 0) return false;
  upper = box;
  upper.low[bestAxis] = bestAt;
  box.high[bestAxis] = bestAt;
  return true;
}

std::vector<int> refineCentres(const std::vector<WeightedPoint>& cells, std::vector<int> centres,
                               const TargetColours& targets, size_t fixedCount) {
  constexpr int kMaxRounds = 24;
  const std::vector<ColourPoint>& grid = targets.grid();
  std::vector<double> error(cells.size());
  for (int round = 0; round < kMaxRounds; ++round) {
    std::vector<Moments> sums(centres.size());
    for (size_t i = 0; i < cells.size(); ++i) {
      float best = std::numeric_limits<float>::max();
      size_t owner = 0;
      for (size_t c = 0; c < centres.size(); ++c) {
        const float distance = squaredDistance(grid[centres[c]], cells[i].point);
        if (distance < best) best = distance, owner = c;
      }
      const double w = cells[i].weight;
      Moments& m = sums[owner];
      m.weight += w, m.x += w * cells[i].point.x, m.y += w * cells[i].point.y;
      m.z += w * cells[i].point.z;
      error[i] = w * best;
    }
    std::vector<bool> taken(kGridCells, false);
    std::vector<int> next(centres.size(), -1);
    for (size_t c = 0; c < fixedCount; ++c) next[c] = centres[c], taken[centres[c]] = true;
    for (size_t c = fixedCount; c < centres.size(); ++c) {
      if (sums[c].weight <= 0) continue;
      const int colour = targets.nearest(sums[c].mean());
      if (!taken[colour]) next[c] = colour, taken[colour] = true;
    }
    if (std::count(next.begin(), next.end(), -1) > 0) {
      std::vector<size_t> worstFirst(cells.size());
      for (size_t i = 0; i < cells.size(); ++i) worstFirst[i] = i;
      std::sort(worstFirst.begin(), worstFirst.end(),
                [&](size_t x, size_t y) { return error[x] > error[y]; });
      size_t candidate = 0;
      for (int& colour : next) {
        while (colour < 0 && candidate < worstFirst.size()) {
          const int moved = targets.nearest(cells[worstFirst[candidate++]].point);
          if (!taken[moved]) colour = moved, taken[moved] = true;
        }
      }
      next.erase(std::remove(next.begin(), next.end(), -1), next.end());
    }
    if (next == centres) break;
    centres = std::move(next);
  }
  return centres;
}

}  // namespace quillpix
