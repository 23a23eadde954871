#include "reduce/map/ordered.h"

#include <algorithm>
#include <array>
#include <functional>
#include <vector>

#include "reduce/grid/level_grid.h"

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

// Candidates mixed by an ordered-dither plan; the threshold matrix picks one of them.
constexpr int kPlanSize = 16;

// How much of the error so far each further candidate of a plan tries to make up (Knoll's
// pattern dithering, as described by J. Yliluoma, "Arbitrary-palette positional dithering
// algorithm", 2011).
constexpr float kPlanErrorShare = 0.75f;

float luminance(const LinearRgb& c) {
  return 0.2126f * c.red + 0.7152f * c.green + 0.0722f * c.blue;  // Rec. 709 / sRGB weights
}

// Ordered-dither plans, one per 24-bit colour, made when first asked for.
class PlanCache {
 public:
  using Plan = std::array<uint8_t, kPlanSize>;

  using Chooser = std::function<uint8_t(const LinearRgb& attempt, const LinearRgb& goal)>;
  PlanCache(Chooser choose, std::span<const LinearRgb> colours)
      : choose_(std::move(choose)), colours_(colours), slots_(size_t{1} << slotBits_) {}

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
    size_t at = colourSlot(rgb, slotBits_);
    while (slots_[at].used && slots_[at].key != rgb) at = (at + 1) & (slots_.size() - 1);
    return slots_[at];
  }

  void grow() {
    ++slotBits_;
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
  uint32_t slotBits_ = 10;
  std::vector<Slot> slots_;
  size_t used_ = 0;
};

}  // namespace

void mapOrdered(const PaletteColours& colours, const RowsToMap& rows) {
  PlanCache plans(
      [&](const LinearRgb& attempt, const LinearRgb& goal) {
        return colours.matching() == Matching::kLightness
                   ? colours.nearestPriced(attempt, cieLightness(goal))
                   : colours.nearest(attempt);
      },
      colours.linear());
  mapFreePixels(rows, [&](const uint8_t* pixel, uint32_t x, uint32_t y) {
    return plans.plan(colourKey(pixel))[kBayer[y & 7][x & 7] * kPlanSize / 64];
  });
}

}  // namespace quillpix
