#include "reduce/shared_palette.h"

#include <algorithm>
#include <memory>
#include <numeric>

#include "base/parallel.h"
#include "reduce/judge.h"
#include "reduce/palette_search.h"

namespace quillpix {
namespace {

// Rounds of candidates made with the pictures weighted by how badly the best so far serves them.
constexpr int kReweightedRounds = 2;

// Sets of more pictures than this refine their palette in one sweep, which gives most of the
// gain: every picture's judge costs its own time, however small its sample.
constexpr size_t kTwiceRefinedPictures = 32;

// Every picture's sample has at least this many pixels, however many pictures there are.
constexpr uint64_t kSmallestSample = 256;

int cellOf(const ColourLevels& levels) {
  return (levels.red * kLevelCount + levels.green) * kLevelCount + levels.blue;
}

// The judges of every picture, and the score of a palette for the set: the mean of the
// pictures' scores plus the worst.
class SetJudge {
 public:
  SetJudge(std::span<SetPicture> pictures, Dither dither)
      : variants_(givenPaletteMappings(dither)) {
    for (SetPicture& picture : pictures) {
      judges_.push_back(std::make_unique<Judge>(picture.sample, dither));
      mappings_.push_back(variants_.front());
    }
  }

  // Each picture is judged from now on with the variant that maps it best onto `palette`, as
  // quillpix --palette will choose it.
  void chooseMappings(const std::vector<ColourLevels>& palette) {
    const size_t pictures = judges_.size();
    std::vector<double> scores(pictures * variants_.size());
    forEachInParallel(scores.size(), [&](size_t task) {
      scores[task] = judges_[task / variants_.size()]->score(
          palette, variants_[task % variants_.size()], true);
    });
    for (size_t i = 0; i < pictures; ++i) {
      const auto first = scores.begin() + static_cast<ptrdiff_t>(i * variants_.size());
      mappings_[i] =
          variants_[std::min_element(first, first + static_cast<ptrdiff_t>(variants_.size())) -
                    first];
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
      scores[p][i] = judges_[i]->score(palettes[p], mappings_[i], true);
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
  std::vector<Mapping> variants_;
  std::vector<Mapping> mappings_;  // each picture's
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
  // As for one picture.
  const BackgroundPlace place(options.fixed, result.transparent, background, options.colours);
  const std::vector<ColourLevels>& serving = place.serving();
  const int count = static_cast<int>(serving.size()) + std::max(0, place.added());

  std::vector<ColourLevels>& palette = result.palette;
  if (std::optional<std::vector<ColourLevels>> own =
          ownColours(pictures, serving, count, options.fullColour)) {
    palette = std::move(*own);
    result.exact = true;
  } else {
    SetJudge judge(pictures, options.dither);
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
    std::vector<std::vector<ColourLevels>> first =
        candidatesFor(pictures, weights, serving, count, options.fullColour, options.dither);
    if (pictures.size() > 1) {
      std::vector<ColourLevels> shared =
          sharedOut(pictures, serving, count, options.fullColour, first.front());
      if (!shared.empty()) first.push_back(std::move(shared));
    }
    consider(std::move(first));
    // From here on each picture is judged as it will be mapped, the best so far again too.
    judge.chooseMappings(palette);
    bestScores = judge.pictureScores(std::vector<std::vector<ColourLevels>>{palette}).front();
    bestScore = SetJudge::combined(bestScores);
    // Again with each picture weighing by how badly the best so far serves it (the square of
    // its score over the mean, so that the worst pictures pull hard), while that helps.
    for (int round = 0; round < kReweightedRounds && pictures.size() > 1; ++round) {
      const double mean =
          std::accumulate(bestScores.begin(), bestScores.end(), 0.0) / double(bestScores.size());
      if (mean <= 0) break;
      for (size_t i = 0; i < pictures.size(); ++i) {
        weights[i] = (bestScores[i] / mean) * (bestScores[i] / mean);
      }
      if (!consider(candidatesFor(pictures, weights, serving, count, options.fullColour,
                                  options.dither))) {
        break;
      }
    }
    // A small palette: every colour one step away in each direction, the best move of each
    // colour kept when it helps.
    const int sweeps = pictures.size() <= kTwiceRefinedPictures ? kRefinementSweeps : 1;
    if (palette.size() <= refinedColoursUpTo(options.dither)) {
      for (int sweep = 0; sweep < sweeps; ++sweep) {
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
  place.restore(palette);
  return SharedPaletteStatus::kDone;
}

}  // namespace quillpix
