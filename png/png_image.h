// What a PNG file gives a conversion: the palette its samples index, the background its
// transparency gives, and its rows as output pixel rows.
#ifndef QUILLPIX_PNG_PNG_IMAGE_H_
#define QUILLPIX_PNG_PNG_IMAGE_H_

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/result.h"
#include "image/colour.h"
#include "image/pixel_block.h"
#include "png/png_codec.h"

namespace quillpix {

// True for the pictures whose samples are palette indices as they stand: palette images, and
// grey images of 8 bits or fewer, whose grey values index a ramp of greys.
bool hasIndexSamples(const PngFormat& format);

// The colours the samples of such a picture index: the PLTE entries, or 2^bits greys from black
// to white.
std::vector<Rgb8> indexedColours(const PngFormat& format);

// The index a fully transparent pixel has: the first PLTE entry whose tRNS alpha is 0, or the
// tRNS grey value of a grey picture. Nothing when no index is transparent.
std::optional<uint8_t> transparentIndex(const PngFormat& format);

// The alpha each index of such a picture stands for: a palette picture's tRNS alpha (255 past
// it), 0 for a grey picture's tRNS grey and 255 for the other greys.
std::array<uint8_t, 256> indexAlpha(const PngFormat& format);

// Reads the rows of a picture with index samples into a block: one index a nibble for 1 to 4
// bits, the left pixel in the high nibble, one a byte for 8 bits.
Result<PixelBlock, PngError> readIndexRows(PngReader& reader);

}  // namespace quillpix

#endif  // QUILLPIX_PNG_PNG_IMAGE_H_
