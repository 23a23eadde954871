// Output pictures of any pixel size made by whole-pixel copies: the nearest input pixel for each
// output pixel inside the placement, a fixed pixel outside it. Used for the nearest filter on
// true-colour pictures and for the index planes of palette pictures, which must keep their
// indices.
#ifndef QUILLPIX_PREPARE_PLACEMENT_H_
#define QUILLPIX_PREPARE_PLACEMENT_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "base/byte_buffer.h"
#include "prepare/size_plan.h"

namespace quillpix {

// Pixel rows of `pixelBytes` bytes a pixel: the top row's first byte and the distance between
// rows.
struct PixelRows {
  uint8_t* top = nullptr;
  size_t stride = 0;
  size_t pixelBytes = 0;
};

// Sets every pixel of the plan's output outside its placement to the `rows.pixelBytes` bytes at
// `pixel`.
void fillOutsidePlacement(PixelRows rows, const SizePlan& plan, const uint8_t* pixel);

// Fills the placement with, for each output pixel, the input pixel under its centre (within
// the crop). `input` has the same pixel size as `output`.
void placeNearest(const uint8_t* inputTop, size_t inputStride, PixelRows output,
                  const SizePlan& plan);

// The plan's output of a palette picture's index plane (`indices`, one byte a pixel, `width` a
// row, top row first): each output pixel the index under its centre, `borderIndex` outside the
// placement, so no index appears that was not there or given. Nothing when memory is short.
std::optional<ByteBuffer> sizeIndices(std::span<const uint8_t> indices, uint32_t width,
                                      const SizePlan& plan, uint8_t borderIndex);

}  // namespace quillpix

#endif  // QUILLPIX_PREPARE_PLACEMENT_H_
