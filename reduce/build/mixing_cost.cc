#include "reduce/build/mixing_cost.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "reduce/grid/level_grid.h"

namespace quillpix {
namespace {

// How much the mix's distance from the colour weighs against the spread of its dots: a mean
// that is off shows however far the viewer sits; dots are partly blurred away. Tuned on the
// benchmark pictures by both judges of bench/quality.
constexpr float kMeanWeight = 4.0f;
constexpr float kSpreadWeight = 0.7f;
// Lightness in the dots' spread against the two hue axes.
constexpr float kSpreadLightness = 1.2f;

constexpr float kUnreached = std::numeric_limits<float>::infinity();

// A colour weighs by its share of the pixels raised to this power: below 1, so that a small
// feature of its own hue (a cat's green eye, a red badge, a golden painting on a wall) counts
// for more than its share, and the worst region of the picture is served, not only the mean.
constexpr double kCountPower = 0.75;

// In full colour, the colours a palette may be filled with: the levels of this many of the
// picture's colours, those served worst.
constexpr size_t kFillChoices = 48;

// A move must lower the estimate by more than this share of a pixel's weight to be taken, so
// that rounding never decides.
constexpr double kLeastGain = 1e-9;

OkLab labOf(const ColourLevels& levels) {
  return toOkLab(levelsToLinear(levels));
}

using Vector = std::array<float, 3>;

float dot(const Vector& x, const Vector& y) {
  return x[0] * y[0] + x[1] * y[1] + x[2] * y[2];
}

// The dot product with lightness weighing kSpreadLightness.
float weighted(const Vector& x, const Vector& y) {
  return kSpreadLightness * kSpreadLightness * x[0] * y[0] + x[1] * y[1] + x[2] * y[2];
}

float determinant(const Vector& x, const Vector& y, const Vector& z) {
  return x[0] * (y[1] * z[2] - y[2] * z[1]) - x[1] * (y[0] * z[2] - y[2] * z[0]) +
         x[2] * (y[0] * z[1] - y[1] * z[0]);
}

// The entries a colour may mix, and the colour, as offsets from the nearest entry, with each
// entry's squared weighted norm.
struct MixGeometry {
  int count = 0;
  Vector offsets[4];
  float norms[4];
  Vector colour;
};

MixGeometry geometryOf(const OkLab& colour, std::span<const OkLab> entries,
                       std::span<const int> list) {
  MixGeometry geometry;
  geometry.count = static_cast<int>(list.size());
  const OkLab& origin = entries[list[0]];
  for (int k = 0; k < geometry.count; ++k) {
    const OkLab& e = entries[list[k]];
    geometry.offsets[k] = {e.l - origin.l, e.a - origin.a, e.b - origin.b};
    geometry.norms[k] = weighted(geometry.offsets[k], geometry.offsets[k]);
  }
  geometry.colour = {colour.l - origin.l, colour.a - origin.a, colour.b - origin.b};
  return geometry;
}

// The least cost seen: a mix pays for its mean's squared distance from the colour and for its
// dots' squared spread around the mean (their mean squared weighted norm less the mean's).
class LeastCost {
 public:
  explicit LeastCost(float first) : best_(first) {}
  void consider(float off, float spread) {
    best_ = std::min(best_, kMeanWeight * std::sqrt(std::max(0.0f, off)) +
                                kSpreadWeight * std::sqrt(std::max(0.0f, spread)));
  }
  float best() const { return best_; }

 private:
  float best_;
};

// Pairs and triples: the mix nearest the colour on the segment or in the triangle.
void considerPairsAndTriples(const MixGeometry& g, LeastCost& cost) {
  const Vector& q = g.colour;
  for (int i = 0; i < g.count; ++i) {
    for (int j = i + 1; j < g.count; ++j) {
      Vector u, p;
      for (int c = 0; c < 3; ++c)
        u[c] = g.offsets[j][c] - g.offsets[i][c], p[c] = q[c] - g.offsets[i][c];
      const float uu = dot(u, u), pu = dot(p, u);
      if (uu <= 0) continue;
      const float t = std::clamp(pu / uu, 0.0f, 1.0f);
      cost.consider(dot(p, p) - 2 * t * pu + t * t * uu, t * (1 - t) * weighted(u, u));
      for (int k = j + 1; k < g.count; ++k) {
        Vector v;
        for (int c = 0; c < 3; ++c) v[c] = g.offsets[k][c] - g.offsets[i][c];
        const float uv = dot(u, v), vv = dot(v, v), pv = dot(p, v);
        const float det = uu * vv - uv * uv;
        if (det <= 1e-12f) continue;
        const float sj = (vv * pu - uv * pv) / det, sk = (uu * pv - uv * pu) / det;
        if (sj < 0 || sk < 0 || sj + sk > 1) continue;  // the edges do better
        Vector mean, miss;
        for (int c = 0; c < 3; ++c) {
          mean[c] = g.offsets[i][c] + sj * u[c] + sk * v[c];
          miss[c] = q[c] - mean[c];
        }
        cost.consider(dot(miss, miss), (1 - sj - sk) * g.norms[i] + sj * g.norms[j] +
                                           sk * g.norms[k] - weighted(mean, mean));
      }
    }
  }
}

// All four, when the colour lies among them: the mix is the colour itself.
void considerAllFour(const MixGeometry& g, LeastCost& cost) {
  if (g.count != 4) return;
  const Vector &q = g.colour, &a = g.offsets[1], &b = g.offsets[2], &c = g.offsets[3];
  const float det = determinant(a, b, c);
  if (std::abs(det) <= 1e-12f) return;
  const float sa = determinant(q, b, c) / det, sb = determinant(a, q, c) / det,
              sc = determinant(a, b, q) / det;
  if (sa >= 0 && sb >= 0 && sc >= 0 && sa + sb + sc <= 1) {
    cost.consider(0, sa * g.norms[1] + sb * g.norms[2] + sc * g.norms[3] - weighted(q, q));
  }
}

}  // namespace

struct MixingCost::Serving {
  std::vector<OkLab> entries;
  std::vector<Nearest> nearest;  // each colour's
  std::vector<float> costs;      // each colour's, unweighted
};

MixingCost::MixingCost(const LevelHistogram& histogram, bool dithered) : mixing_(dithered) {
  const double pixels = static_cast<double>(std::max<uint64_t>(1, histogram.opaquePixels()));
  colours_.reserve(histogram.cells().size());
  for (const LevelHistogram::Cell& cell : histogram.cells()) {
    const float weight =
        static_cast<float>(std::pow(static_cast<double>(cell.count) / pixels, kCountPower));
    colours_.push_back({cell.levels, cell.lab, weight});
  }
}

MixingCost::Nearest MixingCost::nearestOf(const OkLab& colour, std::span<const OkLab> entries) {
  Nearest nearest;
  std::fill(std::begin(nearest.entry), std::end(nearest.entry), uint8_t{0});
  std::fill(std::begin(nearest.distance), std::end(nearest.distance), kUnreached);
  for (size_t e = 0; e < entries.size(); ++e) {
    const float distance = squaredDistance(colour, entries[e]);
    if (distance >= nearest.distance[kKept - 1]) continue;
    int k = kKept - 1;
    while (k > 0 && nearest.distance[k - 1] > distance) {
      nearest.distance[k] = nearest.distance[k - 1];
      nearest.entry[k] = nearest.entry[k - 1];
      --k;
    }
    nearest.distance[k] = distance;
    nearest.entry[k] = static_cast<uint8_t>(e);
  }
  return nearest;
}

bool MixingCost::holds(const Nearest& nearest, int entry, int upTo) {
  for (int k = 0; k < upTo; ++k) {
    if (nearest.distance[k] != kUnreached && nearest.entry[k] == entry) return true;
  }
  return false;
}

int MixingCost::lookedAt(const Nearest& nearest, int without, int extra, float extraDistance,
                         int* list, float* distances) {
  int count = 0;
  bool placed = extra < 0;
  for (int k = 0; k < kKept && count < kLookedAt; ++k) {
    const float distance = nearest.distance[k];
    if (!placed && extraDistance < distance) {
      list[count] = extra, distances[count] = extraDistance, ++count;
      placed = true;
      if (count == kLookedAt) break;
    }
    if (distance == kUnreached) break;
    if (nearest.entry[k] == without) continue;
    list[count] = nearest.entry[k], distances[count] = distance, ++count;
  }
  return count;
}

float MixingCost::costOf(const OkLab& colour, const Nearest& nearest,
                         std::span<const OkLab> entries, int without, int extra,
                         float extraDistance) const {
  int list[kLookedAt];
  float distances[kLookedAt];
  const int count = lookedAt(nearest, without, extra, extraDistance, list, distances);
  if (count == 0) return 0;
  LeastCost cost(kMeanWeight * std::sqrt(distances[0]));
  if (!mixing_) return cost.best();
  const MixGeometry geometry =
      geometryOf(colour, entries, std::span<const int>(list, static_cast<size_t>(count)));
  considerPairsAndTriples(geometry, cost);
  considerAllFour(geometry, cost);
  return cost.best();
}

double MixingCost::of(std::span<const ColourLevels> palette) const {
  std::vector<OkLab> entries;
  for (const ColourLevels& levels : palette) entries.push_back(labOf(levels));
  double sum = 0;
  for (const Colour& colour : colours_) {
    sum += colour.weight *
           costOf(colour.lab, nearestOf(colour.lab, entries), entries, -1, -1, kUnreached);
  }
  return sum;
}

MixingCost::Serving MixingCost::servingOf(std::span<const ColourLevels> palette) const {
  Serving serving;
  for (const ColourLevels& levels : palette) serving.entries.push_back(labOf(levels));
  serving.nearest.resize(colours_.size());
  serving.costs.resize(colours_.size());
  for (size_t c = 0; c < colours_.size(); ++c) serveAgain(serving, c);
  return serving;
}

void MixingCost::serveAgain(Serving& serving, size_t colour) const {
  const OkLab& lab = colours_[colour].lab;
  serving.nearest[colour] = nearestOf(lab, serving.entries);
  serving.costs[colour] = costOf(lab, serving.nearest[colour], serving.entries, -1, -1, kUnreached);
}

std::vector<ColourLevels> MixingCost::fillChoices(const Serving& serving, bool fullColour) const {
  if (!fullColour) return limitColours();
  std::vector<size_t> worst(colours_.size());
  for (size_t c = 0; c < worst.size(); ++c) worst[c] = c;
  const size_t kept = std::min(kFillChoices, worst.size());
  std::partial_sort(worst.begin(), worst.begin() + static_cast<ptrdiff_t>(kept), worst.end(),
                    [&](size_t x, size_t y) {
                      return colours_[x].weight * serving.costs[x] >
                             colours_[y].weight * serving.costs[y];
                    });
  std::vector<ColourLevels> choices;
  for (size_t k = 0; k < kept; ++k) choices.push_back(colours_[worst[k]].levels);
  return choices;
}

double MixingCost::additionGain(Serving& serving, const OkLab& lab) const {
  const int added = static_cast<int>(serving.entries.size()) - 1;
  serving.entries.back() = lab;
  double gain = 0;
  for (size_t c = 0; c < colours_.size(); ++c) {
    const float distance = squaredDistance(colours_[c].lab, lab);
    if (distance >= serving.nearest[c].distance[kLookedAt - 1]) continue;
    gain += colours_[c].weight * (serving.costs[c] - costOf(colours_[c].lab, serving.nearest[c],
                                                            serving.entries, -1, added, distance));
  }
  return gain;
}

std::vector<ColourLevels> MixingCost::filled(std::vector<ColourLevels> palette, size_t count,
                                             bool fullColour) const {
  if (palette.size() >= count || colours_.empty()) return palette;
  Serving serving = servingOf(palette);
  while (palette.size() < count) {
    const std::vector<ColourLevels> choices = fillChoices(serving, fullColour);
    double bestGain = kLeastGain;
    ColourLevels bestChoice{};
    serving.entries.emplace_back();  // the place of the colour added
    for (const ColourLevels& choice : choices) {
      if (std::find(palette.begin(), palette.end(), choice) != palette.end()) continue;
      const double gain = additionGain(serving, labOf(choice));
      if (gain > bestGain) bestGain = gain, bestChoice = choice;
    }
    if (bestGain <= kLeastGain) break;
    palette.push_back(bestChoice);
    serving.entries.back() = labOf(bestChoice);
    for (size_t c = 0; c < colours_.size(); ++c) {
      const float distance = squaredDistance(colours_[c].lab, serving.entries.back());
      if (distance < serving.nearest[c].distance[kKept - 1]) serveAgain(serving, c);
    }
  }
  return palette;
}

// Improvement one entry at a time. Only the colours that keep an entry among their nearest are
// re-costed when it moves; and an entry none of whose colours changed since it was last tried
// is not tried again, as it would find the same.
class MixingCost::Refinement {
 public:
  Refinement(const MixingCost& estimate, std::vector<ColourLevels> palette, bool fullColour)
      : estimate_(estimate),
        fullColour_(fullColour),
        palette_(std::move(palette)),
        serving_(estimate.servingOf(palette_)),
        lookersOf_(palette_.size()),
        seen_(estimate.colours_.size(), 0),
        unsettled_(palette_.size(), true) {}

  // The estimate of the palette as it stands.
  double total() const {
    double total = 0;
    for (size_t c = 0; c < serving_.costs.size(); ++c) {
      total += estimate_.colours_[c].weight * serving_.costs[c];
    }
    return total;
  }

  // Each entry from `first` on takes its best step, when one helps; what the sweep gained.
  double sweep(size_t first) {
    listLookers();
    double sweepGain = 0;
    for (size_t i = first; i < palette_.size(); ++i) {
      if (!unsettled_[i]) continue;
      unsettled_[i] = false;
      collectLookers(i);
      ColourLevels bestMove{};
      OkLab bestLab;
      const double gain = bestStep(i, bestMove, bestLab);
      if (gain <= kLeastGain) continue;
      move(i, bestMove, bestLab);
      sweepGain += gain;
    }
    return sweepGain;
  }

  std::vector<ColourLevels> palette() && { return std::move(palette_); }

 private:
  // For each entry, the colours that keep it among their nearest: made afresh every sweep, and
  // added to as moves change the colours' nearest (those that drop an entry are passed over).
  void listLookers() {
    for (std::vector<uint32_t>& list : lookersOf_) list.clear();
    for (size_t c = 0; c < serving_.nearest.size(); ++c) {
      for (int k = 0; k < kKept; ++k) {
        if (serving_.nearest[c].distance[k] != kUnreached) {
          lookersOf_[serving_.nearest[c].entry[k]].push_back(static_cast<uint32_t>(c));
        }
      }
    }
  }

  // The colours that keep entry `i` among their nearest, each once, are those a step of it
  // changes (a colour beyond them that the moved entry would reach is served nearly as well by
  // its own nearest, and is left out of the trial).
  void collectLookers(size_t i) {
    ++visit_;
    std::vector<uint32_t> lookers;
    for (const uint32_t c : lookersOf_[i]) {
      if (seen_[c] == visit_ || !holds(serving_.nearest[c], static_cast<int>(i), kKept)) continue;
      seen_[c] = visit_;
      lookers.push_back(c);
    }
    lookersOf_[i] = std::move(lookers);
  }

  // The step of entry `i` that lowers the estimate most, and by how much (kLeastGain when none
  // does better).
  double bestStep(size_t i, ColourLevels& bestMove, OkLab& bestLab) {
    const OkLab before = serving_.entries[i];
    double bestGain = kLeastGain;
    for (const ColourLevels& moved : neighbourColours(palette_[i], fullColour_)) {
      if (std::find(palette_.begin(), palette_.end(), moved) != palette_.end()) continue;
      const OkLab lab = labOf(moved);
      serving_.entries[i] = lab;
      const double gain = stepGain(i, lab);
      if (gain > bestGain) bestGain = gain, bestMove = moved, bestLab = lab;
    }
    serving_.entries[i] = before;
    return bestGain;
  }

  // What entry `i` at `lab` (already in place) gains over the colours that look at it.
  double stepGain(size_t i, const OkLab& lab) const {
    const int entry = static_cast<int>(i);
    double gain = 0;
    for (const uint32_t c : lookersOf_[i]) {
      const Colour& colour = estimate_.colours_[c];
      const Nearest& near = serving_.nearest[c];
      const float distance = squaredDistance(colour.lab, lab);
      if (distance >= near.distance[kLookedAt - 1] && !holds(near, entry, kLookedAt)) continue;
      gain +=
          colour.weight * (serving_.costs[c] - estimate_.costOf(colour.lab, near, serving_.entries,
                                                                entry, entry, distance));
    }
    return gain;
  }

  // Moves entry `i`, and serves again every colour it was or now is near; their entries are
  // unsettled, and each newly near entry lists the colour.
  void move(size_t i, const ColourLevels& to, const OkLab& lab) {
    const int entry = static_cast<int>(i);
    palette_[i] = to;
    serving_.entries[i] = lab;
    for (size_t c = 0; c < serving_.nearest.size(); ++c) {
      Nearest& near = serving_.nearest[c];
      const float distance = squaredDistance(estimate_.colours_[c].lab, lab);
      if (distance >= near.distance[kKept - 1] && !holds(near, entry, kKept)) continue;
      for (int k = 0; k < kKept; ++k) {
        if (near.distance[k] != kUnreached) unsettled_[near.entry[k]] = true;
      }
      const Nearest before = near;
      estimate_.serveAgain(serving_, c);
      for (int k = 0; k < kKept; ++k) {
        if (near.distance[k] == kUnreached) continue;
        const int now = near.entry[k];
        unsettled_[now] = true;
        if (!holds(before, now, kKept)) lookersOf_[now].push_back(static_cast<uint32_t>(c));
      }
    }
  }

  const MixingCost& estimate_;
  bool fullColour_;
  std::vector<ColourLevels> palette_;
  Serving serving_;
  std::vector<std::vector<uint32_t>> lookersOf_;
  std::vector<uint32_t> seen_;  // the visit that last took each colour
  uint32_t visit_ = 0;
  std::vector<bool> unsettled_;  // entries whose colours changed since they were last tried
};

std::vector<ColourLevels> MixingCost::refined(std::vector<ColourLevels> palette, size_t fixedCount,
                                              bool fullColour, int sweeps,
                                              double leastSweepGain) const {
  Refinement refinement(*this, std::move(palette), fullColour);
  double total = refinement.total();
  for (int sweep = 0; sweep < sweeps; ++sweep) {
    const double sweepGain = refinement.sweep(fixedCount);
    total -= sweepGain;
    if (sweepGain <= kLeastGain || sweepGain <= leastSweepGain * total) break;
  }
  return std::move(refinement).palette();
}

}  // namespace quillpix
