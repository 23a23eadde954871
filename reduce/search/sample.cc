#include "reduce/search/sample.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <numeric>
#include <vector>

#include "reduce/grid/level_grid.h"

namespace quillpix {
namespace {

// The sample the candidates are judged on is small enough that judging a candidate costs about
// the same for any picture.
constexpr uint32_t kTileSide = 64;  // for a sample of the usual size
constexpr uint32_t kSmallestTileSide = 8;
constexpr uint32_t kSampleTiles = 8;
// Of them, those spread across the picture: the judges see it mostly as a whole, so that a few
// small features do not outweigh a large area that holds most of the pixels.
constexpr uint32_t kSpreadTiles = 6;
constexpr uint32_t kTilePositions = 8;       // per axis, to choose the spread tiles from
constexpr uint32_t kCoveragePositions = 16;  // per axis, to choose the covering tiles from
constexpr int kCoarseLevels = (kLevelCount + 1) / 2;
constexpr size_t kCoarseGridCells = kCoarseLevels * kCoarseLevels * kCoarseLevels;

// The colours a tile holds, on a grid of half the levels (so that a noisy area's near-twins
// count once), as a set of bits.
using CoarseColours = std::bitset<kCoarseGridCells>;

CoarseColours coarseColoursOf(const RgbaPicture& picture, uint32_t left, uint32_t top,
                              uint32_t tileWidth, uint32_t tileHeight, uint64_t& opaque) {
  const std::array<uint8_t, 256>& level = componentLevels();
  CoarseColours colours;
  opaque = 0;
  // Every other pixel of every other row: a feature worth a tile is larger than that.
  for (uint32_t y = 0; y < tileHeight; y += 2) {
    const uint8_t* pixel = picture.row(top + y) + 4 * size_t{left};
    for (uint32_t x = 0; x < tileWidth; x += 2, pixel += 8) {
      if (pixel[3] < kOpaqueAlpha) continue;
      ++opaque;
      colours.set(((level[pixel[0]] / 2) * kCoarseLevels + level[pixel[1]] / 2) * kCoarseLevels +
                  level[pixel[2]] / 2);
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

// A square of the picture and the colours it holds.
struct Tile {
  uint32_t left, top;
  uint64_t opaque;
  CoarseColours colours;
};

// Finds tiles of one size on a picture.
class TileFinder {
 public:
  TileFinder(const RgbaPicture& picture, uint32_t side)
      : picture_(picture),
        width_(std::min(side, picture.width())),
        height_(std::min(side, picture.height())) {}

  uint32_t width() const { return width_; }
  uint32_t height() const { return height_; }

  // Tiles at `count` positions per axis; with `overlapping`, at as many as asked.
  std::vector<Tile> grid(uint32_t count, bool overlapping) const {
    std::vector<Tile> tiles;
    for (uint32_t top : tileStarts(picture_.height(), height_, count, overlapping)) {
      for (uint32_t left : tileStarts(picture_.width(), width_, count, overlapping)) {
        Tile tile{left, top, 0, {}};
        tile.colours = coarseColoursOf(picture_, left, top, width_, height_, tile.opaque);
        tiles.push_back(tile);
      }
    }
    return tiles;
  }

 private:
  const RgbaPicture& picture_;
  uint32_t width_, height_;
};

// Most tiles stand for the picture as a whole: those with the most opaque pixels among
// positions spread evenly across it, visited in a golden-ratio stride so that any first few
// lie far apart (among equals the earlier visited, so the choice is the same every run).
std::vector<Tile> spreadTiles(const TileFinder& finder) {
  const std::vector<Tile> spread = finder.grid(kTilePositions, false);
  const size_t count = spread.size();
  size_t stride = std::max<size_t>(1, static_cast<size_t>(count * 0.618));
  while (std::gcd(stride, count) != 1) ++stride;
  std::vector<Tile> tiles;
  for (size_t i = 0; i < count; ++i) tiles.push_back(spread[(i * stride) % count]);
  std::stable_sort(tiles.begin(), tiles.end(),
                   [](const Tile& a, const Tile& b) { return a.opaque > b.opaque; });
  tiles.resize(std::min<size_t>(tiles.size(), kSpreadTiles));
  return tiles;
}

// The others hold what those miss: each next tile the one, of a finer grid of overlapping
// positions, with the most colours no tile taken so far has. A small feature of its own hue is
// what a viewer reads first, and the judges must see it to keep it.
void addCoveringTiles(const TileFinder& finder, std::vector<Tile>& tiles) {
  CoarseColours covered;
  for (const Tile& tile : tiles) covered |= tile.colours;
  std::vector<Tile> candidates = finder.grid(kCoveragePositions, true);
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
}

std::optional<RgbaPicture> copyOf(const RgbaPicture& picture) {
  std::optional<RgbaPicture> copy = RgbaPicture::allocate(picture.width(), picture.height());
  if (!copy) return std::nullopt;
  for (uint32_t y = 0; y < picture.height(); ++y) {
    std::copy_n(picture.row(y), 4 * size_t{picture.width()}, copy->row(y));
  }
  return copy;
}

}  // namespace

std::optional<RgbaPicture> sampleForJudging(const RgbaPicture& picture, uint64_t maxPixels) {
  if (uint64_t{picture.width()} * picture.height() <= maxPixels) return copyOf(picture);
  // Tiles of the side that makes the sample maxPixels pixels (64 for the usual size).
  uint32_t side = kSmallestTileSide;
  while (side < kTileSide && uint64_t{side + 1} * (side + 1) * kSampleTiles <= maxPixels) ++side;
  const TileFinder finder(picture, side);
  std::vector<Tile> tiles = spreadTiles(finder);
  addCoveringTiles(finder, tiles);
  const uint32_t tileWidth = finder.width(), tileHeight = finder.height();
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

}  // namespace quillpix
