#include "reduce/map/ordered.h"

#include <algorithm>
#include <array>
#include <limits>
#include <utility>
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

// Slots of an ordered-dither plan; the threshold matrix picks one of them.
constexpr int kPlanSize = 16;

// A plan mixes two entries, chosen among this many nearest the colour (OKLab), with a price on
// how far apart they lie (as in J. Yliluoma's first algorithm, "Arbitrary-palette positional
// dithering algorithm", 2011).
constexpr size_t kPairCandidates = 8;

// The price of a pattern against the squared OKLab error of its mix: a share f of entry B among
// entry A costs f (1 - f) times their squared distance, lightness in full and chroma at
// kPatternChroma (at the target's large pixels a lightness step is what the viewer sees). Mixing
// far-apart entries buys an exact mean with a pattern the eye picks out; tuned on
// bench/quality's four figures against GIMP's positioned dithering.
constexpr float kPatternPrice = 0.5f;
constexpr float kPatternChroma = 0.2f;

float luminance(const LinearRgb& c) {
  return 0.2126f * c.red + 0.7152f * c.green + 0.0722f * c.blue;  // Rec. 709 / sRGB weights
}

// Ordered-dither plans, one per 24-bit colour, made when first asked for.
class PlanCache {
 public:
  using Plan = std::array<uint8_t, kPlanSize>;

  explicit PlanCache(std::span<const LinearRgb> colours)
      : colours_(colours), slots_(size_t{1} << slotBits_) {
    for (const LinearRgb& colour : colours) labs_.push_back(toOkLab(colour));
  }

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

  // The pair of entries, and the share of the second, whose mix in linear light comes nearest
  // the colour once the pattern's price is paid; the plan holds them darkest first.
  Plan makePlan(uint32_t rgb) {
    Plan plan{};
    if (colours_.empty()) return plan;
    const LinearRgb goal = toLinear(uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb));
    const OkLab goalLab = toOkLab(goal);
    nearest_.clear();
    for (size_t i = 0; i < colours_.size(); ++i) {
      nearest_.push_back({squaredDistance(goalLab, labs_[i]), static_cast<uint8_t>(i)});
    }
    const size_t count = std::min(nearest_.size(), kPairCandidates);
    std::partial_sort(nearest_.begin(), nearest_.begin() + count, nearest_.end());
    float best = std::numeric_limits<float>::max();
    uint8_t first = nearest_[0].second, second = first;
    int secondSlots = 0;
    for (size_t i = 0; i < count; ++i) {
      for (size_t j = i; j < count; ++j) {
        const uint8_t a = nearest_[i].second, b = nearest_[j].second;
        const LinearRgb& from = colours_[a];
        const LinearRgb step = {colours_[b].red - from.red, colours_[b].green - from.green,
                                colours_[b].blue - from.blue};
        // The share of b that brings the mix nearest the colour, in whole slots.
        const float length = step.red * step.red + step.green * step.green + step.blue * step.blue;
        const float share = length > 0 ? ((goal.red - from.red) * step.red +
                                          (goal.green - from.green) * step.green +
                                          (goal.blue - from.blue) * step.blue) /
                                             length
                                       : 0.0f;
        const int slots = std::clamp(int(std::lround(share * kPlanSize)), 0, kPlanSize);
        const float f = float(slots) / kPlanSize;
        const float lightness = labs_[a].l - labs_[b].l;
        const float chroma = (labs_[a].a - labs_[b].a) * (labs_[a].a - labs_[b].a) +
                             (labs_[a].b - labs_[b].b) * (labs_[a].b - labs_[b].b);
        const float price =
            kPatternPrice * f * (1 - f) * (lightness * lightness + kPatternChroma * chroma);
        // The mix's distance only adds to the price: a pair priced out already is not mixed.
        if (price >= best) continue;
        const OkLab mix = slots == 0 ? labs_[a]
                          : slots == kPlanSize
                              ? labs_[b]
                              : toOkLab({from.red + step.red * f, from.green + step.green * f,
                                         from.blue + step.blue * f});
        const float cost = squaredDistance(goalLab, mix) + price;
        if (cost < best) best = cost, first = a, second = b, secondSlots = slots;
      }
    }
    for (int i = 0; i < kPlanSize; ++i) plan[i] = i < kPlanSize - secondSlots ? first : second;
    std::sort(plan.begin(), plan.end(), [&](uint8_t x, uint8_t y) {
      return luminance(colours_[x]) < luminance(colours_[y]);
    });
    return plan;
  }

  std::span<const LinearRgb> colours_;
  std::vector<OkLab> labs_;
  std::vector<std::pair<float, uint8_t>> nearest_;  // scratch for makePlan
  uint32_t slotBits_ = 10;
  std::vector<Slot> slots_;
  size_t used_ = 0;
};

}  // namespace

void mapOrdered(const PaletteColours& colours, const RowsToMap& rows) {
  PlanCache plans(colours.linear());
  mapFreePixels(rows, [&](const uint8_t* pixel, uint32_t x, uint32_t y) {
    return plans.plan(colourKey(pixel))[kBayer[y & 7][x & 7] * kPlanSize / 64];
  });
}

}  // namespace quillpix
