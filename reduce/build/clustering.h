// Clustering a histogram's cells into palette colours: the space it is done in, the target
// colours a centre may take, Wu's variance split for a start and k-means to refine it.
#ifndef QUILLPIX_REDUCE_BUILD_CLUSTERING_H_
#define QUILLPIX_REDUCE_BUILD_CLUSTERING_H_

#include <array>
#include <cstddef>
#include <vector>

#include "colour/colour_space.h"
#include "reduce/grid/histogram.h"
#include "vkm/colour_word.h"

namespace quillpix {

// The space in which colours are clustered: OKLab, where distance follows what the eye sees,
// or linear light, where means are what a blur (and dithering) averages to.
enum class ClusterSpace { kOkLab, kLinear };

ColourPoint toSpace(const LinearRgb& colour, ClusterSpace space);
LinearRgb fromSpace(const ColourPoint& point, ClusterSpace space);

// A histogram cell as a weighted point of the cluster space.
struct WeightedPoint {
  ColourPoint point;
  double weight;
};
std::vector<WeightedPoint> histogramPoints(const LevelHistogram& histogram, ClusterSpace space);

// Sums over a set of points: weight, weighted coordinates and weighted squared norm.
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
  // The weighted sum of squared distances from the mean.
  double squaredDeviations() const {
    return weight > 0 ? square - (x * x + y * y + z * z) / weight : 0;
  }
  ColourPoint mean() const {
    return {static_cast<float>(x / weight), static_cast<float>(y / weight),
            static_cast<float>(z / weight)};
  }
};

// The colours a palette entry may take (any grid colour, or the 64 of the limit), and the one
// nearest to a point.
class TargetColours {
 public:
  TargetColours(bool fullColour, ClusterSpace space);
  // Every colour of the level grid in the cluster space, by cell.
  const std::vector<ColourPoint>& grid() const { return grid_; }
  // The grid cell of the nearest allowed colour.
  int nearest(const ColourPoint& point) const;

 private:
  bool fullColour_;
  ClusterSpace space_;
  const std::vector<ColourPoint>& grid_;
  std::vector<int> cut_;
};

// Xiaolin Wu's colour quantiser ("Efficient Statistical Computations for Optimal Color
// Quantization", Graphics Gems II, 1991) on the level grid: boxes of cells are split, the one
// of largest variance first, where the split leaves the least variance. `points` are the
// histogram's cells, weighted as the caller wants them split.
class WuSplitter {
 public:
  WuSplitter(const LevelHistogram& histogram, const std::vector<WeightedPoint>& points);
  // The means of at most `count` boxes.
  std::vector<ColourPoint> split(int count);

 private:
  static constexpr int kSide = kLevelCount + 1;
  // Cells low+1 .. high on each axis (cumulative-table coordinates).
  struct Box {
    std::array<int, 3> low, high;
  };
  Moments& at(int r, int g, int b) { return sums_[(r * kSide + g) * kSide + b]; }
  const Moments& at(int r, int g, int b) const { return sums_[(r * kSide + g) * kSide + b]; }
  Moments volume(const Box& box) const;
  bool cut(Box& box, Box& upper) const;

  std::vector<Moments> sums_;
};

// Lloyd's k-means over the cells, each centre (a grid cell) snapped to an allowed colour after
// every update so that the palette is optimised where it will really lie. A centre that loses
// all its cells, or snaps onto another's colour, moves to the cell served worst. The first
// `fixedCount` centres stay where they are; cells still go to them when they are nearest.
std::vector<int> refineCentres(const std::vector<WeightedPoint>& cells, std::vector<int> centres,
                               const TargetColours& targets, size_t fixedCount = 0);

}  // namespace quillpix

#endif  // QUILLPIX_REDUCE_BUILD_CLUSTERING_H_
