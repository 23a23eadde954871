// The steps of a conversion that the BMP and PNG readers share (convert/ only).
#ifndef QUILLPIX_CONVERT_INPUT_H_
#define QUILLPIX_CONVERT_INPUT_H_

#include <optional>
#include <vector>

#include "base/byte_buffer.h"
#include "convert/conversion.h"
#include "image/index_plane.h"
#include "png/png_codec.h"

namespace quillpix {

// Records the failure that ends the conversion.
void fail(Conversion& conversion, ConversionError error, ReportStage stage, PngError png = {});

// Sets the bitmap section's geometry, or records the size failure under its "Bitmap bits" line.
bool acceptLayout(Conversion& conversion, const RowLayout& layout);

// Whether the pictures are read as colours (true-colour ones included), not kept as indices.
bool readsColours(const ConversionSettings& settings, const GivenPalette* given);

// The output rows of a picture put onto a built or given palette.
RowLayout mappedLayout(const ConversionSettings& settings, const GivenPalette* given,
                       uint32_t width, uint32_t rows, uint32_t sourceRowSize);

// A palette picture's colours and rows, kept as they are.
void finishIndices(Conversion& conversion, std::vector<Rgb8> colours, bool fullColour,
                   uint8_t backgroundIndex, uint16_t outputBits, PixelBlock block);

// A picture read as colours, prepared as the settings ask, put onto its palette: built for it
// with --colors, or the given one (and colours built beside it). A palette picture's `indices`
// (one a pixel, or empty) keep pixels on entries of their own index.
void finishColours(Conversion& conversion, RgbaPicture picture, ByteBuffer indices,
                   const ConversionSettings& settings, const GivenPalette* given);

// Prepares a picture read as colours (crop, size, adjustments); its `indices`, when it has them,
// follow when the preparation keeps indices and are dropped otherwise. The output rows' layout
// follows the new size. False, the failure recorded, when it cannot be prepared.
bool prepareColours(Conversion& conversion, RgbaPicture& picture, ByteBuffer& indices,
                    const ConversionSettings& settings, const GivenPalette* given);

// Prepares a palette picture's rows kept as they are (`nibbles`: one index a nibble), keeping
// its indices: a crop and nearest sizing only, borders of an entry of `palette`. False, the
// failure recorded, when the settings ask for more.
bool prepareIndices(Conversion& conversion, PixelBlock& block, bool nibbles,
                    const std::vector<Rgb8>& palette, const ConversionSettings& settings);

// The indices as output rows: two a byte, the left pixel in the high nibble, or one a byte.
std::optional<PixelBlock> packIndices(const IndexPlane& indices, bool nibbles);

// The index of every pixel of a palette picture's rows, one a byte.
std::optional<ByteBuffer> indicesOf(const PixelBlock& block, uint32_t width, bool nibbles);

// A palette picture's pixels as colours: each index takes its table entry (black beyond the
// table).
std::optional<RgbaPicture> expandIndices(const PixelBlock& block, uint32_t width, uint16_t bitCount,
                                         const std::vector<Rgb8>& table);

// The BMP and PNG conversions, and their pictures read as colours.
void convertBmp(Conversion& conversion, ByteBuffer fileImage, const ConversionSettings& settings,
                const GivenPalette* given);
void convertPng(Conversion& conversion, ByteBuffer fileImage, const ConversionSettings& settings,
                const GivenPalette* given);
std::optional<RgbaPicture> decodeBmpPicture(Conversion& conversion, ByteBuffer fileImage);
std::optional<RgbaPicture> decodePngPicture(Conversion& conversion, ByteBuffer fileImage);

}  // namespace quillpix

#endif  // QUILLPIX_CONVERT_INPUT_H_
