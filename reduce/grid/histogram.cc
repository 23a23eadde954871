#include "reduce/grid/histogram.h"

#include <array>

#include "reduce/grid/level_grid.h"

namespace quillpix {

LevelHistogram::LevelHistogram(const RgbaPicture& picture) {
  std::vector<int32_t> slot(kGridCells, -1);  // a cell's place in cells_
  ColourCounter colours(uint64_t{picture.width()} * picture.height());
  std::vector<std::array<double, 3>> sums;
  for (uint32_t y = 0; y < picture.height(); ++y) {
    const uint8_t* pixel = picture.row(y);
    for (uint32_t x = 0; x < picture.width(); ++x, pixel += 4) {
      if (pixel[3] < kOpaqueAlpha) {
        ++transparentPixels_;
        continue;
      }
      ++opaquePixels_;
      colours.add(colourKey(pixel));
      const ColourLevels levels = levelsOfPixel(pixel);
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

}  // namespace quillpix
