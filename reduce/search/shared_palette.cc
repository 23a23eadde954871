#include "reduce/search/shared_palette.h"

#include <algorithm>
#include <memory>
#include <numeric>

#include "base/parallel.h"
#include "reduce/build/palettes.h"
#include "reduce/grid/level_grid.h"
#include "reduce/map/map_pixels.h"
#include "reduce/search/background_place.h"
#include "reduce/search/judge.h"
#include "reduce/search/palette_search.h"
#include "reduce/search/sample.h"

namespace quillpix {
namespace {

// Rounds of candidates made with the pictures weighted by how badly the best so far serves them.
constexpr int kReweightedRounds = 2;

// Every picture's sample has at least this many pixels, however many pictures there are.
constexpr uint64_t kSmallestSample = 256;

// The judges of every picture, and the score of a palette for the set: the mean of the
// pictures' scores plus the worst.
class SetJudge {
 public:
  SetJudge(std::span<SetPicture> pictures, Dither dither)
      : variants_(givenPaletteMappings(dither)) {
    for (SetPicture& picture : pictures) {
      judges_.push_back(std::make_unique<Judge>(picture.sample, dither));
      mappings_.push_back(variants_.front());
      keeping_.push_back(keepsOwnLevels(picture.histogram.distinctColours()));
    }
  }

  // Each picture is judged from now on with the variant that maps it best onto `palette`, as
  // quillpix --palette will choose it.
  void chooseMappings(const std::vector<ColourLevels>& palette) {
    const size_t pictures = judges_.size();
    std::vector<double> scores(pictures * variants_.size());
    forEachInParallel(scores.size(), [&](size_t task) {
      const size_t picture = task / variants_.size();
      scores[task] =
          judges_[picture]->score(palette, variants_[task % variants_.size()], keeping_[picture]);
    });
    for (size_t i = 0; i < pictures; ++i) {
      const auto first = scores.begin() + static_cast<ptrdiff_t>(i * variants_.size());
      mappings_[i] =
          variants_[std::min_element(first, first + static_cast<ptrdiff_t>(variants_.size())) -
                    first];
    }
  }

  // Each picture's score for each palette, worked out at once. In a picture of few colours,
  // pixels of an entry's own levels take it, as mapping onto the palette has them.
  std::vector<std::vector<double>> pictureScores(
      std::span<const std::vector<ColourLevels>> palettes) const {
    const size_t pictures = judges_.size();
    std::vector<std::vector<double>> scores(palettes.size(), std::vector<double>(pictures));
    forEachInParallel(palettes.size() * pictures, [&](size_t task) {
      const size_t p = task / pictures, i = task % pictures;
      scores[p][i] = judges_[i]->score(palettes[p], mappings_[i], keeping_[i]);
    });
    return scores;
  }

  // The set's score of each palette.
  std::vector<double> scores(std::span<const std::vector<ColourLevels>> palettes) const {
    std::vector<double> combined;
    for (const std::vector<double>& each : pictureScores(palettes)) {
      combined.push_back(combine(each));
    }
    return combined;
  }

  static double combine(const std::vector<double>& scores) {
    if (scores.empty()) return 0;
    const double sum = std::accumulate(scores.begin(), scores.end(), 0.0);
    return sum / static_cast<double>(scores.size()) +
           *std::max_element(scores.begin(), scores.end());
  }

 private:
  std::vector<Mapping> variants_;
  std::vector<Mapping> mappings_;  // each picture's
  std::vector<bool> keeping_;      // each picture's: whether it keeps pixels on their entries
  std::vector<std::unique_ptr<Judge>> judges_;
};

// Candidates from the pictures' colours together, each picture weighing as `weights` say, and
// those the estimate likes best improved under it, as for one picture.
std::vector<std::vector<ColourLevels>> candidatesFor(std::span<const SetPicture> pictures,
                                                     std::span<const double> weights,
                                                     std::span<const ColourLevels> fixed, int count,
                                                     const ReductionSettings& settings) {
  std::vector<const LevelHistogram*> histograms;
  for (const SetPicture& picture : pictures) histograms.push_back(&picture.histogram);
  const LevelHistogram merged = LevelHistogram::merged(histograms, weights);
  std::vector<std::vector<ColourLevels>> palettes =
      candidatePalettes(merged, fixed, count, settings.fullColour, settings.dither);
  for (std::vector<ColourLevels>& palette :
       improvedCandidates(merged, palettes, static_cast<size_t>(count), fixed.size(),
                          settings.fullColour, settings.dither)) {
    if (std::find(palettes.begin(), palettes.end(), palette) == palettes.end()) {
      palettes.push_back(std::move(palette));
    }
  }
  return palettes;
}

// A candidate that shares the palette out: each picture's own best colours, as many for each
// (beside the fixed entries), then `filler`'s colours up to `count` where pictures share some.
std::vector<ColourLevels> sharedOut(std::span<const SetPicture> pictures,
                                    std::span<const ColourLevels> fixed, int count, bool fullColour,
                                    const std::vector<ColourLevels>& filler) {
  std::vector<ColourLevels> palette(fixed.begin(), fixed.end());
  auto add = [&](const ColourLevels& levels) {
    if (static_cast<int>(palette.size()) < count &&
        std::find(palette.begin(), palette.end(), levels) == palette.end()) {
      palette.push_back(levels);
    }
  };
  const int free = count - static_cast<int>(fixed.size());
  const int share = free / static_cast<int>(pictures.size());
  if (share < 2) return {};
  for (const SetPicture& picture : pictures) {
    for (const ColourLevels& levels : choosePalette(picture.histogram, share, fullColour))
      add(levels);
  }
  for (const ColourLevels& levels : filler) add(levels);
  return palette;
}

// The palette of the pictures' own colours beside `fixed`, in the order they first appear,
// when they fit in `count` entries and are allowed colours; nothing otherwise.
std::optional<std::vector<ColourLevels>> ownColours(std::span<const SetPicture> pictures,
                                                    std::span<const ColourLevels> fixed, int count,
                                                    bool fullColour) {
  std::vector<ColourLevels> palette(fixed.begin(), fixed.end());
  std::vector<bool> taken(kGridCells, false);
  for (const ColourLevels& levels : fixed) taken[cellIndex(levels)] = true;
  for (const SetPicture& picture : pictures) {
    for (const LevelHistogram::Cell& cell : picture.histogram.cells()) {
      if (taken[cellIndex(cell.levels)]) continue;
      if (!fullColour && !isCutColour(cell.levels)) return std::nullopt;
      if (static_cast<int>(palette.size()) == count) return std::nullopt;
      taken[cellIndex(cell.levels)] = true;
      palette.push_back(cell.levels);
    }
  }
  return palette;
}

// Again with each picture weighing by how badly the best so far serves it (the square of its
// score over the mean, so that the worst pictures pull hard), while that helps.
void reweightWhileItHelps(std::span<SetPicture> pictures, std::span<const ColourLevels> serving,
                          int count, const ReductionSettings& settings, const SetJudge& judge,
                          ScoredPalette& best) {
  std::vector<double> weights(pictures.size(), 1.0);
  std::vector<double> bestScores =
      judge.pictureScores(std::vector<std::vector<ColourLevels>>{best.palette}).front();
  best.score = SetJudge::combine(bestScores);
  const PaletteScorer score = [&](std::span<const std::vector<ColourLevels>> palettes) {
    return judge.scores(palettes);
  };
  for (int round = 0; round < kReweightedRounds && pictures.size() > 1; ++round) {
    const double mean =
        std::accumulate(bestScores.begin(), bestScores.end(), 0.0) / double(bestScores.size());
    if (mean <= 0) break;
    for (size_t i = 0; i < pictures.size(); ++i) {
      weights[i] = (bestScores[i] / mean) * (bestScores[i] / mean);
    }
    if (!keepBetter(candidatesFor(pictures, weights, serving, count, settings), score, best)) {
      break;
    }
    bestScores = judge.pictureScores(std::vector<std::vector<ColourLevels>>{best.palette}).front();
  }
}

// The searched palette: candidates for every picture weighing alike and one sharing the palette
// out, judged by the set's score; then again with the pictures reweighted.
std::vector<ColourLevels> searchForSet(std::span<SetPicture> pictures,
                                       std::span<const ColourLevels> serving, int count,
                                       const ReductionSettings& settings) {
  SetJudge judge(pictures, settings.dither);
  const PaletteScorer score = [&](std::span<const std::vector<ColourLevels>> palettes) {
    return judge.scores(palettes);
  };
  const std::vector<double> weights(pictures.size(), 1.0);
  std::vector<std::vector<ColourLevels>> first =
      candidatesFor(pictures, weights, serving, count, settings);
  if (pictures.size() > 1) {
    std::vector<ColourLevels> shared =
        sharedOut(pictures, serving, count, settings.fullColour, first.front());
    if (!shared.empty()) first.push_back(std::move(shared));
  }
  ScoredPalette best;
  keepBetter(std::move(first), score, best);
  // From here on each picture is judged as it will be mapped, the best so far again too.
  judge.chooseMappings(best.palette);
  reweightWhileItHelps(pictures, serving, count, settings, judge, best);
  return std::move(best.palette);
}

}  // namespace

std::optional<SetPicture> makeSetPicture(const RgbaPicture& picture, size_t pictureCount) {
  const uint64_t budget =
      std::max(kSmallestSample, kJudgedSamplePixels / std::max<size_t>(1, pictureCount));
  std::optional<RgbaPicture> sample = sampleForJudging(picture, budget);
  if (!sample) return std::nullopt;
  return SetPicture{LevelHistogram(picture), std::move(*sample)};
}

Result<SharedPalette, ReductionError> buildSharedPalette(std::span<SetPicture> pictures,
                                                         std::span<const ColourLevels> fixed,
                                                         const ReductionSettings& settings) {
  SharedPalette result;
  result.transparent = std::any_of(pictures.begin(), pictures.end(), [](const SetPicture& p) {
    return p.histogram.hasTransparentPixels();
  });
  const size_t background = settings.backgroundIndex;
  if (result.transparent && background >= static_cast<size_t>(settings.colours)) {
    return failure(ReductionError::kBackgroundBeyondPalette);
  }
  // As for one picture.
  const BackgroundPlace place(fixed, result.transparent, background, settings.colours);
  const std::vector<ColourLevels>& serving = place.serving();
  const int count = static_cast<int>(serving.size()) + std::max(0, place.added());
  if (std::optional<std::vector<ColourLevels>> own =
          ownColours(pictures, serving, count, settings.fullColour)) {
    result.palette = std::move(*own);
    result.exact = true;
  } else {
    result.palette = searchForSet(pictures, serving, count, settings);
  }
  place.restore(result.palette);
  return result;
}

}  // namespace quillpix
