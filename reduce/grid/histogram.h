// What a picture holds, counted on the level grid: its distinct colours and, per cell, its
// pixels and their mean colour.
#ifndef QUILLPIX_REDUCE_GRID_HISTOGRAM_H_
#define QUILLPIX_REDUCE_GRID_HISTOGRAM_H_

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "colour/colour_space.h"
#include "image/colour.h"
#include "vkm/colour_word.h"

namespace quillpix {

// Distinct 24-bit colours: a bit for each colour when the picture is large, a sorted list when
// it is small (the bits alone are 2 MiB, as much as sorting 65536 colours costs).
class ColourCounter {
 public:
  explicit ColourCounter(uint64_t pixels) {
    if (pixels > kListUpTo) {
      seen_.assign((uint64_t{1} << 24) / 64, 0);
    } else {
      listed_.reserve(static_cast<size_t>(pixels));
    }
  }
  void add(uint32_t rgb) {
    if (seen_.empty()) {
      listed_.push_back(rgb);
      return;
    }
    uint64_t& word = seen_[rgb / 64];
    const uint64_t bit = uint64_t{1} << (rgb % 64);
    if ((word & bit) == 0) word |= bit, ++count_;
  }
  uint64_t count() {
    if (!seen_.empty()) return count_;
    std::sort(listed_.begin(), listed_.end());
    return static_cast<uint64_t>(std::unique(listed_.begin(), listed_.end()) - listed_.begin());
  }

 private:
  static constexpr uint64_t kListUpTo = uint64_t{1} << 16;
  std::vector<uint64_t> seen_;
  std::vector<uint32_t> listed_;
  uint64_t count_ = 0;
};

// The opaque pixels of a picture counted on the level grid: per cell (the colour its pixels
// round to) the pixel count and the sum of their linear light.
class LevelHistogram {
 public:
  struct Cell {
    ColourLevels levels;
    uint64_t count = 0;
    LinearRgb mean;  // of the pixels' own colours, not of the cell's
    OkLab lab;       // of `mean`
  };

  explicit LevelHistogram(const RgbaPicture& picture);

  // The cells of several pictures together, each picture counted with its weight as if it had
  // kMergedPixels pixels times the weight, whatever its size (a cell keeps at least one pixel),
  // in the order of their first pixel, pictures in turn. Distinct colours are not counted.
  static LevelHistogram merged(std::span<const LevelHistogram* const> pictures,
                               std::span<const double> weights);
  static constexpr double kMergedPixels = 1 << 20;

  // The cells that hold pixels, in the order of their first pixel (rows top first).
  const std::vector<Cell>& cells() const { return cells_; }
  uint64_t opaquePixels() const { return opaquePixels_; }
  bool hasTransparentPixels() const { return transparentPixels_ > 0; }
  // Distinct 8-bit colours among the opaque pixels.
  uint64_t distinctColours() const { return distinctColours_; }

 private:
  LevelHistogram() = default;

  std::vector<Cell> cells_;
  uint64_t opaquePixels_ = 0;
  uint64_t transparentPixels_ = 0;
  uint64_t distinctColours_ = 0;
};

}  // namespace quillpix

#endif  // QUILLPIX_REDUCE_GRID_HISTOGRAM_H_
