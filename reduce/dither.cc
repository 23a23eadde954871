#include "reduce/dither.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>

#include "base/parallel.h"
#include "reduce/quantizer.h"

namespace quillpix {
namespace {

// Bayer's 8 x 8 threshold matrix (B. E. Bayer, "An optimum method for two-level rendition of
// continuous-tone pictures", 1973): every threshold 0 to 63 once, spread as evenly as possible.
constexpr uint8_t kBayer[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
    {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
    {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21},
};

// Palettes up to this size are searched entry by entry.
constexpr size_t kSmallPalette = 32;

// The whole-palette search works on this many entries at a time; padding entries lie here.
constexpr size_t kSearchLanes = 8;
constexpr float kFarAway = 1e30f;
constexpr uint8_t kWholeSearchesPerCell = 4;

// Candidates mixed by an ordered-dither plan; the threshold matrix picks one of them.
constexpr int kPlanSize = 16;

// How much of the error so far each further candidate of a plan tries to make up (Knoll's
// pattern dithering, as described by J. Yliluoma, "Arbitrary-palette positional dithering
// algorithm", 2011).
constexpr float kPlanErrorShare = 0.75f;

// A neighbour that takes a share of a pixel's error: `ahead` pixels along the row in the
// direction of travel, `down` rows below.
struct Share {
  int ahead, down;
  float weight;
};

// Floyd and Steinberg's weights ("An adaptive algorithm for spatial greyscale", 1976).
constexpr Share kFloydSteinberg[] = {
    {1, 0, 7.0f / 16}, {-1, 1, 3.0f / 16}, {0, 1, 5.0f / 16}, {1, 1, 1.0f / 16}};
// Sierra's three-neighbour "Lite" filter (F. Sierra, 1990): the error goes to fewer, nearer
// neighbours, which keeps the dots of sparse patterns apart.
constexpr Share kSierraLite[] = {{1, 0, 2.0f / 4}, {-1, 1, 1.0f / 4}, {0, 1, 1.0f / 4}};

// The carried error, in 8-bit steps of any component, below which a pixel whose own levels are
// an entry takes it (about half a level).
constexpr float kDeadZone = 4.0f;

// The price of lightness away from the pixel's own, against the squared CIELAB distance to the
// colour asked for: tuned on the benchmark pictures by both judges of bench/quality.
constexpr float kLightnessPrice = 0.15f;

// The largest error, per channel in linear light, that a pixel hands on. Where the palette
// cannot come near a colour, an unbounded error would grow across the whole region and then
// spill over its edges.
constexpr float kMaxCarriedError = 0.3f;

// Error is not carried across an edge: the share a neighbour takes falls from all of it to
// nothing as its own colour moves this far (in linear light) from the pixel's. Otherwise the
// error of one flat area spills into the next and pixel art comes out noisy.
constexpr float kEdgeDistance = 0.3f;

float luminance(const LinearRgb& c) {
  return 0.2126f * c.red + 0.7152f * c.green + 0.0722f * c.blue;  // Rec. 709 / sRGB weights
}

ColourPoint asPoint(const LinearRgb& c) {
  return {c.red, c.green, c.blue};
}

ColourPoint asPoint(const OkLab& c) {
  return {c.l, c.a, c.b};
}

LinearRgb clampUnit(LinearRgb c) {
  return {std::clamp(c.red, 0.0f, 1.0f), std::clamp(c.green, 0.0f, 1.0f),
          std::clamp(c.blue, 0.0f, 1.0f)};
}

// Ordered-dither plans, one per 24-bit colour, made when first asked for.
class PlanCache {
 public:
  using Plan = std::array<uint8_t, kPlanSize>;

  using Chooser = std::function<uint8_t(const LinearRgb& attempt, const LinearRgb& goal)>;
  PlanCache(Chooser choose, std::span<const LinearRgb> colours)
      : choose_(std::move(choose)), colours_(colours), slots_(1024) {}

  const Plan& plan(uint32_t rgb) {
    if (2 * (used_ + 1) > slots_.size()) grow();
    Slot& slot = find(rgb);
    if (!slot.used) {
      slot.used = true;
      slot.key = rgb;
      slot.plan = makePlan(rgb);
      ++used_;
    }
    return slot.plan;
  }

 private:
  struct Slot {
    bool used = false;
    uint32_t key = 0;
    Plan plan{};
  };

  Slot& find(uint32_t rgb) {
    size_t at = (rgb * 2654435761u) & (slots_.size() - 1);
    while (slots_[at].used && slots_[at].key != rgb) at = (at + 1) & (slots_.size() - 1);
    return slots_[at];
  }

  void grow() {
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    for (const Slot& slot : old) {
      if (slot.used) find(slot.key) = slot;
    }
  }

  // The candidates whose mix comes nearest the colour, darkest first.
  Plan makePlan(uint32_t rgb) const {
    const LinearRgb goal = toLinear(uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb));
    LinearRgb error;
    Plan plan;
    for (uint8_t& candidate : plan) {
      const LinearRgb attempt = clampUnit({goal.red + error.red * kPlanErrorShare,
                                           goal.green + error.green * kPlanErrorShare,
                                           goal.blue + error.blue * kPlanErrorShare});
      candidate = choose_(attempt, goal);
      const LinearRgb& got = colours_[candidate];
      error.red += goal.red - got.red;
      error.green += goal.green - got.green;
      error.blue += goal.blue - got.blue;
    }
    std::sort(plan.begin(), plan.end(), [&](uint8_t x, uint8_t y) {
      return luminance(colours_[x]) < luminance(colours_[y]);
    });
    return plan;
  }

  Chooser choose_;
  std::span<const LinearRgb> colours_;
  std::vector<Slot> slots_;
  size_t used_ = 0;
};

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

namespace {

// The box linear light asked for lies in, and the boxes around the OKLab and the CIELAB (divided
// by 100) of that cube, which points asked for in those spaces lie in (rounded outwards).
constexpr ColourPoint kLinearLow = {0, 0, 0}, kLinearHigh = {1, 1, 1};
constexpr ColourPoint kOkLabLow = {0, -0.24f, -0.32f}, kOkLabHigh = {1, 0.28f, 0.21f};
constexpr ColourPoint kCieLabLow = {0, -0.87f, -1.08f}, kCieLabHigh = {1, 0.99f, 0.95f};

// The palette's colours in linear light, and a search for the nearest in the space a mapping
// matches colours in.
class PaletteColours {
 public:
  PaletteColours(std::span<const ColourLevels> palette, Matching matching)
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

  // The entry nearest to a colour in linear light.
  uint8_t nearest(const LinearRgb& colour) const { return nearest_->find(inSpace(colour)); }

  // The entry whose lightness-priced distance to `wanted` is least, for a pixel whose own colour
  // has the lightness `ownLightness` (cieLightness). (Lw - Lc)^2 + p (Lc - Lo)^2 is
  // (1 + p) (Lc - L')^2 plus a constant, with L' the mean of Lw and Lo weighted 1 : p, so it is
  // the nearest entry on a stretched lightness axis.
  uint8_t nearestPriced(const LinearRgb& wanted, float ownLightness) const {
    ColourPoint point = toCieLabPoint(wanted);
    point.x = (point.x + kLightnessPrice * ownLightness) / (1 + kLightnessPrice);
    return nearest_->find(scaleLightness(point));
  }

  Matching matching() const { return matching_; }
  const EntriesByLevels& entries() const { return entries_; }
  const std::vector<LinearRgb>& linear() const { return linear_; }
  const NearestColour& search() const { return *nearest_; }

 private:
  static ColourPoint scaleLightness(ColourPoint point) {
    point.x *= std::sqrt(1 + kLightnessPrice);
    return point;
  }

  ColourPoint inSpace(const LinearRgb& colour) const {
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

  Matching matching_;
  EntriesByLevels entries_;
  std::vector<LinearRgb> linear_;
  std::optional<NearestColour> nearest_;
};

// Rows handed to one thread at a time where pixels are worked on independently.
constexpr uint32_t kRowsPerBand = 64;

// Answers kept by a hash of what they answer: 2^14 of them, and a key no colour has.
constexpr uint32_t kRememberedBits = 14;
constexpr uint32_t kNoKey = 0xFFFFFFFF;

// Pictures this tall are mapped in two halves at once.
constexpr uint32_t kSplitFromRows = 256;

bool isTransparent(const uint8_t* pixel) {
  return pixel[3] < kOpaqueAlpha;
}

// Visits the opaque pixels of rows [firstRow, endRow) that no entry is forced on, and writes
// what `indexOf(pixel, x, y)` gives for each; the others get the transparent index or their
// forced entry.
template <typename IndexOf>
void mapFreePixels(const RgbaPicture& picture, uint32_t firstRow, uint32_t endRow,
                   uint8_t transparentIndex, const int16_t* forced, uint8_t* indices,
                   IndexOf indexOf) {
  for (uint32_t y = firstRow; y < endRow; ++y) {
    const uint8_t* pixel = picture.row(y);
    uint8_t* out = indices + uint64_t{y} * picture.width();
    const int16_t* mustTake = forced != nullptr ? forced + uint64_t{y} * picture.width() : nullptr;
    for (uint32_t x = 0; x < picture.width(); ++x, pixel += 4) {
      if (isTransparent(pixel)) {
        out[x] = transparentIndex;
      } else if (mustTake != nullptr && mustTake[x] >= 0) {
        out[x] = static_cast<uint8_t>(mustTake[x]);
      } else {
        out[x] = indexOf(pixel, x, y);
      }
    }
  }
}

// Every opaque pixel takes its nearest colour.
void mapNearest(const RgbaPicture& picture, const PaletteColours& colours, uint32_t firstRow,
                uint32_t endRow, uint8_t transparentIndex, const int16_t* forced,
                uint8_t* indices) {
  // The answer depends on the colour alone, and neighbours often share one: the last answer
  // for each of a few thousand colours is kept, by a hash of the colour.
  std::vector<uint32_t> keys(size_t{1} << kRememberedBits, kNoKey);
  std::vector<uint8_t> answers(keys.size());
  mapFreePixels(picture, firstRow, endRow, transparentIndex, forced, indices,
                [&](const uint8_t* pixel, uint32_t, uint32_t) {
                  const uint32_t rgb =
                      uint32_t{pixel[0]} << 16 | uint32_t{pixel[1]} << 8 | pixel[2];
                  const uint32_t slot = (rgb * 2654435761u) >> (32 - kRememberedBits);
                  if (keys[slot] != rgb) {
                    keys[slot] = rgb;
                    answers[slot] = colours.nearest(toLinear(pixel[0], pixel[1], pixel[2]));
                  }
                  return answers[slot];
                });
}

// Every opaque pixel takes the candidate of its colour's plan that the threshold matrix picks
// at its place.
void mapOrdered(const RgbaPicture& picture, const PaletteColours& colours, uint32_t firstRow,
                uint32_t endRow, uint8_t transparentIndex, const int16_t* forced,
                uint8_t* indices) {
  PlanCache plans(
      [&](const LinearRgb& attempt, const LinearRgb& goal) {
        return colours.matching() == Matching::kLightness
                   ? colours.nearestPriced(attempt, cieLightness(goal))
                   : colours.nearest(attempt);
      },
      colours.linear());
  mapFreePixels(picture, firstRow, endRow, transparentIndex, forced, indices,
                [&](const uint8_t* pixel, uint32_t x, uint32_t y) {
                  const uint32_t rgb =
                      uint32_t{pixel[0]} << 16 | uint32_t{pixel[1]} << 8 | pixel[2];
                  return plans.plan(rgb)[kBayer[y & 7][x & 7] * kPlanSize / 64];
                });
}

// Serpentine error diffusion in linear light: each pixel's error, clamped, goes to the
// neighbours `shares` names that are not yet mapped, less of it the farther their own colour
// lies from the pixel's.
void diffuseErrors(const RgbaPicture& picture, const PaletteColours& colours,
                   std::span<const Share> shares, const Mapping& mapping, uint32_t firstRow,
                   uint32_t endRow, uint8_t transparentIndex, const int16_t* forced,
                   uint8_t* indices) {
  const uint32_t width = picture.width(), height = picture.height();
  // Error carried to the row being mapped and to the row below, one pixel of margin each side.
  std::vector<LinearRgb> carried(width + 2), below(width + 2);
  // The linear light of the row being mapped and of the one below, for the edge test.
  std::vector<LinearRgb> ownRow(width), nextRow(width);
  std::vector<float> takenShares(shares.size() * width);
  auto linearRow = [&](uint32_t y, std::vector<LinearRgb>& into) {
    if (y >= height) return;
    const uint8_t* pixel = picture.row(y);
    for (uint32_t x = 0; x < width; ++x, pixel += 4)
      into[x] = toLinear(pixel[0], pixel[1], pixel[2]);
  };
  const bool priced = colours.matching() == Matching::kLightness;
  std::vector<uint32_t> lightnessKeys(priced ? size_t{1} << kRememberedBits : 0, kNoKey);
  std::vector<float> lightness(lightnessKeys.size());
  std::array<uint8_t, 256> level{};
  for (int v = 0; v < 256; ++v) level[v] = scaleComponent(static_cast<uint8_t>(v));
  linearRow(firstRow, nextRow);
  for (uint32_t y = firstRow; y < endRow; ++y) {
    const uint8_t* row = picture.row(y);
    uint8_t* out = indices + uint64_t{y} * width;
    ownRow.swap(nextRow);
    linearRow(y + 1, nextRow);
    const bool leftward = y & 1;
    const int forward = leftward ? -1 : 1;
    // What each neighbour takes of a pixel's error depends on the picture alone: it is worked out
    // for the whole row first, which keeps it off the chain of error from pixel to pixel. (A
    // neighbour beyond the last row is never given anything; its figure goes unused.)
    for (size_t s = 0; s < shares.size(); ++s) {
      const Share& share = shares[s];
      const std::vector<LinearRgb>& others = share.down == 0 ? ownRow : nextRow;
      float* taken = takenShares.data() + s * width;
      for (uint32_t x = 0; x < width; ++x) {
        const int nx = int(x) + share.ahead * forward;
        if (nx < 0 || nx >= int(width)) continue;
        taken[x] =
            mapping.acrossEdges
                ? share.weight
                : share.weight *
                      std::max(0.0f, 1.0f - std::sqrt(squaredDistance(ownRow[x], others[nx])) /
                                                kEdgeDistance);
      }
    }
    for (uint32_t step = 0; step < width; ++step) {
      const uint32_t x = leftward ? width - 1 - step : step;
      if (isTransparent(row + 4 * size_t{x})) {
        out[x] = transparentIndex;
        continue;
      }
      const int16_t mustTake = forced != nullptr ? forced[uint64_t{y} * width + x] : int16_t{-1};
      const LinearRgb& own = ownRow[x];
      const LinearRgb& extra = carried[x + 1];
      if (mapping.deadZone && mustTake < 0) {
        const uint8_t* pixel = row + 4 * size_t{x};
        const int entry =
            colours.entries().find({level[pixel[0]], level[pixel[1]], level[pixel[2]]});
        if (entry >= 0 && std::abs(linearToSrgb(own.red + extra.red) - pixel[0]) < kDeadZone &&
            std::abs(linearToSrgb(own.green + extra.green) - pixel[1]) < kDeadZone &&
            std::abs(linearToSrgb(own.blue + extra.blue) - pixel[2]) < kDeadZone) {
          out[x] = static_cast<uint8_t>(entry);
          continue;
        }
      }
      // A pixel that must take an entry takes it whatever error is carried to it, which dies
      // there; the error of its own colour against the entry is carried on, so that an area of
      // the entry's levels keeps its mean.
      const LinearRgb want =
          mustTake >= 0
              ? own
              : clampUnit({own.red + extra.red, own.green + extra.green, own.blue + extra.blue});
      uint8_t index;
      if (mustTake >= 0) {
        index = static_cast<uint8_t>(mustTake);
      } else if (priced) {
        // The own colour's lightness is kept by a hash of the colour: neighbours often share
        // one.
        const uint8_t* pixel = row + 4 * size_t{x};
        const uint32_t rgb = uint32_t{pixel[0]} << 16 | uint32_t{pixel[1]} << 8 | pixel[2];
        const uint32_t slot = (rgb * 2654435761u) >> (32 - kRememberedBits);
        if (lightnessKeys[slot] != rgb) {
          lightnessKeys[slot] = rgb;
          lightness[slot] = cieLightness(own);
        }
        index = colours.nearestPriced(want, lightness[slot]);
      } else {
        index = colours.nearest(want);
      }
      out[x] = index;
      const LinearRgb& got = colours.linear()[index];
      const LinearRgb error = {
          std::clamp(want.red - got.red, -kMaxCarriedError, kMaxCarriedError),
          std::clamp(want.green - got.green, -kMaxCarriedError, kMaxCarriedError),
          std::clamp(want.blue - got.blue, -kMaxCarriedError, kMaxCarriedError)};
      for (size_t s = 0; s < shares.size(); ++s) {
        const Share& share = shares[s];
        const int nx = int(x) + share.ahead * forward;
        if (nx < 0 || nx >= int(width) || y + share.down >= endRow) continue;
        const float taken = takenShares[s * width + x];
        LinearRgb& to = share.down == 0 ? carried[nx + 1] : below[nx + 1];
        to.red += error.red * taken, to.green += error.green * taken, to.blue += error.blue * taken;
      }
    }
    carried.swap(below);
    std::fill(below.begin(), below.end(), LinearRgb{});
  }
}

}  // namespace

std::vector<Mapping> mappingVariants(Dither dither) {
  switch (dither) {
    case Dither::kNone:
      return {
          {dither, Matching::kLinear}, {dither, Matching::kOkLab}, {dither, Matching::kLightness}};
    case Dither::kOrdered:
      return {{dither, Matching::kLinear}, {dither, Matching::kLightness}};
    case Dither::kDiffusion:
      break;
  }
  Mapping flat{dither, Matching::kLinear};
  flat.deadZone = true;
  return {{dither, Matching::kLinear}, {dither, Matching::kLightness}, flat};
}

EntriesByLevels::EntriesByLevels(std::span<const ColourLevels> palette)
    : entries_(kLevelCount * kLevelCount * kLevelCount, -1) {
  for (size_t i = 0; i < palette.size(); ++i) {
    const ColourLevels& levels = palette[i];
    if (levels.red >= kLevelCount || levels.green >= kLevelCount || levels.blue >= kLevelCount) {
      continue;
    }
    int16_t& entry = entries_[cell(levels)];
    if (entry < 0) entry = static_cast<int16_t>(i);
  }
}

void mapToPalette(const RgbaPicture& picture, std::span<const ColourLevels> palette,
                  const Mapping& mapping, uint8_t transparentIndex, uint8_t* indices,
                  const int16_t* forced) {
  // A tall picture is mapped in two halves at once, each with searches of its own (they fill
  // their lookups as they go); error diffusion starts afresh at the second half's first row,
  // as it does at the first. The halves do not depend on the number of cores, so neither does
  // the result.
  const uint32_t height = picture.height();
  const size_t parts = height >= kSplitFromRows ? 2 : 1;
  forEachInParallel(parts, [&](size_t part) {
    const uint32_t firstRow = static_cast<uint32_t>(height * part / parts);
    const uint32_t endRow = static_cast<uint32_t>(height * (part + 1) / parts);
    const PaletteColours colours(palette, mapping.matching);
    switch (mapping.dither) {
      case Dither::kNone:
        mapNearest(picture, colours, firstRow, endRow, transparentIndex, forced, indices);
        break;
      case Dither::kOrdered:
        mapOrdered(picture, colours, firstRow, endRow, transparentIndex, forced, indices);
        break;
      case Dither::kDiffusion:
        diffuseErrors(picture, colours,
                      mapping.matching == Matching::kLightness
                          ? std::span<const Share>(kSierraLite)
                          : std::span<const Share>(kFloydSteinberg),
                      mapping, firstRow, endRow, transparentIndex, forced, indices);
        break;
    }
  });
}

std::vector<int16_t> entriesOfOwnLevels(const RgbaPicture& picture,
                                        const EntriesByLevels& entries) {
  std::array<uint8_t, 256> level{};
  for (int v = 0; v < 256; ++v) level[v] = scaleComponent(static_cast<uint8_t>(v));
  std::vector<int16_t> found;
  found.reserve(size_t{picture.width()} * picture.height());
  for (uint32_t y = 0; y < picture.height(); ++y) {
    const uint8_t* pixel = picture.row(y);
    for (uint32_t x = 0; x < picture.width(); ++x, pixel += 4) {
      found.push_back(isTransparent(pixel)
                          ? int16_t{-1}
                          : static_cast<int16_t>(
                                entries.find({level[pixel[0]], level[pixel[1]], level[pixel[2]]})));
    }
  }
  return found;
}

void mapToOwnLevels(const RgbaPicture& picture, const EntriesByLevels& entries,
                    uint8_t transparentIndex, uint8_t* indices) {
  std::array<uint8_t, 256> level{};
  for (int v = 0; v < 256; ++v) level[v] = scaleComponent(static_cast<uint8_t>(v));
  for (uint32_t y = 0; y < picture.height(); ++y) {
    const uint8_t* pixel = picture.row(y);
    uint8_t* out = indices + uint64_t{y} * picture.width();
    for (uint32_t x = 0; x < picture.width(); ++x, pixel += 4) {
      if (isTransparent(pixel)) {
        out[x] = transparentIndex;
        continue;
      }
      const int entry = entries.find({level[pixel[0]], level[pixel[1]], level[pixel[2]]});
      out[x] = static_cast<uint8_t>(entry < 0 ? 0 : entry);
    }
  }
}

double sumOfErrors(const RgbaPicture& picture, std::span<const ColourLevels> palette,
                   const uint8_t* indices) {
  std::vector<OkLab> labs;
  for (const ColourLevels& levels : palette) labs.push_back(toOkLab(levelsToLinear(levels)));
  const uint32_t height = picture.height();
  const size_t bands = (height + kRowsPerBand - 1) / kRowsPerBand;
  std::vector<double> sums(bands, 0.0);
  forEachInParallel(bands, [&](size_t band) {
    std::vector<uint32_t> keys(size_t{1} << kRememberedBits, kNoKey);
    std::vector<OkLab> pixelLabs(keys.size());
    const uint32_t last =
        std::min<uint32_t>(height, static_cast<uint32_t>((band + 1) * kRowsPerBand));
    for (uint32_t y = static_cast<uint32_t>(band * kRowsPerBand); y < last; ++y) {
      const uint8_t* pixel = picture.row(y);
      const uint8_t* index = indices + uint64_t{y} * picture.width();
      // Neighbours often share a colour: the OKLab of each of a few thousand colours is kept,
      // by a hash of the colour.
      for (uint32_t x = 0; x < picture.width(); ++x, pixel += 4) {
        if (isTransparent(pixel) || index[x] >= labs.size()) continue;
        const uint32_t key = uint32_t{pixel[0]} << 16 | uint32_t{pixel[1]} << 8 | pixel[2];
        const uint32_t slot = (key * 2654435761u) >> (32 - kRememberedBits);
        if (keys[slot] != key) {
          keys[slot] = key;
          pixelLabs[slot] = toOkLab(toLinear(pixel[0], pixel[1], pixel[2]));
        }
        sums[band] += std::sqrt(squaredDistance(pixelLabs[slot], labs[index[x]]));
      }
    }
  });
  double sum = 0;
  for (double part : sums) sum += part;  // in band order, so the sum is the same every run
  return sum;
}

}  // namespace quillpix
