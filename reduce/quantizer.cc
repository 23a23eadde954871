#include "reduce/quantizer.h"

#include <algorithm>
#include <array>
#include <limits>

namespace quillpix {
namespace {

// A point of the space clusters are made in.
using Point = ColourPoint;

Point toSpace(const LinearRgb& c, ClusterSpace space) {
  if (space == ClusterSpace::kLinear) return {c.red, c.green, c.blue};
  const OkLab lab = toOkLab(c);
  return {lab.l, lab.a, lab.b};
}

LinearRgb fromSpace(const Point& p, ClusterSpace space) {
  return space == ClusterSpace::kLinear ? LinearRgb{p.x, p.y, p.z} : fromOkLab({p.x, p.y, p.z});
}

int cellIndex(const ColourLevels& levels) {
  return (levels.red * kLevelCount + levels.green) * kLevelCount + levels.blue;
}

ColourLevels cellLevels(int index) {
  return {static_cast<uint8_t>(index / (kLevelCount * kLevelCount)),
          static_cast<uint8_t>(index / kLevelCount % kLevelCount),
          static_cast<uint8_t>(index % kLevelCount)};
}

// Every colour of the level grid, as the target shows it, in each space.
const std::vector<Point>& gridPoints(ClusterSpace space) {
  auto make = [](ClusterSpace in) {
    std::vector<Point> points(kGridCells);
    for (int i = 0; i < kGridCells; ++i) points[i] = toSpace(levelsToLinear(cellLevels(i)), in);
    return points;
  };
  static const std::vector<Point> lab = make(ClusterSpace::kOkLab);
  static const std::vector<Point> linear = make(ClusterSpace::kLinear);
  return space == ClusterSpace::kLinear ? linear : lab;
}

// The colours a palette entry may take, and the one nearest to a point.
class TargetColours {
 public:
  TargetColours(bool fullColour, ClusterSpace space)
      : fullColour_(fullColour), space_(space), grid_(gridPoints(space)) {
    if (fullColour) return;
    for (uint8_t r = 0; r <= 24; r += 8) {
      for (uint8_t g = 0; g <= 24; g += 8) {
        for (uint8_t b = 0; b <= 24; b += 8) cut_.push_back(cellIndex({r, g, b}));
      }
    }
  }

  const std::vector<Point>& grid() const { return grid_; }

  // The grid cell of the nearest allowed colour.
  int nearest(const Point& point) const {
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

 private:
  bool fullColour_;
  ClusterSpace space_;
  const std::vector<Point>& grid_;
  std::vector<int> cut_;
};

// A histogram cell as a weighted point of the cluster space.
struct WeightedPoint {
  Point point;
  double weight;
};

std::vector<WeightedPoint> histogramPoints(const LevelHistogram& histogram, ClusterSpace space) {
  std::vector<WeightedPoint> points;
  for (const LevelHistogram::Cell& cell : histogram.cells()) {
    const Point point = space == ClusterSpace::kLinear ? toSpace(cell.mean, space)
                                                       : Point{cell.lab.l, cell.lab.a, cell.lab.b};
    points.push_back({point, static_cast<double>(cell.count)});
  }
  return points;
}

// Sums over a set of cells: pixel count, count-weighted coordinates and count-weighted squared
// norm.
struct Moments {
  double weight = 0, x = 0, y = 0, z = 0, square = 0;
  Moments& operator+=(const Moments& o) {
    weight += o.weight, x += o.x, y += o.y, z += o.z, square += o.square;
    return *this;
  }
  Moments& operator-=(const Moments& o) {
    weight -= o.weight, x -= o.x, y -= o.y, z -= o.z, square -= o.square;
    return *this;
  }
  // Sum of squared distances from the mean.
  double variance() const { return weight > 0 ? square - (x * x + y * y + z * z) / weight : 0; }
  Point mean() const {
    return {static_cast<float>(x / weight), static_cast<float>(y / weight),
            static_cast<float>(z / weight)};
  }
};

// Xiaolin Wu's colour quantiser ("Efficient Statistical Computations for Optimal Color
// Quantization", Graphics Gems II, 1991) on the level grid: boxes of cells are split, the one
// of largest variance first, where the split leaves the least variance.
class WuSplitter {
 public:
  WuSplitter(const LevelHistogram& histogram, const std::vector<WeightedPoint>& points)
      : sums_(kSide * kSide * kSide) {
    for (size_t i = 0; i < points.size(); ++i) {
      const ColourLevels& levels = histogram.cells()[i].levels;
      const Point& p = points[i].point;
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

  // The means of at most `count` boxes.
  std::vector<Point> split(int count) {
    std::vector<Box> boxes = {Box{{0, 0, 0}, {kLevelCount, kLevelCount, kLevelCount}}};
    std::vector<double> variances = {volume(boxes[0]).variance()};
    while (static_cast<int>(boxes.size()) < count) {
      // Split the box of largest variance that can be split.
      int chosen = -1;
      for (size_t i = 0; i < boxes.size(); ++i) {
        if (variances[i] > 0 && (chosen < 0 || variances[i] > variances[chosen])) chosen = int(i);
      }
      if (chosen < 0) break;
      Box upper;
      if (!cut(boxes[chosen], upper)) {
        variances[chosen] = 0;
        continue;
      }
      boxes.push_back(upper);
      variances[chosen] = volume(boxes[chosen]).variance();
      variances.push_back(volume(upper).variance());
    }
    std::vector<Point> means;
    for (const Box& box : boxes) {
      const Moments m = volume(box);
      if (m.weight > 0) means.push_back(m.mean());
    }
    return means;
  }

 private:
  static constexpr int kSide = kLevelCount + 1;

  // Cells low+1 .. high on each axis (cumulative-table coordinates).
  struct Box {
    std::array<int, 3> low, high;
  };

  Moments& at(int r, int g, int b) { return sums_[(r * kSide + g) * kSide + b]; }
  const Moments& at(int r, int g, int b) const { return sums_[(r * kSide + g) * kSide + b]; }

  Moments volume(const Box& box) const {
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
  // variance); `box` keeps the lower half. False when no cut leaves pixels on both sides.
  bool cut(Box& box, Box& upper) const {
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

  std::vector<Moments> sums_;
};

// Lloyd's k-means over the histogram's cells, each centre snapped to an allowed colour after
// every update so that the palette is optimised where it will really lie. A centre that loses
// all its cells, or snaps onto another's colour, moves to the cell served worst.
// The first `fixedCount` centres stay where they are; cells still go to them when they are
// nearest.
std::vector<int> refine(const std::vector<WeightedPoint>& cells, std::vector<int> centres,
                        const TargetColours& targets, size_t fixedCount = 0) {
  constexpr int kMaxRounds = 24;
  const std::vector<Point>& grid = targets.grid();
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

}  // namespace

LevelHistogram::LevelHistogram(const RgbaPicture& picture) {
  std::vector<int32_t> slot(kGridCells, -1);  // a cell's place in cells_
  ColourCounter colours(uint64_t{picture.width()} * picture.height());
  std::array<uint8_t, 256> level{};
  for (int v = 0; v < 256; ++v) level[v] = scaleComponent(static_cast<uint8_t>(v));
  std::vector<std::array<double, 3>> sums;
  for (uint32_t y = 0; y < picture.height(); ++y) {
    const uint8_t* pixel = picture.row(y);
    for (uint32_t x = 0; x < picture.width(); ++x, pixel += 4) {
      if (pixel[3] < kOpaqueAlpha) {
        ++transparentPixels_;
        continue;
      }
      ++opaquePixels_;
      colours.add(uint32_t{pixel[0]} << 16 | uint32_t{pixel[1]} << 8 | pixel[2]);
      const ColourLevels levels = {level[pixel[0]], level[pixel[1]], level[pixel[2]]};
      int32_t& place = slot[cellIndex(levels)];
      if (place < 0) {
        place = static_cast<int32_t>(cells_.size());
        cells_.push_back({levels, 0, {}, {}});
        sums.push_back({0, 0, 0});
      }
      const LinearRgb linear = toLinear(pixel[0], pixel[1], pixel[2]);
      ++cells_[place].count;
      sums[place][0] += linear.red;
      sums[place][1] += linear.green;
      sums[place][2] += linear.blue;
    }
  }
  distinctColours_ = colours.count();
  for (size_t i = 0; i < cells_.size(); ++i) {
    const double n = static_cast<double>(cells_[i].count);
    cells_[i].mean = {static_cast<float>(sums[i][0] / n), static_cast<float>(sums[i][1] / n),
                      static_cast<float>(sums[i][2] / n)};
    cells_[i].lab = toOkLab(cells_[i].mean);
  }
}

LevelHistogram LevelHistogram::merged(std::span<const LevelHistogram* const> pictures,
                                      std::span<const double> weights) {
  LevelHistogram all;
  std::vector<int32_t> slot(kGridCells, -1);
  std::vector<std::array<double, 3>> sums;
  for (size_t p = 0; p < pictures.size(); ++p) {
    const LevelHistogram& picture = *pictures[p];
    if (picture.hasTransparentPixels()) all.transparentPixels_ += picture.transparentPixels_;
    if (picture.opaquePixels_ == 0) continue;
    const double scale = kMergedPixels * weights[p] / static_cast<double>(picture.opaquePixels_);
    for (const Cell& cell : picture.cells_) {
      const uint64_t count =
          std::max<uint64_t>(1, static_cast<uint64_t>(static_cast<double>(cell.count) * scale));
      int32_t& place = slot[cellIndex(cell.levels)];
      if (place < 0) {
        place = static_cast<int32_t>(all.cells_.size());
        all.cells_.push_back({cell.levels, 0, {}, {}});
        sums.push_back({0, 0, 0});
      }
      all.cells_[place].count += count;
      all.opaquePixels_ += count;
      const double n = static_cast<double>(count);
      sums[place][0] += n * cell.mean.red;
      sums[place][1] += n * cell.mean.green;
      sums[place][2] += n * cell.mean.blue;
    }
  }
  for (size_t i = 0; i < all.cells_.size(); ++i) {
    const double n = static_cast<double>(all.cells_[i].count);
    all.cells_[i].mean = {static_cast<float>(sums[i][0] / n), static_cast<float>(sums[i][1] / n),
                          static_cast<float>(sums[i][2] / n)};
    all.cells_[i].lab = toOkLab(all.cells_[i].mean);
  }
  return all;
}

bool paletteIsExact(const LevelHistogram& histogram, int count, bool fullColour) {
  if (static_cast<int>(histogram.cells().size()) > count) return false;
  if (fullColour) return true;
  return std::all_of(histogram.cells().begin(), histogram.cells().end(),
                     [](const LevelHistogram::Cell& cell) { return isCutColour(cell.levels); });
}

std::vector<std::vector<ColourLevels>> choosePalettes(const LevelHistogram& histogram, int count,
                                                      bool fullColour, ClusterSpace space,
                                                      std::span<const float> spreads) {
  std::vector<ColourLevels> palette;
  if (paletteIsExact(histogram, count, fullColour)) {
    for (const LevelHistogram::Cell& cell : histogram.cells()) palette.push_back(cell.levels);
    return {palette};
  }
  if (!fullColour && count >= 64) {
    // Every colour of the limit is available: only the mapping matters.
    for (uint8_t r = 0; r <= 24; r += 8) {
      for (uint8_t g = 0; g <= 24; g += 8) {
        for (uint8_t b = 0; b <= 24; b += 8) palette.push_back({r, g, b});
      }
    }
    return {palette};
  }
  const TargetColours targets(fullColour, space);
  const std::vector<WeightedPoint> points = histogramPoints(histogram, space);
  std::vector<int> centres;
  std::vector<bool> taken(kGridCells, false);
  for (const Point& mean : WuSplitter(histogram, points).split(count)) {
    const int cell = targets.nearest(mean);
    if (!taken[cell]) centres.push_back(cell), taken[cell] = true;
  }
  centres = refine(points, centres, targets);
  std::vector<std::vector<ColourLevels>> palettes(1);
  for (int cell : centres) palettes[0].push_back(cellLevels(cell));

  // Each spread moves every colour away from the picture's mean, so that dithering can reach
  // the colours at the edges of the picture's range, not only those between the cluster means.
  Moments all;
  for (const WeightedPoint& p : points) {
    all.weight += p.weight, all.x += p.weight * p.point.x, all.y += p.weight * p.point.y;
    all.z += p.weight * p.point.z;
  }
  const Point mean = all.mean();
  for (float spread : spreads) {
    const float scale = 1 + spread;
    std::vector<bool> used(kGridCells, false);
    std::vector<ColourLevels> spreadPalette;
    for (int centre : centres) {
      const Point& p = targets.grid()[centre];
      int moved = targets.nearest({mean.x + scale * (p.x - mean.x), mean.y + scale * (p.y - mean.y),
                                   mean.z + scale * (p.z - mean.z)});
      if (used[moved]) moved = centre;
      if (!used[moved]) spreadPalette.push_back(cellLevels(moved)), used[moved] = true;
    }
    palettes.push_back(std::move(spreadPalette));
  }
  return palettes;
}

std::vector<std::vector<ColourLevels>> choosePalettesBeside(const LevelHistogram& histogram,
                                                            std::span<const ColourLevels> fixed,
                                                            int count, bool fullColour,
                                                            ClusterSpace space,
                                                            std::span<const float> spreads) {
  std::vector<ColourLevels> palette(fixed.begin(), fixed.end());
  const size_t freeCount = count > static_cast<int>(fixed.size()) ? count - fixed.size() : 0;
  std::vector<bool> taken(kGridCells, false);
  for (const ColourLevels& levels : fixed) taken[cellIndex(levels)] = true;
  // The picture's own colours that no fixed entry has, when they fit: the palette is exact.
  std::vector<ColourLevels> missing;
  for (const LevelHistogram::Cell& cell : histogram.cells()) {
    if (!taken[cellIndex(cell.levels)]) missing.push_back(cell.levels);
  }
  const bool missingAllowed =
      fullColour || std::all_of(missing.begin(), missing.end(), isCutColour);
  if (missing.size() <= freeCount && missingAllowed) {
    palette.insert(palette.end(), missing.begin(), missing.end());
    return {palette};
  }
  const TargetColours targets(fullColour, space);
  const std::vector<Point>& grid = targets.grid();
  if (!fullColour) {
    std::vector<ColourLevels> unused;
    for (uint8_t r = 0; r <= 24; r += 8) {
      for (uint8_t g = 0; g <= 24; g += 8) {
        for (uint8_t b = 0; b <= 24; b += 8) {
          if (!taken[cellIndex({r, g, b})]) unused.push_back({r, g, b});
        }
      }
    }
    if (unused.size() <= freeCount) {
      palette.insert(palette.end(), unused.begin(), unused.end());
      return {palette};
    }
  }

  // The variance-splitting start sees each cell weighted by how badly the fixed entries serve
  // it, so that the new colours go where they are missing rather than beside the fixed ones.
  const std::vector<WeightedPoint> points = histogramPoints(histogram, space);
  std::vector<WeightedPoint> unserved = points;
  for (WeightedPoint& p : unserved) {
    float nearest = std::numeric_limits<float>::max();
    for (const ColourLevels& levels : fixed) {
      nearest = std::min(nearest, squaredDistance(grid[cellIndex(levels)], p.point));
    }
    p.weight *= nearest;
  }
  std::vector<int> centres;
  for (const ColourLevels& levels : fixed) centres.push_back(cellIndex(levels));
  for (const Point& mean : WuSplitter(histogram, unserved).split(static_cast<int>(freeCount))) {
    const int cell = targets.nearest(mean);
    if (!taken[cell]) centres.push_back(cell), taken[cell] = true;
  }
  centres = refine(points, centres, targets, fixed.size());
  std::vector<std::vector<ColourLevels>> palettes(1, palette);
  for (size_t c = fixed.size(); c < centres.size(); ++c) {
    palettes[0].push_back(cellLevels(centres[c]));
  }

  // As in choosePalettes, the spreads move the new colours out from the picture's mean.
  Moments all;
  for (const WeightedPoint& p : points) {
    all.weight += p.weight, all.x += p.weight * p.point.x, all.y += p.weight * p.point.y;
    all.z += p.weight * p.point.z;
  }
  if (all.weight <= 0) return palettes;
  const Point mean = all.mean();
  for (float spread : spreads) {
    const float scale = 1 + spread;
    std::vector<bool> used(kGridCells, false);
    for (const ColourLevels& levels : fixed) used[cellIndex(levels)] = true;
    std::vector<ColourLevels> spreadPalette = palette;
    for (size_t c = fixed.size(); c < centres.size(); ++c) {
      const Point& p = grid[centres[c]];
      int moved = targets.nearest({mean.x + scale * (p.x - mean.x), mean.y + scale * (p.y - mean.y),
                                   mean.z + scale * (p.z - mean.z)});
      if (used[moved]) moved = centres[c];
      if (!used[moved]) spreadPalette.push_back(cellLevels(moved)), used[moved] = true;
    }
    palettes.push_back(std::move(spreadPalette));
  }
  return palettes;
}

std::vector<ColourLevels> choosePalette(const LevelHistogram& histogram, int count,
                                        bool fullColour) {
  return choosePalettes(histogram, count, fullColour, ClusterSpace::kOkLab, {}).front();
}

std::vector<ColourLevels> neighbourColours(const ColourLevels& colour, bool fullColour) {
  const int step = fullColour ? 1 : 8;
  std::vector<ColourLevels> neighbours;
  for (int channel = 0; channel < 3; ++channel) {
    for (int direction : {-step, step}) {
      ColourLevels moved = colour;
      uint8_t& level = channel == 0 ? moved.red : channel == 1 ? moved.green : moved.blue;
      const int next = level + direction;
      if (next < 0 || next > 24) continue;
      level = static_cast<uint8_t>(next);
      neighbours.push_back(moved);
    }
  }
  return neighbours;
}

}  // namespace quillpix
