#include "reduce/shared_palette.h"

#include <algorithm>
#include <memory>
#include <numeric>

#include "base/parallel.h"
#include "reduce/judge.h"
#include "reduce/palette_search.h"

namespace quillpix {
namespace {

// Every picture's sample has at least this many pixels, however many pictures there are.
constexpr uint64_t kSmallestSample = 256;

// The colour of the entry kept for transparent pixels, and of any entry that only fills the
// palette up to it.
constexpr ColourLevels kUnusedColour = {0, 0, 0};

int cellOf(const ColourLevels& levels) {
  return (levels.red * kLevelCount + levels.green) * kLevelCount + levels.blue;
}

// The judges of every picture, and the score of a palette for the set: the mean of the
// pictures' scores plus the worst.
class SetJudge {
 public:
  SetJudge(std::span<SetPicture> pictures, Dither dither)
      : mapping_(mappingVariants(dither).front()) {
    for (SetPicture& picture : pictures) {
      judges_.push_back(std::make_unique<Judge>(picture.sample, dither));
    }
  }

  // Each picture's score for each palette, worked out at once. Pixels of an entry's own levels
  // take it, as mapping onto the palette has them.
  std::vector<std::vector<double>> pictureScores(
      std::span<const std::vector<ColourLevels>> palettes) const {
    const size_t pictures = judges_.size();
    std::vector<std::vector<double>> scores(palettes.size(), std::vector<double>(pictures));
    forEachInParallel(palettes.size() * pictures, [&](size_t task) {
      const size_t p = task / pictures, i = task % pictures;
      scores[p][i] = judges_[i]->score(palettes[p], mapping_, true);
    });
    return scores;
  }

  static double combined(const std::vector<double>& scores) {
    if (scores.empty()) return 0;
    const double sum = std::accumulate(scores.begin(), scores.end(), 0.0);
    return sum / static_cast<double>(scores.size()) +
           *std::max_element(scores.begin(), scores.end());
  }

 private:
  Mapping mapping_;
  std::vector<std::unique_ptr<Judge>> judges_;
};

// Candidates from the pictures' colours, each picture weighing as `weights` say.
std::vector<std::vector<ColourLevels>> candidatesFor(std::span<const SetPicture> pictures,
                                                     std::span<const double> weights,
                                                     std::span<const ColourLevels> fixed, int count,
                                                     bool fullColour, Dither dither) {
  std::vector<const LevelHistogram*> histograms;
  for (const SetPicture& picture : pictures) histograms.push_back(&picture.histogram);
  const LevelHistogram merged = LevelHistogram::merged(histograms, weights);
  const std::span<const float> spreads =
      dither == Dither::kNone ? std::span<const float>() : std::span<const float>(kPaletteSpreads);
  std::vector<std::vector<ColourLevels>> palettes;
  for (ClusterSpace space : {ClusterSpace::kOkLab, ClusterSpace::kLinear}) {
    for (std::vector<ColourLevels>& palette :
         fixed.empty() ? choosePalettes(merged, count, fullColour, space, spreads)
                       : choosePalettesBeside(merged, fixed, count, fullColour, space, spreads)) {
      if (std::find(palettes.begin(), palettes.end(), palette) == palettes.end()) {
        palettes.push_back(std::move(palette));
      }
    }
  }
  return palettes;
}

// The palette of the pictures' own colours beside `fixed`, in the order they first appear,
// when they fit in `count` entries and are allowed colours; nothing otherwise.
std::optional<std::vector<ColourLevels>> ownColours(std::span<const SetPicture> pictures,
                                                    std::span<const ColourLevels> fixed, int count,
                                                    bool fullColour) {
  std::vector<ColourLevels> palette(fixed.begin(), fixed.end());
  std::vector<bool> taken(kLevelCount * kLevelCount * kLevelCount, false);
  for (const ColourLevels& levels : fixed) taken[cellOf(levels)] = true;
  for (const SetPicture& picture : pictures) {
    for (const LevelHistogram::Cell& cell : picture.histogram.cells()) {
      if (taken[cellOf(cell.levels)]) continue;
      if (!fullColour && !isCutColour(cell.levels)) return std::nullopt;
      if (static_cast<int>(palette.size()) == count) return std::nullopt;
      taken[cellOf(cell.levels)] = true;
      palette.push_back(cell.levels);
    }
  }
  return palette;
}

}  // namespace

std::optional<SetPicture> makeSetPicture(const RgbaPicture& picture, size_t pictureCount) {
  const uint64_t budget =
      std::max(kSmallestSample, kJudgedSamplePixels / std::max<size_t>(1, pictureCount));
  std::optional<RgbaPicture> sample = sampleForJudging(picture, budget);
  if (!sample) return std::nullopt;
  return SetPicture{LevelHistogram(picture), std::move(*sample)};
}

SharedPaletteStatus buildSharedPalette(std::span<SetPicture> pictures,
                                       const SharedPaletteOptions& options, SharedPalette& result) {
  result = SharedPalette{};
  result.transparent = std::any_of(pictures.begin(), pictures.end(), [](const SetPicture& p) {
    return p.histogram.hasTransparentPixels();
  });
  const size_t background = options.backgroundIndex;
  if (result.transparent && background >= static_cast<size_t>(options.colours)) {
    return SharedPaletteStatus::kBackgroundBeyondPalette;
  }
  // As for one picture: a fixed entry at the background index serves no opaque pixel, and a
  // background index beyond the fixed entries takes an entry of its own.
  const std::vector<ColourLevels>& fixed = options.fixed;
  std::vector<ColourLevels> serving(fixed.begin(), fixed.end());
  const bool fixedBackground = result.transparent && background < fixed.size() && fixed.size() > 1;
  if (fixedBackground) serving.erase(serving.begin() + static_cast<ptrdiff_t>(background));
  const bool ownBackground = result.transparent && background >= fixed.size();
  const int added = options.colours - static_cast<int>(fixed.size()) - (ownBackground ? 1 : 0);
  const int count = static_cast<int>(serving.size()) + std::max(0, added);

  std::vector<ColourLevels>& palette = result.palette;
  if (std::optional<std::vector<ColourLevels>> own =
          ownColours(pictures, serving, count, options.fullColour)) {
    palette = std::move(*own);
    result.exact = true;
  } else {
    const SetJudge judge(pictures, options.dither);
    std::vector<double> weights(pictures.size(), 1.0);
    double bestScore = 0;
    std::vector<double> bestScores;
    // Keeps the best of `candidates` when it beats the best so far.
    auto consider = [&](std::vector<std::vector<ColourLevels>> candidates) {
      std::vector<std::vector<double>> scores = judge.pictureScores(candidates);
      bool improved = false;
      for (size_t c = 0; c < candidates.size(); ++c) {
        const double score = SetJudge::combined(scores[c]);
        if (palette.empty() || score < bestScore) {
          bestScore = score, bestScores = std::move(scores[c]);
          palette = std::move(candidates[c]);
          improved = true;
        }
      }
      return improved;
    };
    consider(candidatesFor(pictures, weights, serving, count, options.fullColour, options.dither));
    // Again with each picture weighing as much as the best so far fails it.
    const double mean =
        std::accumulate(bestScores.begin(), bestScores.end(), 0.0) / double(bestScores.size());
    if (pictures.size() > 1 && mean > 0) {
      for (size_t i = 0; i < pictures.size(); ++i) weights[i] = bestScores[i] / mean;
      consider(
          candidatesFor(pictures, weights, serving, count, options.fullColour, options.dither));
    }
    // A small palette: every colour one step away in each direction, the best move of each
    // colour kept when it helps.
    if (palette.size() <= refinedColoursUpTo(options.dither)) {
      for (int sweep = 0; sweep < kRefinementSweeps; ++sweep) {
        bool improved = false;
        for (size_t i = serving.size(); i < palette.size(); ++i) {
          std::vector<std::vector<ColourLevels>> trials;
          for (const ColourLevels& moved : neighbourColours(palette[i], options.fullColour)) {
            if (std::find(palette.begin(), palette.end(), moved) != palette.end()) continue;
            trials.push_back(palette);
            trials.back()[i] = moved;
          }
          improved = consider(std::move(trials)) || improved;
        }
        if (!improved) break;
      }
    }
  }
  if (fixedBackground) {
    palette.insert(palette.begin() + static_cast<ptrdiff_t>(background), fixed[background]);
  }
  if (ownBackground) {
    while (palette.size() < background) palette.push_back(kUnusedColour);
    palette.insert(palette.begin() + static_cast<ptrdiff_t>(background), kUnusedColour);
  }
  return SharedPaletteStatus::kDone;
}

}  // namespace quillpix
