#include "reduce/search/palette_search.h"

#include <algorithm>
#include <numeric>
#include <optional>

#include "base/parallel.h"
#include "base/progress.h"
#include "reduce/build/mixing_cost.h"
#include "reduce/build/palettes.h"
#include "reduce/map/map_pixels.h"
#include "reduce/search/judge.h"
#include "reduce/search/sample.h"

namespace quillpix {
namespace {

// Palettes of more colours than this differ little: the best few candidates are as good as the
// best one.
constexpr size_t kLargePalette = 64;

// The candidates the estimate likes best are improved under it, each on a core of its own where
// there are two; in a large palette only the best, as the second rarely wins there.
constexpr size_t kImprovedCandidates = 2;
constexpr int kImprovingSweeps = 8;
// Improvement stops after a sweep over the palette that lowers the estimate by less than this
// share: later sweeps gain less still, and the judges do not tell such palettes apart.
constexpr double kLeastSweepGain = 0.02;

// The candidates judged with the other mappings: the best few with the usual one. In a large
// palette the best with the usual mapping is the best with the others.
constexpr size_t kPalettesTriedWithEveryMapping = 2;

constexpr char kChoosingStage[] = "choosing colors";

using Candidate = std::pair<const std::vector<ColourLevels>*, Mapping>;

// Scores palettes on the judge with one mapping.
PaletteScorer scorerFor(const Judge& judge, const Mapping& mapping, bool forcing) {
  return [&judge, mapping, forcing](std::span<const std::vector<ColourLevels>> palettes) {
    std::vector<Candidate> candidates;
    for (const std::vector<ColourLevels>& palette : palettes) {
      candidates.push_back({&palette, mapping});
    }
    return judge.scores(candidates, forcing);
  };
}

// The best of `palettes` with the usual mapping, then the best few of them with every other
// mapping too.
PaletteChoice bestWithMappings(const std::vector<std::vector<ColourLevels>>& palettes,
                               const std::vector<Mapping>& mappings, const Judge& judge, int count,
                               bool forcing) {
  const std::vector<double> firstScores = scorerFor(judge, mappings.front(), forcing)(palettes);
  reportProgress(kChoosingStage, 0.8);
  std::vector<size_t> ranked(palettes.size());
  std::iota(ranked.begin(), ranked.end(), 0);
  std::stable_sort(ranked.begin(), ranked.end(),
                   [&](size_t a, size_t b) { return firstScores[a] < firstScores[b]; });
  double bestScore = firstScores[ranked.front()];
  PaletteChoice best{palettes[ranked.front()], mappings.front()};
  std::vector<Candidate> candidates;
  const size_t tried = count > static_cast<int>(kLargePalette) ? 1 : kPalettesTriedWithEveryMapping;
  for (size_t r = 0; r < std::min(ranked.size(), tried); ++r) {
    for (size_t m = 1; m < mappings.size(); ++m) {
      candidates.push_back({&palettes[ranked[r]], mappings[m]});
    }
  }
  const std::vector<double> otherScores = judge.scores(candidates, forcing);
  reportProgress(kChoosingStage, 1.0);
  for (size_t i = 0; i < candidates.size(); ++i) {
    if (otherScores[i] < bestScore) {
      bestScore = otherScores[i];
      best = {*candidates[i].first, candidates[i].second};
    }
  }
  return best;
}

}  // namespace

std::vector<std::vector<ColourLevels>> candidatePalettes(const LevelHistogram& histogram,
                                                         std::span<const ColourLevels> fixed,
                                                         int count, bool fullColour,
                                                         Dither dither) {
  const std::span<const float> spreads =
      dither == Dither::kNone ? std::span<const float>() : std::span<const float>(kPaletteSpreads);
  std::vector<std::vector<ColourLevels>> palettes;
  for (ClusterSpace space : {ClusterSpace::kOkLab, ClusterSpace::kLinear}) {
    for (std::vector<ColourLevels>& palette :
         choosePalettes(histogram, fixed, count, fullColour, space, spreads)) {
      if (std::find(palettes.begin(), palettes.end(), palette) == palettes.end()) {
        palettes.push_back(std::move(palette));
      }
    }
  }
  return palettes;
}

std::vector<std::vector<ColourLevels>> improvedCandidates(
    const LevelHistogram& histogram, std::span<const std::vector<ColourLevels>> palettes,
    size_t count, size_t fixedCount, bool fullColour, Dither dither) {
  if (palettes.empty()) return {};
  const MixingCost estimate(histogram, dither != Dither::kNone);
  std::vector<std::pair<double, size_t>> ranks;
  for (size_t i = 0; i < palettes.size(); ++i) ranks.push_back({estimate.of(palettes[i]), i});
  std::stable_sort(ranks.begin(), ranks.end());
  const size_t improving = count > kLargePalette ? 1 : kImprovedCandidates;
  std::vector<std::vector<ColourLevels>> improved(std::min(palettes.size(), improving));
  forEachInParallel(improved.size(), [&](size_t r) {
    improved[r] = estimate.refined(estimate.filled(palettes[ranks[r].second], count, fullColour),
                                   fixedCount, fullColour, kImprovingSweeps, kLeastSweepGain);
  });
  improved.push_back(palettes[ranks.front().second]);
  std::vector<std::vector<ColourLevels>> distinct;
  for (std::vector<ColourLevels>& palette : improved) {
    if (std::find(distinct.begin(), distinct.end(), palette) == distinct.end()) {
      distinct.push_back(std::move(palette));
    }
  }
  return distinct;
}

bool keepBetter(std::vector<std::vector<ColourLevels>> candidates, const PaletteScorer& score,
                ScoredPalette& best) {
  const std::vector<double> scores = score(candidates);
  bool improved = false;
  for (size_t c = 0; c < candidates.size(); ++c) {
    if (best.palette.empty() || scores[c] < best.score) {
      best = {std::move(candidates[c]), scores[c]};
      improved = true;
    }
  }
  return improved;
}

PaletteChoice searchPalette(const RgbaPicture& picture, const LevelHistogram& histogram, int count,
                            bool fullColour, Dither dither, std::span<const ColourLevels> fixed) {
  // In a picture of few colours, pixels of an entry's own levels take it, as the mapping step
  // has them.
  const bool forcing = keepsOwnLevels(histogram.distinctColours());
  const std::vector<std::vector<ColourLevels>> palettes =
      improvedCandidates(histogram, candidatePalettes(histogram, fixed, count, fullColour, dither),
                         static_cast<size_t>(count), fixed.size(), fullColour, dither);
  reportProgress(kChoosingStage, 0.5);
  const std::vector<Mapping> mappings = mappingVariants(dither);
  std::optional<RgbaPicture> sample = sampleForJudging(picture, kSearchSamplePixels);
  if (!sample) return {palettes.front(), mappings.front()};  // short of memory: unjudged
  const Judge judge(*sample, dither);
  return bestWithMappings(palettes, mappings, judge, count, forcing);
}

// How much better, as a share of the usual mapping's score, error carried across edges must do.
constexpr double kAcrossEdgesMargin = 0.02;

Mapping chooseMapping(const RgbaPicture& picture, std::span<const ColourLevels> palette,
                      Dither dither, bool keeping) {
  const std::vector<Mapping> mappings = givenPaletteMappings(dither);
  std::optional<RgbaPicture> sample = sampleForJudging(picture, kSearchSamplePixels);
  if (!sample || mappings.size() == 1) return mappings.front();
  const Judge judge(*sample, dither);
  const std::vector<ColourLevels> colours(palette.begin(), palette.end());
  std::vector<Candidate> candidates;
  for (const Mapping& mapping : mappings) candidates.push_back({&colours, mapping});
  const std::vector<double> scores = judge.scores(candidates, keeping);
  size_t usual = 0, across = 0;
  bool anyAcross = false;
  for (size_t i = 0; i < mappings.size(); ++i) {
    if (!mappings[i].acrossEdges) {
      if (scores[i] < scores[usual]) usual = i;
    } else if (!anyAcross || scores[i] < scores[across]) {
      across = i, anyAcross = true;
    }
  }
  // Error carried across edges smears small features of their own colour (a thin vessel over a
  // bright disc), which neither judge's mean sees and a sample can miss: it must win clearly.
  return anyAcross && scores[across] < scores[usual] * (1 - kAcrossEdgesMargin) ? mappings[across]
                                                                                : mappings[usual];
}

}  // namespace quillpix
