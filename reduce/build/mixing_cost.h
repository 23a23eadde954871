// An estimate of the error a palette leaves once a picture is dithered onto it, cheap enough to
// be asked of hundreds of palettes: the judges (reduce/search/judge.h) map a sample pixel by
// pixel, this works on the picture's histogram alone.
#ifndef QUILLPIX_REDUCE_BUILD_MIXING_COST_H_
#define QUILLPIX_REDUCE_BUILD_MIXING_COST_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "colour/colour_space.h"
#include "reduce/grid/histogram.h"
#include "vkm/colour_word.h"

namespace quillpix {

// Each colour of the histogram is shown either by one entry, and then its distance from that
// entry is seen in full, or (when the picture is dithered) by dots of two, three or four entries
// mixed, and then what is seen is the mix's distance from the colour and a share of the dots'
// own spread, which the eye blurs only partly; lightness counts above hue in that spread, as the
// eye resolves it finer. Among its four nearest entries (in OKLab) the colour takes whichever
// one or mix costs least, a mix in the shares that come nearest the colour. The estimate of a
// palette is the sum over the histogram's colours, each weighing by its share of the pixels to
// the power 0.75, so that small features of their own hue count for more than their share.
class MixingCost {
 public:
  // `dithered`: whether colours may be shown by mixes (any dithering) or by one entry only.
  MixingCost(const LevelHistogram& histogram, bool dithered);

  // The estimate for `palette` (at most 256 entries); lower is better.
  double of(std::span<const ColourLevels> palette) const;

  // `palette` with colours added, while it has fewer than `count` entries, each the allowed
  // colour that lowers the estimate most (in full colour, among the levels of the colours served
  // worst), as long as one does.
  std::vector<ColourLevels> filled(std::vector<ColourLevels> palette, size_t count,
                                   bool fullColour) const;

  // `palette` improved one entry at a time: each entry after the first `fixedCount` takes the
  // allowed colour one step away (neighbourColours) that lowers the estimate most, while one
  // does, for at most `sweeps` sweeps over the palette, stopping after one that lowers the
  // estimate by less than `leastSweepGain` of what is left. Entries stay different.
  std::vector<ColourLevels> refined(std::vector<ColourLevels> palette, size_t fixedCount,
                                    bool fullColour, int sweeps, double leastSweepGain) const;

 private:
  // A colour of the picture, as OKLab, and its weight.
  struct Colour {
    ColourLevels levels;
    OkLab lab;
    float weight;
  };
  // The entries nearest to a colour, nearest first: one more than the estimate looks at, so that
  // taking any one entry away leaves the nearest of the rest known.
  static constexpr int kLookedAt = 4;
  static constexpr int kKept = kLookedAt + 1;
  struct Nearest {
    uint8_t entry[kKept];
    float distance[kKept];  // squared; past the palette's size, infinite
  };
  // How a palette serves every colour (mixing_cost.cc).
  struct Serving;
  // One run of refined() (mixing_cost.cc).
  class Refinement;

  static Nearest nearestOf(const OkLab& colour, std::span<const OkLab> entries);
  // True when `entry` is among the first `upTo` of `nearest`.
  static bool holds(const Nearest& nearest, int entry, int upTo);
  // The entries a colour's cost looks at, into `list` and `distances` (kLookedAt places each),
  // nearest first: those of `nearest` but `without` (none when it is negative), with `extra` at
  // `extraDistance` in its place among them when it is not negative. How many there are.
  static int lookedAt(const Nearest& nearest, int without, int extra, float extraDistance,
                      int* list, float* distances);
  // The cost of a colour shown by the entries lookedAt gives.
  float costOf(const OkLab& colour, const Nearest& nearest, std::span<const OkLab> entries,
               int without, int extra, float extraDistance) const;

  Serving servingOf(std::span<const ColourLevels> palette) const;
  // Finds a colour's nearest entries and its cost again, after the entries changed.
  void serveAgain(Serving& serving, size_t colour) const;
  // The colours filled() may add next.
  std::vector<ColourLevels> fillChoices(const Serving& serving, bool fullColour) const;
  // How much adding the colour at `lab` lowers the estimate, the serving's entries ending in a
  // place for it.
  double additionGain(Serving& serving, const OkLab& lab) const;

  std::vector<Colour> colours_;
  bool mixing_ = true;
};

}  // namespace quillpix

#endif  // QUILLPIX_REDUCE_BUILD_MIXING_COST_H_
