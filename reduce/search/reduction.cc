#include "reduce/search/reduction.h"

#include <algorithm>
#include <optional>

#include "reduce/build/palettes.h"
#include "reduce/grid/histogram.h"
#include "reduce/grid/level_grid.h"
#include "reduce/map/map_pixels.h"
#include "reduce/search/background_place.h"
#include "reduce/search/palette_search.h"

namespace quillpix {
namespace {

// While mapping, transparent pixels are marked with an index no colour has (there are at most
// 255 colours when some pixels are transparent).
constexpr uint8_t kTransparentMark = 0xFF;

double meanErrorOf(const RgbaPicture& picture, std::span<const ColourLevels> palette,
                   const uint8_t* indices, uint64_t opaquePixels) {
  const double errorSum = sumOfErrors(picture, palette, indices);
  return opaquePixels > 0 ? 100.0 * errorSum / double(opaquePixels) : 0;
}

// The palette a picture's built colours are written with: the background entry in its place
// when some pixels are transparent.
std::vector<ColourLevels> paletteWritten(const std::vector<ColourLevels>& colours, bool transparent,
                                         uint8_t background) {
  std::vector<ColourLevels> palette = colours;
  if (transparent) insertBackgroundEntry(palette, background);
  return palette;
}

// The built colours some pixel of `mapped` took, its palette being paletteWritten(colours).
std::vector<ColourLevels> usedColours(const std::vector<ColourLevels>& colours,
                                      const PalettePicture& mapped) {
  std::vector<bool> used(mapped.palette.size(), false);
  const uint64_t pixelCount = uint64_t{mapped.indices.width()} * mapped.indices.height();
  for (size_t i = 0; i < pixelCount; ++i) used[mapped.indices.data()[i]] = true;
  std::vector<ColourLevels> kept;
  for (size_t i = 0; i < colours.size(); ++i) {
    // Colours past the background's place stand one entry further on.
    const bool shifted = mapped.transparent && i >= mapped.backgroundIndex;
    if (used[i + (shifted ? 1 : 0)]) kept.push_back(colours[i]);
  }
  return kept;
}

bool hasTransparentPixels(const RgbaPicture& picture) {
  for (uint32_t y = 0; y < picture.height(); ++y) {
    const uint8_t* pixel = picture.row(y);
    for (uint32_t x = 0; x < picture.width(); ++x, pixel += 4) {
      if (pixel[3] < kOpaqueAlpha) return true;
    }
  }
  return false;
}

// The entries of a given palette that opaque pixels may take: all but the background's when
// some pixels are transparent (all when that leaves none), with where each stands.
struct UsableEntries {
  std::vector<ColourLevels> levels;
  std::vector<uint8_t> place;     // each usable entry's index in the palette
  std::vector<int16_t> usableAt;  // each palette entry's index among the usable ones, or -1
};

UsableEntries usableEntries(std::span<const ColourLevels> palette, bool transparent,
                            size_t background) {
  UsableEntries usable;
  usable.usableAt.assign(palette.size(), -1);
  for (size_t i = 0; i < palette.size(); ++i) {
    if (transparent && i == background && palette.size() > 1) continue;
    usable.usableAt[i] = static_cast<int16_t>(usable.levels.size());
    usable.levels.push_back(palette[i]);
    usable.place.push_back(static_cast<uint8_t>(i));
  }
  return usable;
}

// For each opaque pixel whose levels a usable entry has, that entry (among the usable ones): the
// one of its own source index when that has them, else the first; -1 for the others. Counts the
// picture's colours and opaque pixels on the way.
std::vector<int16_t> forcedEntries(const RgbaPicture& picture, const uint8_t* sourceIndices,
                                   std::span<const ColourLevels> palette,
                                   const UsableEntries& usable, PalettePicture& mapped,
                                   uint64_t& opaquePixels) {
  const uint32_t width = picture.width();
  const uint64_t pixelCount = uint64_t{width} * picture.height();
  const EntriesByLevels entries(usable.levels);
  std::vector<int16_t> forced(static_cast<size_t>(pixelCount), -1);
  ColourCounter colours(pixelCount);
  bool exact = true;
  for (uint32_t y = 0; y < picture.height(); ++y) {
    const uint8_t* pixel = picture.row(y);
    for (uint32_t x = 0; x < width; ++x, pixel += 4) {
      if (pixel[3] < kOpaqueAlpha) continue;
      ++opaquePixels;
      colours.add(colourKey(pixel));
      const size_t at = uint64_t{y} * width + x;
      const ColourLevels levels = levelsOfPixel(pixel);
      const uint8_t source = sourceIndices != nullptr ? sourceIndices[at] : 0;
      int16_t& entry = forced[at];
      if (sourceIndices != nullptr && source < palette.size() && usable.usableAt[source] >= 0 &&
          palette[source] == levels) {
        entry = usable.usableAt[source];
      } else {
        entry = static_cast<int16_t>(entries.find(levels));
      }
      exact = exact && entry >= 0;
    }
  }
  mapped.exact = exact;
  mapped.distinctColours = colours.count();
  return forced;
}

}  // namespace

Result<PalettePicture, ReductionError> reduceColours(const RgbaPicture& picture,
                                                     const ReductionSettings& settings) {
  const LevelHistogram histogram(picture);
  const bool transparent = histogram.hasTransparentPixels();
  const uint8_t background = settings.backgroundIndex;
  if (transparent && background >= settings.colours) {
    return failure(ReductionError::kBackgroundBeyondPalette);
  }
  const int slots = settings.colours - (transparent ? 1 : 0);
  const bool exact = paletteIsExact(histogram, slots, settings.fullColour);
  std::vector<ColourLevels> colours =
      exact
          ? choosePalette(histogram, slots, settings.fullColour)
          : searchPalette(picture, histogram, slots, settings.fullColour, settings.dither).palette;
  // The picture ends in the mapping step every palette is mapped with, on the palette it is
  // written with: mapping onto that palette again, as --palette does with the saved palette,
  // gives the same indices. Colours no pixel took are dropped and the picture mapped once more;
  // a colour that leaves unused stays, so that the indices are those of the palette written.
  for (int round = 0;; ++round) {
    Result<PalettePicture, ReductionError> mapped =
        mapOntoGivenPalette(picture, nullptr, paletteWritten(colours, transparent, background),
                            settings.dither, background);
    if (!mapped) return mapped;
    std::vector<ColourLevels> kept = usedColours(colours, *mapped);
    if (exact || kept.size() == colours.size() || round == 1) return mapped;
    colours = std::move(kept);
  }
}

Result<PalettePicture, ReductionError> mapOntoGivenPalette(const RgbaPicture& picture,
                                                           const uint8_t* sourceIndices,
                                                           std::span<const ColourLevels> palette,
                                                           Dither dither, uint8_t backgroundIndex) {
  PalettePicture mapped;
  mapped.palette.assign(palette.begin(), palette.end());
  mapped.backgroundIndex = backgroundIndex;
  mapped.transparent = hasTransparentPixels(picture);
  if (mapped.transparent && backgroundIndex >= palette.size()) {
    return failure(ReductionError::kBackgroundBeyondPalette);
  }
  const UsableEntries usable = usableEntries(palette, mapped.transparent, backgroundIndex);
  uint64_t opaquePixels = 0;
  const std::vector<int16_t> forced =
      forcedEntries(picture, sourceIndices, palette, usable, mapped, opaquePixels);
  std::optional<IndexPlane> indices = IndexPlane::allocate(picture.width(), picture.height());
  if (!indices) return failure(ReductionError::kNoMemory);
  mapped.indices = std::move(*indices);
  uint8_t* out = mapped.indices.data();
  const size_t pixelCount = forced.size();
  if (mapped.exact) {
    for (size_t i = 0; i < pixelCount; ++i) {
      out[i] = forced[i] >= 0 ? static_cast<uint8_t>(forced[i]) : kTransparentMark;
    }
  } else {
    const bool keeping = keepsOwnLevels(mapped.distinctColours);
    const Mapping mapping = chooseMapping(picture, usable.levels, dither, keeping);
    mapPixels(picture, usable.levels, mapping, kTransparentMark, out,
              keeping ? forced.data() : nullptr);
  }
  for (size_t i = 0; i < pixelCount; ++i) {
    out[i] =
        mapped.transparent && out[i] == kTransparentMark ? backgroundIndex : usable.place[out[i]];
  }
  mapped.meanError = meanErrorOf(picture, palette, out, opaquePixels);
  return mapped;
}

Result<std::vector<ColourLevels>, ReductionError> choosePaletteBeside(
    const RgbaPicture& picture, std::span<const ColourLevels> fixed,
    const ReductionSettings& settings) {
  const LevelHistogram histogram(picture);
  const bool transparent = histogram.hasTransparentPixels();
  const size_t background = settings.backgroundIndex;
  if (transparent && background >= static_cast<size_t>(settings.colours)) {
    return failure(ReductionError::kBackgroundBeyondPalette);
  }
  const BackgroundPlace place(fixed, transparent, background, settings.colours);
  std::vector<ColourLevels> palette = place.serving();
  if (place.added() > 0 && histogram.opaquePixels() > 0) {
    palette =
        searchPalette(picture, histogram, static_cast<int>(place.serving().size()) + place.added(),
                      settings.fullColour, settings.dither, place.serving())
            .palette;
  }
  place.restore(palette);
  return palette;
}

}  // namespace quillpix
