#include "reduce/map/map_pixels.h"

#include <cmath>

#include "base/parallel.h"
#include "reduce/map/diffusion.h"
#include "reduce/map/map_common.h"
#include "reduce/map/nearest_colour.h"
#include "reduce/map/ordered.h"

namespace quillpix {
namespace {

// Pictures this tall are mapped in two halves at once, unless error diffusion maps them.
constexpr uint32_t kSplitFromRows = 256;

// Rows handed to one thread at a time where pixels are worked on independently.
constexpr uint32_t kRowsPerBand = 64;

// Every opaque pixel takes its nearest colour.
void mapNearest(const PaletteColours& colours, const RowsToMap& rows) {
  // The answer depends on the colour alone, and neighbours often share one: the last answer
  // for each of a few thousand colours is kept, by a hash of the colour.
  std::vector<uint32_t> keys(size_t{1} << kRememberedBits, kNoKey);
  std::vector<uint8_t> answers(keys.size());
  mapFreePixels(rows, [&](const uint8_t* pixel, uint32_t, uint32_t) {
    const uint32_t key = colourKey(pixel);
    const uint32_t slot = colourSlot(key, kRememberedBits);
    if (keys[slot] != key) {
      keys[slot] = key;
      answers[slot] = colours.nearest(toLinear(pixel[0], pixel[1], pixel[2]));
    }
    return answers[slot];
  });
}

}  // namespace

void mapPixels(const RgbaPicture& picture, std::span<const ColourLevels> palette,
               const Mapping& mapping, uint8_t transparentIndex, uint8_t* indices,
               const int16_t* forced) {
  // Where pixels are mapped each on its own, a tall picture is mapped in two halves at once,
  // each with searches of its own (they fill their lookups as they go; the answers are the
  // same). Error diffusion carries error from every row to the next, so it maps the picture
  // whole: halves would start the second without the first's error, a band across the middle.
  const uint32_t height = picture.height();
  const size_t parts = height >= kSplitFromRows && mapping.dither != Dither::kDiffusion ? 2 : 1;
  forEachInParallel(parts, [&](size_t part) {
    const RowsToMap rows = {picture,
                            static_cast<uint32_t>(height * part / parts),
                            static_cast<uint32_t>(height * (part + 1) / parts),
                            transparentIndex,
                            forced,
                            indices};
    const PaletteColours colours(palette, mapping.matching);
    switch (mapping.dither) {
      case Dither::kNone:
        return mapNearest(colours, rows);
      case Dither::kOrdered:
        return mapOrdered(colours, rows);
      case Dither::kDiffusion:
        return diffuseErrors(colours, mapping, rows);
    }
  });
}

std::vector<int16_t> entriesOfOwnLevels(const RgbaPicture& picture,
                                        const EntriesByLevels& entries) {
  std::vector<int16_t> found;
  found.reserve(size_t{picture.width()} * picture.height());
  for (uint32_t y = 0; y < picture.height(); ++y) {
    const uint8_t* pixel = picture.row(y);
    for (uint32_t x = 0; x < picture.width(); ++x, pixel += 4) {
      found.push_back(isTransparent(pixel)
                          ? int16_t{-1}
                          : static_cast<int16_t>(entries.find(levelsOfPixel(pixel))));
    }
  }
  return found;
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
        const uint32_t key = colourKey(pixel);
        const uint32_t slot = colourSlot(key, kRememberedBits);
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
