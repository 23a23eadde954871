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

// Maps every opaque pixel to the entry of its own levels, which `entries` must hold.
void mapToOwnLevels(const RgbaPicture& picture, const EntriesByLevels& entries,
                    uint8_t transparentIndex, uint8_t* indices);

// The sum over opaque pixels of the OKLab distance between each pixel's colour and the palette
// colour of its index.
double sumOfErrors(const RgbaPicture& picture, std::span<const ColourLevels> palette,
                   const uint8_t* indices);

}  // namespace quillpix

#endif  // QUILLPIX_REDUCE_MAP_MAP_PIXELS_H_
