// Putting a true-colour picture's pixels onto a palette of the target's colours.
#ifndef QUILLPIX_REDUCE_DITHER_H_
#define QUILLPIX_REDUCE_DITHER_H_

#include <cstdint>
#include <span>
#include <vector>

#include "image/colour.h"
#include "reduce/colour_space.h"
#include "vkm/colour_word.h"

namespace quillpix {

enum class Dither {
  kNone,       // each pixel takes the nearest colour
  kOrdered,    // a fixed 8 x 8 pattern mixes the nearest colours: the same colour, the same pattern
  kDiffusion,  // each pixel's error is carried to its neighbours, row by row, in both directions
};

// How the colour a pixel asks for is matched to the palette.
enum class Matching {
  kLinear,  // the nearest colour in linear light
  kOkLab,   // the nearest colour in OKLab
  // The nearest colour in CIELAB, with a price on lightness far from the pixel's own colour:
  // a dark area's debts are then paid with dots of its own hue or neutral ones, not with the
  // pure reds and greens that distance in linear light picks, which the eye sees as coloured
  // speckle.
  kLightness,
};

// How pixels are put onto a palette.
struct Mapping {
  Dither dither = Dither::kDiffusion;
  Matching matching = Matching::kLinear;
  // Error diffusion: a pixel whose own levels are an entry's takes that entry, and its error
  // dies, unless the error carried to it is more than a few 8-bit steps. Flat areas of a colour
  // the palette holds then stay flat instead of paying their rounding with a stray dot now and
  // then; smooth gradients, which need the error carried across such pixels, do without.
  bool deadZone = false;
  // Error diffusion: error flows across edges too, as into any neighbour. A photo put onto a
  // palette far from its colours needs the error carried through its texture to keep its hues;
  // pixel art and pictures whose palette was made for them look cleaner with it held back.
  bool acrossEdges = false;
  bool operator==(const Mapping&) const = default;
};

// The variants of `dither` a palette search judges, the usual one first.
std::vector<Mapping> mappingVariants(Dither dither);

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

// Palette entries by their levels: the first entry of each levels, or -1.
class EntriesByLevels {
 public:
  explicit EntriesByLevels(std::span<const ColourLevels> palette);
  int find(const ColourLevels& levels) const { return entries_[cell(levels)]; }

 private:
  static int cell(const ColourLevels& levels) {
    return (levels.red * kLevelCount + levels.green) * kLevelCount + levels.blue;
  }
  std::vector<int16_t> entries_;
};

// Maps every opaque pixel (alpha of kOpaqueAlpha or more) of `picture` to an index of `palette`
// and writes it to `indices` (one byte a pixel, rows top first); transparent pixels get
// `transparentIndex`. With `forced` (one value a pixel), a pixel whose value is not negative
// takes that index whatever the error carried to it, which dies there; error diffusion carries
// on the error of the pixel's own colour against that entry.
void mapToPalette(const RgbaPicture& picture, std::span<const ColourLevels> palette,
                  const Mapping& mapping, uint8_t transparentIndex, uint8_t* indices,
                  const int16_t* forced = nullptr);

// For each pixel, the entry of its own levels, or -1 for a transparent pixel or one whose levels
// no entry has.
std::vector<int16_t> entriesOfOwnLevels(const RgbaPicture& picture, const EntriesByLevels& entries);

// Maps every opaque pixel to the entry of its own levels, which `entries` must hold.
void mapToOwnLevels(const RgbaPicture& picture, const EntriesByLevels& entries,
                    uint8_t transparentIndex, uint8_t* indices);

// The sum over opaque pixels of the OKLab distance between each pixel's colour and the palette
// colour of its index.
double sumOfErrors(const RgbaPicture& picture, std::span<const ColourLevels> palette,
                   const uint8_t* indices);

}  // namespace quillpix

#endif  // QUILLPIX_REDUCE_DITHER_H_
