// One palette index a pixel, rows top first: what a picture put onto a palette is.
#ifndef QUILLPIX_IMAGE_INDEX_PLANE_H_
#define QUILLPIX_IMAGE_INDEX_PLANE_H_

#include <cstdint>
#include <optional>

#include "base/byte_buffer.h"

namespace quillpix {

class IndexPlane {
 public:
  IndexPlane() = default;

  // A plane of unspecified contents; nothing when memory is short.
  static std::optional<IndexPlane> allocate(uint32_t width, uint32_t height) {
    const uint64_t size = uint64_t{width} * height;
    if (size > SIZE_MAX) return std::nullopt;
    std::optional<ByteBuffer> indices = ByteBuffer::allocate(static_cast<size_t>(size));
    if (!indices) return std::nullopt;
    IndexPlane plane;
    plane.width_ = width;
    plane.height_ = height;
    plane.indices_ = std::move(*indices);
    return plane;
  }

  uint32_t width() const { return width_; }
  uint32_t height() const { return height_; }
  uint8_t* data() { return indices_.data(); }
  const uint8_t* data() const { return indices_.data(); }
  uint8_t* row(uint32_t y) { return indices_.data() + uint64_t{y} * width_; }
  const uint8_t* row(uint32_t y) const { return indices_.data() + uint64_t{y} * width_; }

 private:
  uint32_t width_ = 0, height_ = 0;
  ByteBuffer indices_;
};

}  // namespace quillpix

#endif  // QUILLPIX_IMAGE_INDEX_PLANE_H_
