// Putting a picture's pixels onto a palette of the target's colours, as a mapping says.
#ifndef QUILLPIX_REDUCE_MAP_MAP_PIXELS_H_
#define QUILLPIX_REDUCE_MAP_MAP_PIXELS_H_

#include <cstdint>
#include <span>
#include <vector>

#include "image/colour.h"
#include "reduce/grid/level_grid.h"
#include "reduce/map/mapping.h"
#include "vkm/colour_word.h"

namespace quillpix {

// Pictures of at most this many 8-bit colours (pixel art, palette pictures, sprites) keep a
// pixel whose levels are an entry's on that entry, undithered: their flat areas are meant to be
// flat. Pictures of more colours are dithered at full precision, such pixels as any other, so
// that smooth shading keeps its fine dithering.
inline constexpr uint64_t kMostColoursKeptOnEntries = 256;

// Whether a picture of `distinctColours` 8-bit colours keeps pixels on their own levels' entries
// (mapPixels' `forced`).
inline bool keepsOwnLevels(uint64_t distinctColours) {
  return distinctColours <= kMostColoursKeptOnEntries;
}

// Maps every opaque pixel (alpha of kOpaqueAlpha or more) of `picture` to an index of `palette`
// and writes it to `indices` (one byte a pixel, rows top first); transparent pixels get
// `transparentIndex`. With `forced` (one value a pixel), a pixel whose value is not negative
// takes that index whatever the error carried to it, which dies there; error diffusion carries
// on the error of the pixel's own colour against that entry.
void mapPixels(const RgbaPicture& picture, std::span<const ColourLevels> palette,
               const Mapping& mapping, uint8_t transparentIndex, uint8_t* indices,
               const int16_t* forced = nullptr);

// For each pixel, the entry of its own levels, or -1 for a transparent pixel or one whose levels
// no entry has.
std::vector<int16_t> entriesOfOwnLevels(const RgbaPicture& picture, const EntriesByLevels& entries);

// The sum over opaque pixels of the OKLab distance between each pixel's colour and the palette
// colour of its index.
double sumOfErrors(const RgbaPicture& picture, std::span<const ColourLevels> palette,
                   const uint8_t* indices);

}  // namespace quillpix

#endif  // QUILLPIX_REDUCE_MAP_MAP_PIXELS_H_
