#include "reduce/map/diffusion.h"

#include <cmath>
#include <span>
#include <vector>

#include "reduce/grid/level_grid.h"

namespace quillpix {
namespace {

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

// The largest error, per channel in linear light, that a pixel hands on. Where the palette
// cannot come near a colour, an unbounded error would grow across the whole region and then
// spill over its edges.
constexpr float kMaxCarriedError = 0.3f;

// Error is not carried across an edge: the share a neighbour takes falls from all of it to
// nothing as its own colour moves this far (in linear light) from the pixel's. Otherwise the
// error of one flat area spills into the next and pixel art comes out noisy.
constexpr float kEdgeDistance = 0.3f;

// The diffusion of one run of rows, row by row.
class ErrorDiffusion {
 public:
  ErrorDiffusion(const PaletteColours& colours, const Mapping& mapping, const RowsToMap& rows)
      : colours_(colours),
        mapping_(mapping),
        rows_(rows),
        width_(rows.picture.width()),
        shares_(mapping.matching == Matching::kLightness ? std::span<const Share>(kSierraLite)
                                                         : std::span<const Share>(kFloydSteinberg)),
        carried_(width_ + 2),
        below_(width_ + 2),
        ownRow_(width_),
        nextRow_(width_),
        takenShares_(shares_.size() * width_),
        lightnessKeys_(
            colours.matching() == Matching::kLightness ? size_t{1} << kRememberedBits : 0, kNoKey),
        lightness_(lightnessKeys_.size()) {}

  void run() {
    readLinearRow(rows_.firstRow, nextRow_);
    for (uint32_t y = rows_.firstRow; y < rows_.endRow; ++y) {
      ownRow_.swap(nextRow_);
      readLinearRow(y + 1, nextRow_);
      const int forward = y & 1 ? -1 : 1;
      shareOutRow(forward);
      for (uint32_t step = 0; step < width_; ++step) {
        mapPixel(forward < 0 ? width_ - 1 - step : step, y, forward);
      }
      carried_.swap(below_);
      std::fill(below_.begin(), below_.end(), LinearRgb{});
    }
  }

 private:
  void readLinearRow(uint32_t y, std::vector<LinearRgb>& into) const {
    if (y >= rows_.picture.height()) return;
    const uint8_t* pixel = rows_.picture.row(y);
    for (uint32_t x = 0; x < width_; ++x, pixel += 4) {
      into[x] = toLinear(pixel[0], pixel[1], pixel[2]);
    }
  }

  // What each neighbour takes of a pixel's error depends on the picture alone: it is worked out
  // for the whole row first, which keeps it off the chain of error from pixel to pixel. (A
  // neighbour beyond the last row is never given anything; its figure goes unused.)
  void shareOutRow(int forward) {
    for (size_t s = 0; s < shares_.size(); ++s) {
      const Share& share = shares_[s];
      const std::vector<LinearRgb>& others = share.down == 0 ? ownRow_ : nextRow_;
      float* taken = takenShares_.data() + s * width_;
      for (uint32_t x = 0; x < width_; ++x) {
        const int nx = int(x) + share.ahead * forward;
        if (nx < 0 || nx >= int(width_)) continue;
        taken[x] =
            mapping_.acrossEdges
                ? share.weight
                : share.weight *
                      std::max(0.0f, 1.0f - std::sqrt(squaredDistance(ownRow_[x], others[nx])) /
                                                kEdgeDistance);
      }
    }
  }

  void mapPixel(uint32_t x, uint32_t y, int forward) {
    const uint8_t* pixel = rows_.picture.row(y) + 4 * size_t{x};
    uint8_t& out = rows_.indices[uint64_t{y} * width_ + x];
    if (isTransparent(pixel)) {
      out = rows_.transparentIndex;
      return;
    }
    const int16_t mustTake =
        rows_.forced != nullptr ? rows_.forced[uint64_t{y} * width_ + x] : int16_t{-1};
    const LinearRgb& own = ownRow_[x];
    const LinearRgb& extra = carried_[x + 1];
    if (mapping_.deadZone && mustTake < 0 && keepsOwnEntry(pixel, own, extra, out)) return;
    // A pixel that must take an entry takes it whatever error is carried to it, which dies
    // there; the error of its own colour against the entry is carried on, so that an area of
    // the entry's levels keeps its mean.
    const LinearRgb want =
        mustTake >= 0
            ? own
            : clampUnit({own.red + extra.red, own.green + extra.green, own.blue + extra.blue});
    out = mustTake >= 0 ? static_cast<uint8_t>(mustTake) : entryFor(pixel, own, want);
    carry(want, out, x, y, forward);
  }

  // The dead zone: the pixel takes the entry of its own levels, and its error dies, while the
  // error carried to it stays below kDeadZone in every component.
  bool keepsOwnEntry(const uint8_t* pixel, const LinearRgb& own, const LinearRgb& extra,
                     uint8_t& out) const {
    const int entry = colours_.entries().find(levelsOfPixel(pixel));
    const bool small = std::abs(linearToSrgb(own.red + extra.red) - pixel[0]) < kDeadZone &&
                       std::abs(linearToSrgb(own.green + extra.green) - pixel[1]) < kDeadZone &&
                       std::abs(linearToSrgb(own.blue + extra.blue) - pixel[2]) < kDeadZone;
    if (entry < 0 || !small) return false;
    out = static_cast<uint8_t>(entry);
    return true;
  }

  uint8_t entryFor(const uint8_t* pixel, const LinearRgb& own, const LinearRgb& want) {
    if (lightnessKeys_.empty()) return colours_.nearest(want);
    // The own colour's lightness is kept by a hash of the colour: neighbours often share one.
    const uint32_t key = colourKey(pixel);
    const uint32_t slot = colourSlot(key, kRememberedBits);
    if (lightnessKeys_[slot] != key) {
      lightnessKeys_[slot] = key;
      lightness_[slot] = cieLightness(own);
    }
    return colours_.nearestPriced(want, lightness_[slot]);
  }

  // Hands the error of `want` against the entry, clamped, to the neighbours not yet mapped.
  void carry(const LinearRgb& want, uint8_t index, uint32_t x, uint32_t y, int forward) {
    const LinearRgb& got = colours_.linear()[index];
    const LinearRgb error = {
        std::clamp(want.red - got.red, -kMaxCarriedError, kMaxCarriedError),
        std::clamp(want.green - got.green, -kMaxCarriedError, kMaxCarriedError),
        std::clamp(want.blue - got.blue, -kMaxCarriedError, kMaxCarriedError)};
    for (size_t s = 0; s < shares_.size(); ++s) {
      const Share& share = shares_[s];
      const int nx = int(x) + share.ahead * forward;
      if (nx < 0 || nx >= int(width_) || y + share.down >= rows_.endRow) continue;
      const float taken = takenShares_[s * width_ + x];
      LinearRgb& to = share.down == 0 ? carried_[nx + 1] : below_[nx + 1];
      to.red += error.red * taken, to.green += error.green * taken, to.blue += error.blue * taken;
    }
  }

  const PaletteColours& colours_;
  const Mapping& mapping_;
  const RowsToMap& rows_;
  const uint32_t width_;
  const std::span<const Share> shares_;
  // Error carried to the row being mapped and to the row below, one pixel of margin each side.
  std::vector<LinearRgb> carried_, below_;
  // The linear light of the row being mapped and of the one below, for the edge test.
  std::vector<LinearRgb> ownRow_, nextRow_;
  std::vector<float> takenShares_;
  std::vector<uint32_t> lightnessKeys_;
  std::vector<float> lightness_;
};

}  // namespace

void diffuseErrors(const PaletteColours& colours, const Mapping& mapping, const RowsToMap& rows) {
  ErrorDiffusion(colours, mapping, rows).run();
}

}  // namespace quillpix
