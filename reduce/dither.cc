#include "reduce/dither.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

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

// Candidates mixed by an ordered-dither plan; the threshold matrix picks one of them.
constexpr int kPlanSize = 16;

// How much of the error so far each further candidate of a plan tries to make up (Knoll's
// pattern dithering, as described by J. Yliluoma, "Arbitrary-palette positional dithering
// algorithm", 2011).
constexpr float kPlanErrorShare = 0.75f;

// Floyd-Steinberg weights, in sixteenths: ahead, behind below, below, ahead below.
constexpr float kAhead = 7.0f / 16, kBehindBelow = 3.0f / 16, kBelow = 5.0f / 16,
                kAheadBelow = 1.0f / 16;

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

  PlanCache(const NearestColour& nearest, std::span<const LinearRgb> colours)
      : nearest_(nearest), colours_(colours), slots_(1024) {}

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
      candidate = nearest_.find(asPoint(attempt));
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

  const NearestColour& nearest_;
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
    reds_.push_back(colours[i].x);
    greens_.push_back(colours[i].y);
    blues_.push_back(colours[i].z);
    all_.push_back(static_cast<uint8_t>(i));
  }
  if (colours.size() > kSmallPalette) {
    cells_.resize(kCellsPerSide * kCellsPerSide * kCellsPerSide);
    cellMade_.resize(cells_.size(), false);
  }
}

uint8_t NearestColour::findAmong(const ColourPoint& point, const uint8_t* candidates,
                                 size_t count) const {
  float best = std::numeric_limits<float>::max();
  uint8_t bestIndex = 0;
  for (size_t k = 0; k < count; ++k) {
    const uint8_t i = candidates[k];
    const float dr = reds_[i] - point.x, dg = greens_[i] - point.y, db = blues_[i] - point.z;
    const float distance = dr * dr + dg * dg + db * db;
    if (distance < best) best = distance, bestIndex = i;
  }
  return bestIndex;
}

const std::vector<uint8_t>& NearestColour::candidates(int cell) const {
  std::vector<uint8_t>& list = cells_[cell];
  if (cellMade_[cell]) return list;
  cellMade_[cell] = true;
  const int at[3] = {cell / (kCellsPerSide * kCellsPerSide), cell / kCellsPerSide % kCellsPerSide,
                     cell % kCellsPerSide};
  float from[3], to[3];
  for (int c = 0; c < 3; ++c) {
    from[c] = low_[c] + at[c] * cellSize_[c];
    to[c] = from[c] + cellSize_[c];
  }
  // Every point of the cell lies within `bound` of some entry (the entry whose farthest corner
  // is nearest); an entry farther than that from the whole cell is never the nearest.
  auto distances = [&](size_t i, float& nearest, float& farthest) {
    const float values[3] = {reds_[i], greens_[i], blues_[i]};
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
  for (size_t i = 0; i < reds_.size(); ++i) {
    float nearest, farthest;
    distances(i, nearest, farthest);
    bound = std::min(bound, farthest);
  }
  for (size_t i = 0; i < reds_.size(); ++i) {
    float nearest, farthest;
    distances(i, nearest, farthest);
    if (nearest <= bound) list.push_back(static_cast<uint8_t>(i));
  }
  return list;
}

uint8_t NearestColour::find(const ColourPoint& point) const {
  if (all_.empty()) return 0;
  if (cells_.empty()) return findAmong(point, all_.data(), all_.size());
  const float values[3] = {point.x, point.y, point.z};
  int cell = 0;
  for (int c = 0; c < 3; ++c) {
    const int at = static_cast<int>(std::floor((values[c] - low_[c]) / cellSize_[c]));
    // Outside the box the cells' lists do not hold: look at every entry.
    if (at < 0 || at >= kCellsPerSide) return findAmong(point, all_.data(), all_.size());
    cell = cell * kCellsPerSide + at;
  }
  const std::vector<uint8_t>& list = candidates(cell);
  return findAmong(point, list.data(), list.size());
}

namespace {

// The box linear light asked for lies in, and the box around the OKLab of that cube (Ottosson's
// sRGB gamut, rounded outwards), which OKLab points asked for lie in.
constexpr ColourPoint kLinearLow = {0, 0, 0}, kLinearHigh = {1, 1, 1};
constexpr ColourPoint kOkLabLow = {0, -0.24f, -0.32f}, kOkLabHigh = {1, 0.28f, 0.21f};

// The palette's colours in linear light, and a search for the nearest in the space a mapping
// matches colours in.
class PaletteColours {
 public:
  PaletteColours(std::span<const ColourLevels> palette, bool inOkLab) : inOkLab_(inOkLab) {
    std::vector<ColourPoint> points;
    for (const ColourLevels& levels : palette) {
      linear_.push_back(levelsToLinear(levels));
      points.push_back(inOkLab ? asPoint(toOkLab(linear_.back())) : asPoint(linear_.back()));
    }
    nearest_.emplace(points, inOkLab ? kOkLabLow : kLinearLow, inOkLab ? kOkLabHigh : kLinearHigh);
  }

  // The entry nearest to a colour in linear light.
  uint8_t nearest(const LinearRgb& colour) const {
    return nearest_->find(inOkLab_ ? asPoint(toOkLab(colour)) : asPoint(colour));
  }
  const std::vector<LinearRgb>& linear() const { return linear_; }
  const NearestColour& search() const { return *nearest_; }

 private:
  bool inOkLab_;
  std::vector<LinearRgb> linear_;
  std::optional<NearestColour> nearest_;
};

bool isTransparent(const uint8_t* pixel) {
  return pixel[3] < kOpaqueAlpha;
}

// Every opaque pixel takes its nearest colour.
void mapNearest(const RgbaPicture& picture, const PaletteColours& colours, uint8_t transparentIndex,
                uint8_t* indices) {
  for (uint32_t y = 0; y < picture.height(); ++y) {
    const uint8_t* pixel = picture.row(y);
    uint8_t* out = indices + uint64_t{y} * picture.width();
    for (uint32_t x = 0; x < picture.width(); ++x, pixel += 4) {
      out[x] = isTransparent(pixel) ? transparentIndex
                                    : colours.nearest(toLinear(pixel[0], pixel[1], pixel[2]));
    }
  }
}

// Every opaque pixel takes the candidate of its colour's plan that the threshold matrix picks
// at its place.
void mapOrdered(const RgbaPicture& picture, const PaletteColours& colours, uint8_t transparentIndex,
                uint8_t* indices) {
  PlanCache plans(colours.search(), colours.linear());
  for (uint32_t y = 0; y < picture.height(); ++y) {
    const uint8_t* pixel = picture.row(y);
    uint8_t* out = indices + uint64_t{y} * picture.width();
    for (uint32_t x = 0; x < picture.width(); ++x, pixel += 4) {
      if (isTransparent(pixel)) {
        out[x] = transparentIndex;
        continue;
      }
      const uint32_t rgb = uint32_t{pixel[0]} << 16 | uint32_t{pixel[1]} << 8 | pixel[2];
      out[x] = plans.plan(rgb)[kBayer[y & 7][x & 7] * kPlanSize / 64];
    }
  }
}

// Serpentine Floyd-Steinberg error diffusion in linear light: each pixel's error, clamped, goes
// to the neighbours not yet mapped, less of it the farther their own colour lies from the
// pixel's.
void diffuseErrors(const RgbaPicture& picture, const PaletteColours& colours,
                   uint8_t transparentIndex, uint8_t* indices) {
  const uint32_t width = picture.width(), height = picture.height();
  // Error carried to the row being mapped and to the row below, one pixel of margin each side.
  std::vector<LinearRgb> carried(width + 2), below(width + 2);
  // The linear light of the row being mapped and of the one below, for the edge test.
  std::vector<LinearRgb> ownRow(width), nextRow(width);
  auto linearRow = [&](uint32_t y, std::vector<LinearRgb>& into) {
    if (y >= height) return;
    const uint8_t* pixel = picture.row(y);
    for (uint32_t x = 0; x < width; ++x, pixel += 4)
      into[x] = toLinear(pixel[0], pixel[1], pixel[2]);
  };
  linearRow(0, nextRow);
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* row = picture.row(y);
    uint8_t* out = indices + uint64_t{y} * width;
    ownRow.swap(nextRow);
    linearRow(y + 1, nextRow);
    const bool leftward = y & 1;
    const int forward = leftward ? -1 : 1;
    for (uint32_t step = 0; step < width; ++step) {
      const uint32_t x = leftward ? width - 1 - step : step;
      if (isTransparent(row + 4 * size_t{x})) {
        out[x] = transparentIndex;
        continue;
      }
      const LinearRgb& own = ownRow[x];
      const LinearRgb& extra = carried[x + 1];
      const LinearRgb want =
          clampUnit({own.red + extra.red, own.green + extra.green, own.blue + extra.blue});
      const uint8_t index = colours.nearest(want);
      out[x] = index;
      const LinearRgb& got = colours.linear()[index];
      const LinearRgb error = {
          std::clamp(want.red - got.red, -kMaxCarriedError, kMaxCarriedError),
          std::clamp(want.green - got.green, -kMaxCarriedError, kMaxCarriedError),
          std::clamp(want.blue - got.blue, -kMaxCarriedError, kMaxCarriedError)};
      const size_t ahead = leftward ? x : x + 2, behind = leftward ? x + 2 : x;
      // How much of its share the neighbour at (dx, dy) takes.
      auto across = [&](int dx, int dy) -> float {
        const int nx = int(x) + dx, ny = int(y) + dy;
        if (nx < 0 || nx >= int(width) || ny >= int(height)) return 0.0f;
        const LinearRgb& other = dy == 0 ? ownRow[nx] : nextRow[nx];
        const float distance = std::sqrt(squaredDistance(own, other));
        return std::max(0.0f, 1.0f - distance / kEdgeDistance);
      };
      auto add = [&](LinearRgb& to, float share) {
        to.red += error.red * share, to.green += error.green * share, to.blue += error.blue * share;
      };
      add(carried[ahead], kAhead * across(forward, 0));
      add(below[behind], kBehindBelow * across(-forward, 1));
      add(below[x + 1], kBelow * across(0, 1));
      add(below[ahead], kAheadBelow * across(forward, 1));
    }
    carried.swap(below);
    std::fill(below.begin(), below.end(), LinearRgb{});
  }
}

// The sum over opaque pixels of the OKLab distance between each pixel and its palette colour.
double sumOfErrors(const RgbaPicture& picture, const PaletteColours& colours,
                   const uint8_t* indices) {
  std::vector<OkLab> labs;
  for (const LinearRgb& colour : colours.linear()) labs.push_back(toOkLab(colour));
  double sum = 0;
  for (uint32_t y = 0; y < picture.height(); ++y) {
    const uint8_t* pixel = picture.row(y);
    const uint8_t* index = indices + uint64_t{y} * picture.width();
    for (uint32_t x = 0; x < picture.width(); ++x, pixel += 4) {
      if (isTransparent(pixel)) continue;
      const OkLab lab = toOkLab(toLinear(pixel[0], pixel[1], pixel[2]));
      sum += std::sqrt(squaredDistance(lab, labs[index[x]]));
    }
  }
  return sum;
}

}  // namespace

double mapToPalette(const RgbaPicture& picture, std::span<const ColourLevels> palette,
                    const Mapping& mapping, uint8_t transparentIndex, uint8_t* indices,
                    bool measure) {
  // Ordered dithering plans its mixes in linear light, and error diffusion carries its error
  // there; either may still match the colour it asks for in OKLab.
  const bool inOkLab = mapping.nearestInOkLab && mapping.dither != Dither::kOrdered;
  const PaletteColours colours(palette, inOkLab);
  switch (mapping.dither) {
    case Dither::kNone:
      mapNearest(picture, colours, transparentIndex, indices);
      break;
    case Dither::kOrdered:
      mapOrdered(picture, colours, transparentIndex, indices);
      break;
    case Dither::kDiffusion:
      diffuseErrors(picture, colours, transparentIndex, indices);
      break;
  }
  return measure ? sumOfErrors(picture, colours, indices) : 0;
}

}  // namespace quillpix
