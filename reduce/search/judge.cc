#include "reduce/search/judge.h"

#include <algorithm>

#include "base/parallel.h"
#include "reduce/grid/level_grid.h"
#include "reduce/map/map_pixels.h"

namespace quillpix {
namespace {

// Ordered dithering makes a plan for every colour it meets, which costs most of the time when
// a photo's sample has thousands of colours; candidates are then judged on the sample with
// every component rounded to 6 bits, against the sample itself.
constexpr size_t kManyColours = 4096;
constexpr int kRoundedBits = 6;

size_t countColours(const RgbaPicture& picture) {
  std::vector<uint32_t> colours;
  for (uint32_t y = 0; y < picture.height(); ++y) {
    const uint8_t* pixel = picture.row(y);
    for (uint32_t x = 0; x < picture.width(); ++x, pixel += 4) {
      colours.push_back(colourKey(pixel));
    }
  }
  std::sort(colours.begin(), colours.end());
  return static_cast<size_t>(std::unique(colours.begin(), colours.end()) - colours.begin());
}

void roundColours(RgbaPicture& picture) {
  constexpr int drop = 8 - kRoundedBits;
  constexpr uint8_t middle = 1 << drop >> 1;
  for (uint32_t y = 0; y < picture.height(); ++y) {
    uint8_t* pixel = picture.row(y);
    for (uint32_t x = 0; x < picture.width(); ++x, pixel += 4) {
      for (int c = 0; c < 3; ++c)
        pixel[c] = static_cast<uint8_t>(pixel[c] >> drop << drop | middle);
    }
  }
}

}  // namespace

Judge::Judge(RgbaPicture& sample, Dither dither) : Judge(sample, dither, linearPictureOf(sample)) {}

Judge::Judge(RgbaPicture& sample, Dither dither, const LinearPicture& linear)
    : sample_(sample),
      reference_(linear),
      eye_(linear, kDefaultPixelsPerDegree, EyeFiltering::kFast),
      counts_(linear.counts) {
  if (dither == Dither::kOrdered && countColours(sample) > kManyColours) roundColours(sample);
}

std::vector<uint8_t> Judge::mapSample(const std::vector<ColourLevels>& palette,
                                      const Mapping& mapping, bool forcing) const {
  std::vector<uint8_t> indices(counts_.size());
  std::vector<int16_t> forced;
  if (forcing) forced = entriesOfOwnLevels(sample_, EntriesByLevels(palette));
  mapPixels(sample_, palette, mapping, 0, indices.data(), forcing ? forced.data() : nullptr);
  return indices;
}

double Judge::measure(const std::vector<ColourLevels>& palette,
                      const std::vector<uint8_t>& indices) const {
  std::vector<LinearRgb> paletteColours;
  for (const ColourLevels& levels : palette) paletteColours.push_back(levelsToLinear(levels));
  LinearPicture mapped;
  mapped.width = sample_.width();
  mapped.height = sample_.height();
  mapped.counts = counts_;
  mapped.colours.resize(indices.size());
  for (size_t i = 0; i < indices.size(); ++i) {
    mapped.colours[i] =
        indices[i] < paletteColours.size() ? paletteColours[indices[i]] : LinearRgb{};
  }
  return reference_.distanceTo(mapped.colours) + eye_.distanceTo(mapped);
}

double Judge::score(const std::vector<ColourLevels>& palette, const Mapping& mapping,
                    bool forcing) const {
  return measure(palette, mapSample(palette, mapping, forcing));
}

std::vector<double> Judge::scores(
    std::span<const std::pair<const std::vector<ColourLevels>*, Mapping>> candidates,
    bool forcing) const {
  // Variants of one palette often map a sample alike (a few colours, all near entries): each
  // distinct result is measured once.
  std::vector<std::vector<uint8_t>> mapped(candidates.size());
  forEachInParallel(candidates.size(), [&](size_t i) {
    mapped[i] = mapSample(*candidates[i].first, candidates[i].second, forcing);
  });
  std::vector<size_t> sameAs(candidates.size());
  std::vector<size_t> distinct;
  for (size_t i = 0; i < candidates.size(); ++i) {
    sameAs[i] = i;
    for (const size_t j : distinct) {
      if (candidates[j].first == candidates[i].first && mapped[j] == mapped[i]) {
        sameAs[i] = j;
        break;
      }
    }
    if (sameAs[i] == i) distinct.push_back(i);
  }
  std::vector<double> results(candidates.size());
  forEachInParallel(distinct.size(), [&](size_t k) {
    results[distinct[k]] = measure(*candidates[distinct[k]].first, mapped[distinct[k]]);
  });
  for (size_t i = 0; i < candidates.size(); ++i) results[i] = results[sameAs[i]];
  return results;
}

}  // namespace quillpix
