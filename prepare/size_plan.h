// Where the output's pixels come from: the crop, the part of it that is shown, the output's size
// and where the picture lies inside it. A pure function of the input's size and the settings.
//
// Sizing keeps the picture's shape as the target screen shows it: one output pixel is
// `pixelAspect.width` wide and `pixelAspect.height` high there, while the input's pixels are
// square.
//   cover    (default) the picture fills the output; what overflows is cut evenly from both
//            sides, so the part shown may start and end between pixels.
//   contain  the whole picture, as large as fits; the leftover becomes borders, half on each
//            side, an odd pixel going to the right or bottom border.
//   stretch  the picture fills the output exactly; its shape, and the pixel aspect, are ignored.
// Without a size the output keeps the crop's size, except that a pixel aspect other than 1:1
// makes fewer pixels along the pixels' long side: A:B wider than high keeps the height and makes
// the width round(width * B / A); higher than wide keeps the width and makes the height
// round(height * A / B). Nothing is enlarged, so no detail has to be invented. The fit does
// nothing without a size.
#ifndef QUILLPIX_PREPARE_SIZE_PLAN_H_
#define QUILLPIX_PREPARE_SIZE_PLAN_H_

#include <cstdint>
#include <optional>

#include "image/colour.h"

namespace quillpix {

enum class Fit : uint8_t { kCover, kContain, kStretch };

enum class Filter : uint8_t {
  kLanczos,  // Lanczos-3 in linear light, alpha premultiplied
  kBox,      // the average over each output pixel's area, in linear light, alpha premultiplied
  kNearest,  // the input pixel under each output pixel's centre, its bytes unchanged
};

// A rectangle of whole pixels.
struct PixelRect {
  uint32_t x = 0, y = 0, width = 0, height = 0;
  bool operator==(const PixelRect&) const = default;
};

struct PixelSize {
  uint32_t width = 0, height = 0;
  bool operator==(const PixelSize&) const = default;
};

// The shape of one target pixel on the screen, width : height.
struct PixelAspect {
  uint32_t width = 1, height = 1;
  bool operator==(const PixelAspect&) const = default;
};

// Everything that decides the output's geometry and how its pixels are made.
struct SizeSettings {
  std::optional<PixelRect> crop;  // in the input's pixels; must lie inside the picture
  std::optional<PixelSize> size;  // the output's exact size
  Fit fit = Fit::kCover;
  PixelAspect pixelAspect;
  Filter filter = Filter::kLanczos;
  Rgb8 border;  // contain's borders, fully opaque
  bool operator==(const SizeSettings&) const = default;
};

// A rectangle in the input's pixel coordinates that may start and end between pixels.
struct SourceWindow {
  double x = 0, y = 0, width = 0, height = 0;
  bool operator==(const SourceWindow&) const = default;
};

struct SizePlan {
  PixelRect crop;       // the input's pixels that may contribute (the whole picture by default)
  SourceWindow window;  // the part of `crop` that is shown, in the input's coordinates
  PixelSize output;     // the output picture's size
  PixelRect placement;  // where `window` lands in the output; the rest is border
  // True when every output pixel inside `placement` is one input pixel, unchanged: the window
  // starts on whole pixels and has the placement's size.
  bool copiesPixels() const;
  // True when the output is the input itself: no crop, no sizing, no borders.
  bool isIdentity(uint32_t inputWidth, uint32_t inputHeight) const;
};

// True when `crop` has pixels and lies inside a picture of `width` x `height`.
bool cropFits(const PixelRect& crop, uint32_t width, uint32_t height);

// The plan for a picture of `inputWidth` x `inputHeight` (each at least 1); the settings' crop
// must fit (cropFits), the size's sides be at most 4096 and the pixel aspect's terms from 1 to
// 1000, which keeps the arithmetic within 64 bits. Output sides are at least 1.
SizePlan planSize(uint32_t inputWidth, uint32_t inputHeight, const SizeSettings& settings);

}  // namespace quillpix

#endif  // QUILLPIX_PREPARE_SIZE_PLAN_H_
