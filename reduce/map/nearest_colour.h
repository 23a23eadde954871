// The palette entry nearest to a colour, in the space a mapping matches colours in.
#ifndef QUILLPIX_REDUCE_MAP_NEAREST_COLOUR_H_
#define QUILLPIX_REDUCE_MAP_NEAREST_COLOUR_H_

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "colour/colour_space.h"
#include "reduce/grid/level_grid.h"
#include "reduce/map/mapping.h"
#include "vkm/colour_word.h"

namespace quillpix {

// The palette entry nearest to a point of one colour space.
class NearestColour {
 public:
  // Points searched for will mostly lie in the box from `low` to `high`; others are answered by
  // looking at every entry.
  NearestColour(std::span<const ColourPoint> colours, const ColourPoint& low,
                const ColourPoint& high);
  uint8_t find(const ColourPoint& point) const;

 private:
  static constexpr int kCellsPerSide = 32;
  static constexpr int kCoarseCellsPerSide = 16;

  // Entries and their coordinates side by side, so that a search runs through one short array.
  struct Candidates {
    std::vector<uint8_t> entries;
    std::vector<float> coordinates;  // x, y and z of each entry in turn
  };

  uint8_t findAmong(const ColourPoint& point, const Candidates& candidates) const;
  uint8_t findAmongAll(const ColourPoint& point) const;
  // The entries that can be nearest to some point of a cell: made when the cell is first asked.
  const Candidates& candidates(int cell) const;
  // The entries of `among` that can be nearest to some point of the cell at `at` of a grid of
  // `cellsPerSide` cells a side.
  std::vector<uint8_t> listFor(const int at[3], int cellsPerSide,
                               std::span<const uint8_t> among) const;

  // The palette as three arrays, searched whole when it is small.
  std::vector<float> xs_, ys_, zs_;
  std::vector<uint8_t> all_;
  float low_[3], cellSize_[3];
  mutable std::vector<uint8_t> asked_;  // searches of each cell so far; empty for small palettes
  mutable std::vector<Candidates> cells_;
  mutable std::vector<std::vector<uint8_t>> coarse_;
  mutable std::vector<bool> cellMade_, coarseMade_;
};

// The price of lightness away from the pixel's own, against the squared CIELAB distance to the
// colour asked for: tuned on the benchmark pictures by both judges of bench/quality.
inline constexpr float kLightnessPrice = 0.15f;

// The palette's colours in linear light, and a search for the nearest in the space a mapping
// matches colours in.
class PaletteColours {
 public:
  PaletteColours(std::span<const ColourLevels> palette, Matching matching);

  // The entry nearest to a colour in linear light.
  uint8_t nearest(const LinearRgb& colour) const { return nearest_->find(inSpace(colour)); }

  // The entry whose lightness-priced distance to `wanted` is least, for a pixel whose own colour
  // has the lightness `ownLightness` (cieLightness). (Lw - Lc)^2 + p (Lc - Lo)^2 is
  // (1 + p) (Lc - L')^2 plus a constant, with L' the mean of Lw and Lo weighted 1 : p, so it is
  // the nearest entry on a stretched lightness axis.
  uint8_t nearestPriced(const LinearRgb& wanted, float ownLightness) const;

  Matching matching() const { return matching_; }
  const EntriesByLevels& entries() const { return entries_; }
  const std::vector<LinearRgb>& linear() const { return linear_; }

 private:
  ColourPoint inSpace(const LinearRgb& colour) const;

  Matching matching_;
  EntriesByLevels entries_;
  std::vector<LinearRgb> linear_;
  std::optional<NearestColour> nearest_;
};

}  // namespace quillpix

#endif  // QUILLPIX_REDUCE_MAP_NEAREST_COLOUR_H_
