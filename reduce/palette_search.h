// Choosing among ways to reduce a picture by the error the eye would see: candidate palettes and
// ways of matching colours are tried on a sample of the picture, the best is kept, and a small
// palette is then improved one colour at a time.
#ifndef QUILLPIX_REDUCE_PALETTE_SEARCH_H_
#define QUILLPIX_REDUCE_PALETTE_SEARCH_H_

#include <optional>
#include <span>
#include <vector>

#include "image/colour.h"
#include "reduce/dither.h"
#include "reduce/quantizer.h"
#include "vkm/colour_word.h"

namespace quillpix {

// How far the spread candidates move colours out from the picture's mean.
inline constexpr float kPaletteSpreads[] = {0.1f, 0.2f};

// Palettes this small are also improved one colour at a time, in this many sweeps. Ordered
// dithering makes a plan of 16 searches for every colour it meets on every try, so it refines
// only the smaller palettes.
inline constexpr int kRefinementSweeps = 2;
inline size_t refinedColoursUpTo(Dither dither) {
  return dither == Dither::kOrdered ? 16 : 32;
}

struct PaletteChoice {
  std::vector<ColourLevels> palette;
  Mapping mapping;
};

// The sample candidates are judged on: the whole picture when it has at most `maxPixels`
// pixels, else a mosaic of eight tiles of about that many pixels in all (64 x 64 each for the
// usual size), half of them spread evenly across the picture and half chosen for the colours
// the others lack. Nothing when memory is short.
inline constexpr uint64_t kJudgedSamplePixels = 32768;
std::optional<RgbaPicture> sampleForJudging(const RgbaPicture& picture,
                                            uint64_t maxPixels = kJudgedSamplePixels);

// The palette of at most `count` allowed colours, and the variant of `dither`, that give the
// picture the least error on a sample of it, by the blurred distance (blurred_error.h) and the
// eye model (eye_error.h) together. For pictures whose
// colours fit, choosePalette's exact palette is not looked at here. With `fixed` entries, every
// palette begins with them and only the colours after them are chosen (choosePalettesBeside).
PaletteChoice searchPalette(const RgbaPicture& picture, const LevelHistogram& histogram, int count,
                            bool fullColour, Dither dither,
                            std::span<const ColourLevels> fixed = {});

// Where the entry of transparent pixels stands among fixed entries and colours built beside
// them. Opaque pixels never take it: a fixed entry at the background index is set aside while
// colours are built (unless it is the only one), and an index beyond the fixed entries takes an
// entry of its own, which adds to the entries the palette spends.
class BackgroundPlace {
 public:
  BackgroundPlace(std::span<const ColourLevels> fixed, bool transparent, size_t background,
                  int colours);
  // The fixed entries opaque pixels may take, in order: where a search begins.
  const std::vector<ColourLevels>& serving() const { return serving_; }
  // How many colours may be built beside serving() within the palette's `colours` entries
  // (none when it is not above 0).
  int added() const { return added_; }
  // Puts the background's entry into `palette`, which is serving() and the colours built after
  // them.
  void restore(std::vector<ColourLevels>& palette) const;

 private:
  std::vector<ColourLevels> serving_;
  std::optional<ColourLevels> setAside_;  // the fixed entry at the background index
  bool ownEntry_ = false;
  size_t background_ = 0;
  int added_ = 0;
};

// Puts the entry of transparent pixels, black, at `index` of `palette`, with black entries that
// no pixel takes up to it.
void insertBackgroundEntry(std::vector<ColourLevels>& palette, size_t index);

// The variants of `dither` a given palette's mapping chooses among: those of mappingVariants,
// and for error diffusion each again with the error flowing across edges
// (Mapping::acrossEdges), the usual one first.
std::vector<Mapping> givenPaletteMappings(Dither dither);

// The variant of `dither` that maps the picture onto `palette` with the least error, judged on a
// sample as searchPalette judges, pixels whose levels are an entry's taking it, among
// givenPaletteMappings.
Mapping chooseMapping(const RgbaPicture& picture, std::span<const ColourLevels> palette,
                      Dither dither);

}  // namespace quillpix

#endif  // QUILLPIX_REDUCE_PALETTE_SEARCH_H_
