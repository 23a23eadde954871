#include "reduce/palette_mapping.h"

#include <array>

#include "reduce/palette_search.h"
#include "reduce/quantizer.h"

namespace quillpix {
namespace {

bool hasTransparentPixels(const RgbaPicture& picture) {
  for (uint32_t y = 0; y < picture.height(); ++y) {
    const uint8_t* pixel = picture.row(y);
    for (uint32_t x = 0; x < picture.width(); ++x, pixel += 4) {
      if (pixel[3] < kOpaqueAlpha) return true;
    }
  }
  return false;
}

}  // namespace

MappingStatus mapOntoPalette(const RgbaPicture& picture, const uint8_t* sourceIndices,
                             std::span<const ColourLevels> palette,
                             const PaletteMappingOptions& options, MappedPicture& mapped) {
  mapped.transparent = hasTransparentPixels(picture);
  const size_t background = options.backgroundIndex;
  if (mapped.transparent && background >= palette.size()) {
    return MappingStatus::kBackgroundBeyondPalette;
  }
  // The entries opaque pixels may take (all but the background's when some pixels are
  // transparent; all when that leaves none), and where each stands in the palette.
  std::vector<ColourLevels> usable;
  std::vector<uint8_t> place;
  std::vector<int16_t> usableAt(palette.size(), -1);
  for (size_t i = 0; i < palette.size(); ++i) {
    if (mapped.transparent && i == background && palette.size() > 1) continue;
    usableAt[i] = static_cast<int16_t>(usable.size());
    usable.push_back(palette[i]);
    place.push_back(static_cast<uint8_t>(i));
  }

  // One pass finds the picture's colours and, for each opaque pixel whose levels an entry has,
  // that entry: the one of its own index when that has them, else the first.
  const uint32_t width = picture.width();
  const uint64_t pixelCount = uint64_t{width} * picture.height();
  const EntriesByLevels entries(usable);
  std::array<uint8_t, 256> level{};
  for (int v = 0; v < 256; ++v) level[v] = scaleComponent(static_cast<uint8_t>(v));
  std::vector<int16_t> forced(static_cast<size_t>(pixelCount), -1);
  ColourCounter colours(pixelCount);
  uint64_t opaquePixels = 0;
  bool exact = true;
  for (uint32_t y = 0; y < picture.height(); ++y) {
    const uint8_t* pixel = picture.row(y);
    for (uint32_t x = 0; x < width; ++x, pixel += 4) {
      if (pixel[3] < kOpaqueAlpha) continue;
      ++opaquePixels;
      colours.add(uint32_t{pixel[0]} << 16 | uint32_t{pixel[1]} << 8 | pixel[2]);
      const size_t at = uint64_t{y} * width + x;
      const ColourLevels levels = {level[pixel[0]], level[pixel[1]], level[pixel[2]]};
      int16_t& entry = forced[at];
      if (sourceIndices != nullptr && sourceIndices[at] < palette.size() &&
          usableAt[sourceIndices[at]] >= 0 && palette[sourceIndices[at]] == levels) {
        entry = usableAt[sourceIndices[at]];
      } else {
        entry = static_cast<int16_t>(entries.find(levels));
      }
      exact = exact && entry >= 0;
    }
  }
  mapped.exact = exact;
  mapped.distinctColours = colours.count();

  // Transparent pixels are marked with an index no usable entry has (there are at most 255 of
  // them when some pixels are transparent).
  const uint8_t transparentMark = 0xFF;
  std::optional<ByteBuffer> indices = ByteBuffer::allocate(static_cast<size_t>(pixelCount));
  if (!indices) return MappingStatus::kNoMemory;
  if (exact) {
    for (size_t i = 0; i < pixelCount; ++i) {
      indices->data()[i] = forced[i] >= 0 ? static_cast<uint8_t>(forced[i]) : transparentMark;
    }
  } else {
    const Mapping mapping = chooseMapping(picture, usable, options.dither);
    mapToPalette(picture, usable, mapping, transparentMark, indices->data(), forced.data());
  }
  for (size_t i = 0; i < pixelCount; ++i) {
    uint8_t& index = indices->data()[i];
    index = mapped.transparent && index == transparentMark ? static_cast<uint8_t>(background)
                                                           : place[index];
  }
  const double errorSum = sumOfErrors(picture, palette, indices->data());
  mapped.meanError = opaquePixels > 0 ? 100.0 * errorSum / double(opaquePixels) : 0;

  std::optional<PixelBlock> block =
      PixelBlock::allocate(picture.height(), workWidthFor(width, options.nibbles));
  if (!block) return MappingStatus::kNoMemory;
  for (uint32_t y = 0; y < picture.height(); ++y) {
    const uint8_t* source = indices->data() + uint64_t{y} * width;
    uint8_t* row = block->rowToFill(y);
    if (!options.nibbles) {
      std::copy(source, source + width, row);
      if (width & 1) row[width] = 0;
      continue;
    }
    std::fill(row, row + block->rowLength(), 0);
    for (uint32_t x = 0; x < width; ++x) setNibble(row, x, source[x]);
  }
  mapped.block = std::move(*block);
  return MappingStatus::kDone;
}

MappingStatus buildBeside(const RgbaPicture& picture, std::span<const ColourLevels> fixed,
                          int count, bool fullColour, Dither dither, uint8_t backgroundIndex,
                          std::vector<ColourLevels>& palette) {
  const LevelHistogram histogram(picture);
  const bool transparent = histogram.hasTransparentPixels();
  const size_t background = backgroundIndex;
  if (transparent && background >= static_cast<size_t>(count)) {
    return MappingStatus::kBackgroundBeyondPalette;
  }
  const BackgroundPlace place(fixed, transparent, background, count);
  palette = place.serving();
  if (place.added() > 0 && histogram.opaquePixels() > 0) {
    palette =
        searchPalette(picture, histogram, static_cast<int>(place.serving().size()) + place.added(),
                      fullColour, dither, place.serving())
            .palette;
  }
  place.restore(palette);
  return MappingStatus::kDone;
}

}  // namespace quillpix
