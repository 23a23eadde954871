#include "reduce/palette_search.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdio>
#include <limits>
#include <numeric>

#include "base/parallel.h"
#include "base/progress.h"
#include "reduce/judge.h"

namespace quillpix {
namespace {

// The sample the candidates are judged on is small enough that judging a candidate costs about
// the same for any picture.
constexpr uint32_t kTileSide = 64;  // for a sample of the usual size
constexpr uint32_t kSmallestTileSide = 8;
constexpr uint32_t kSampleTiles = 8;
constexpr uint32_t kTilePositions = 8;       // per axis, to choose the spread tiles from
constexpr uint32_t kCoveragePositions = 16;  // per axis, to choose the covering tiles from
constexpr int kCoarseLevels = (kLevelCount + 1) / 2;
constexpr size_t kCoarseGridCells = kCoarseLevels * kCoarseLevels * kCoarseLevels;

// The colours a tile holds, on a grid of half the levels (so that a noisy area's near-twins
// count once), as a set of bits.
using CoarseColours = std::bitset<kCoarseGridCells>;

CoarseColours coarseColoursOf(const RgbaPicture& picture, uint32_t left, uint32_t top,
                              uint32_t tileWidth, uint32_t tileHeight, uint64_t& opaque) {
  static const std::array<uint8_t, 256> kCoarse = [] {
    std::array<uint8_t, 256> coarse{};
    for (int v = 0; v < 256; ++v) coarse[v] = scaleComponent(static_cast<uint8_t>(v)) / 2;
    return coarse;
  }();
  CoarseColours colours;
  opaque = 0;
  // Every other pixel of every other row: a feature worth a tile is larger than that.
  for (uint32_t y = 0; y < tileHeight; y += 2) {
    const uint8_t* pixel = picture.row(top + y) + 4 * size_t{left};
    for (uint32_t x = 0; x < tileWidth; x += 2, pixel += 8) {
      if (pixel[3] < kOpaqueAlpha) continue;
      ++opaque;
      colours.set((kCoarse[pixel[0]] * kCoarseLevels + kCoarse[pixel[1]]) * kCoarseLevels +
                  kCoarse[pixel[2]]);
    }
  }
  return colours;
}

// Tile positions spread evenly, `count` along an axis of `length` pixels (at most as many as
// fit side by side when `overlapping` is false).
std::vector<uint32_t> tileStarts(uint32_t length, uint32_t tile, uint32_t count, bool overlapping) {
  const uint32_t positions =
      std::max(1u, std::min(count, overlapping ? length - tile + 1 : length / tile));
  std::vector<uint32_t> starts;
  for (uint32_t i = 0; i < positions; ++i) {
    starts.push_back(positions > 1 ? i * (length - tile) / (positions - 1) : 0);
  }
  return starts;
}

}  // namespace

std::optional<RgbaPicture> sampleForJudging(const RgbaPicture& picture, uint64_t maxPixels) {
  const uint32_t width = picture.width(), height = picture.height();
  if (uint64_t{width} * height <= maxPixels) {
    std::optional<RgbaPicture> copy = RgbaPicture::allocate(width, height);
    if (!copy) return std::nullopt;
    for (uint32_t y = 0; y < height; ++y) {
      std::copy_n(picture.row(y), 4 * size_t{width}, copy->row(y));
    }
    return copy;
  }
  // Tiles of the side that makes the sample maxPixels pixels (64 for the usual size).
  uint32_t side = kSmallestTileSide;
  while (side < kTileSide && uint64_t{side + 1} * (side + 1) * kSampleTiles <= maxPixels) ++side;
  const uint32_t tileWidth = std::min(side, width), tileHeight = std::min(side, height);
  struct Tile {
    uint32_t left, top;
    uint64_t opaque;
    CoarseColours colours;
  };
  auto tileAt = [&](uint32_t left, uint32_t top) {
    Tile tile{left, top, 0, {}};
    tile.colours = coarseColoursOf(picture, left, top, tileWidth, tileHeight, tile.opaque);
    return tile;
  };
  // Half the tiles stand for the picture as a whole: those with the most opaque pixels among
  // positions spread evenly across it, visited in a golden-ratio stride so that any first few
  // lie far apart (among equals the earlier visited, so the choice is the same every run).
  std::vector<Tile> spread;
  for (uint32_t top : tileStarts(height, tileHeight, kTilePositions, false)) {
    for (uint32_t left : tileStarts(width, tileWidth, kTilePositions, false)) {
      spread.push_back(tileAt(left, top));
    }
  }
  const size_t count = spread.size();
  size_t stride = std::max<size_t>(1, static_cast<size_t>(count * 0.618));
  while (std::gcd(stride, count) != 1) ++stride;
  std::vector<Tile> tiles;
  for (size_t i = 0; i < count; ++i) tiles.push_back(spread[(i * stride) % count]);
  std::stable_sort(tiles.begin(), tiles.end(),
                   [](const Tile& a, const Tile& b) { return a.opaque > b.opaque; });
  tiles.resize(std::min<size_t>(tiles.size(), kSampleTiles / 2));
  // The other half holds what those miss: each next tile the one, of a finer grid of
  // overlapping positions, with the most colours no tile taken so far has. A small feature of
  // its own hue is what a viewer reads first, and the judges must see it to keep it.
  CoarseColours covered;
  for (const Tile& tile : tiles) covered |= tile.colours;
  std::vector<Tile> candidates;
  for (uint32_t top : tileStarts(height, tileHeight, kCoveragePositions, true)) {
    for (uint32_t left : tileStarts(width, tileWidth, kCoveragePositions, true)) {
      candidates.push_back(tileAt(left, top));
    }
  }
  while (tiles.size() < kSampleTiles && !candidates.empty()) {
    size_t best = 0, bestNew = 0;
    for (size_t i = 0; i < candidates.size(); ++i) {
      const size_t fresh = (candidates[i].colours & ~covered).count();
      if (fresh > bestNew) best = i, bestNew = fresh;
    }
    if (bestNew == 0) break;
    covered |= candidates[best].colours;
    tiles.push_back(candidates[best]);
    candidates.erase(candidates.begin() + static_cast<ptrdiff_t>(best));
  }
  std::optional<RgbaPicture> sample =
      RgbaPicture::allocate(tileWidth * static_cast<uint32_t>(tiles.size()), tileHeight);
  if (!sample) return std::nullopt;
  for (size_t i = 0; i < tiles.size(); ++i) {
    for (uint32_t y = 0; y < tileHeight; ++y) {
      std::copy_n(picture.row(tiles[i].top + y) + 4 * size_t{tiles[i].left}, 4 * size_t{tileWidth},
                  sample->row(y) + 4 * i * tileWidth);
    }
  }
  return sample;
}

namespace {

// The candidates judged with the other mappings: the best few with the usual one. Large
// palettes differ little, and the best with the usual mapping is the best with the others.
constexpr size_t kPalettesTriedWithEveryMapping = 2;
constexpr size_t kLargePalette = 64;

using Candidate = std::pair<const std::vector<ColourLevels>*, Mapping>;

constexpr char kChoosingStage[] = "choosing colors";

}  // namespace

PaletteChoice searchPalette(const RgbaPicture& picture, const LevelHistogram& histogram, int count,
                            bool fullColour, Dither dither, std::span<const ColourLevels> fixed) {
  // Beside fixed entries, pixels of an entry's own levels take it, as the final mapping has
  // them.
  const bool forcing = !fixed.empty();
  std::vector<std::vector<ColourLevels>> palettes;
  auto addPalettes = [&](ClusterSpace space, std::span<const float> spreads) {
    for (std::vector<ColourLevels>& palette :
         forcing ? choosePalettesBeside(histogram, fixed, count, fullColour, space, spreads)
                 : choosePalettes(histogram, count, fullColour, space, spreads)) {
      if (std::find(palettes.begin(), palettes.end(), palette) == palettes.end()) {
        palettes.push_back(std::move(palette));
      }
    }
  };
  const std::span<const float> spreads =
      dither == Dither::kNone ? std::span<const float>() : std::span<const float>(kPaletteSpreads);
  for (ClusterSpace space : {ClusterSpace::kOkLab, ClusterSpace::kLinear}) {
    addPalettes(space, spreads);
  }
  const std::vector<Mapping> mappings = mappingVariants(dither);
  PaletteChoice best{palettes.front(), mappings.front()};
  std::optional<RgbaPicture> sample = sampleForJudging(picture);
  if (!sample) return best;  // short of memory: the first candidate, unjudged
  const Judge judge(*sample, dither);

  // Every palette with the usual mapping, then the best few with the others too.
  std::vector<Candidate> candidates;
  for (const std::vector<ColourLevels>& palette : palettes) {
    candidates.push_back({&palette, mappings.front()});
  }
  const std::vector<double> firstScores = judge.scores(candidates, forcing);
  reportProgress(kChoosingStage, 0.3);
  std::vector<size_t> ranked(palettes.size());
  std::iota(ranked.begin(), ranked.end(), 0);
  std::stable_sort(ranked.begin(), ranked.end(),
                   [&](size_t a, size_t b) { return firstScores[a] < firstScores[b]; });
  double bestScore = firstScores[ranked.front()];
  best.palette = palettes[ranked.front()];
  candidates.clear();
  const size_t tried = count > static_cast<int>(kLargePalette) ? 1 : kPalettesTriedWithEveryMapping;
  for (size_t r = 0; r < std::min(ranked.size(), tried); ++r) {
    for (size_t m = 1; m < mappings.size(); ++m) {
      candidates.push_back({&palettes[ranked[r]], mappings[m]});
    }
  }
  const std::vector<double> otherScores = judge.scores(candidates, forcing);
  reportProgress(kChoosingStage, 0.4);
  for (size_t i = 0; i < candidates.size(); ++i) {
    if (otherScores[i] < bestScore) {
      bestScore = otherScores[i];
      best = {*candidates[i].first, candidates[i].second};
    }
  }

  // A small palette: try every colour one step away in each direction, keep the best move of
  // each colour that helps.
  const size_t refinedUpTo = refinedColoursUpTo(dither);
  if (best.palette.size() > refinedUpTo) return best;
  for (int sweep = 0; sweep < kRefinementSweeps; ++sweep) {
    bool improved = false;
    for (size_t i = fixed.size(); i < best.palette.size(); ++i) {
      reportProgress(kChoosingStage, 0.4 + 0.6 * double(sweep * best.palette.size() + i) /
                                               double(kRefinementSweeps * best.palette.size()));
      std::vector<std::vector<ColourLevels>> trials;
      for (const ColourLevels& moved : neighbourColours(best.palette[i], fullColour)) {
        if (std::find(best.palette.begin(), best.palette.end(), moved) != best.palette.end()) {
          continue;
        }
        trials.push_back(best.palette);
        trials.back()[i] = moved;
      }
      candidates.clear();
      for (const std::vector<ColourLevels>& trial : trials) {
        candidates.push_back({&trial, best.mapping});
      }
      const std::vector<double> trialScores = judge.scores(candidates, forcing);
      for (size_t t = 0; t < trials.size(); ++t) {
        if (trialScores[t] < bestScore) {
          bestScore = trialScores[t];
          best.palette = trials[t];
          improved = true;
        }
      }
    }
    if (!improved) break;
  }
  return best;
}

BackgroundPlace::BackgroundPlace(std::span<const ColourLevels> fixed, bool transparent,
                                 size_t background, int colours)
    : serving_(fixed.begin(), fixed.end()), background_(background) {
  if (transparent && background < fixed.size() && fixed.size() > 1) {
    setAside_ = fixed[background];
    serving_.erase(serving_.begin() + static_cast<ptrdiff_t>(background));
  }
  ownEntry_ = transparent && background >= fixed.size();
  added_ = colours - static_cast<int>(fixed.size()) - (ownEntry_ ? 1 : 0);
}

void BackgroundPlace::restore(std::vector<ColourLevels>& palette) const {
  if (setAside_) palette.insert(palette.begin() + static_cast<ptrdiff_t>(background_), *setAside_);
  if (ownEntry_) insertBackgroundEntry(palette, background_);
}

void insertBackgroundEntry(std::vector<ColourLevels>& palette, size_t index) {
  constexpr ColourLevels kUnusedColour = {0, 0, 0};
  while (palette.size() < index) palette.push_back(kUnusedColour);
  palette.insert(palette.begin() + static_cast<ptrdiff_t>(index), kUnusedColour);
}

std::vector<Mapping> givenPaletteMappings(Dither dither) {
  // A palette made for other pictures may lie far from this one's colours: error diffusion is
  // also tried with the error flowing across edges.
  std::vector<Mapping> mappings = mappingVariants(dither);
  if (dither == Dither::kDiffusion) {
    const size_t usual = mappings.size();
    for (size_t i = 0; i < usual; ++i) {
      mappings.push_back(mappings[i]);
      mappings.back().acrossEdges = true;
    }
  }
  return mappings;
}

Mapping chooseMapping(const RgbaPicture& picture, std::span<const ColourLevels> palette,
                      Dither dither) {
  const std::vector<Mapping> mappings = givenPaletteMappings(dither);
  std::optional<RgbaPicture> sample = sampleForJudging(picture);
  if (!sample || mappings.size() == 1) return mappings.front();
  const Judge judge(*sample, dither);
  const std::vector<ColourLevels> colours(palette.begin(), palette.end());
  std::vector<Candidate> candidates;
  for (const Mapping& mapping : mappings) candidates.push_back({&colours, mapping});
  const std::vector<double> scores = judge.scores(candidates, true);
  return mappings[std::min_element(scores.begin(), scores.end()) - scores.begin()];
}

}  // namespace quillpix
