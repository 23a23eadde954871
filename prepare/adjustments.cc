#include "prepare/adjustments.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/parallel.h"
#include "colour/colour_space.h"
#include "prepare/srgb_bytes.h"

namespace quillpix {
namespace {

// OKLab's middle lightness, the point contrast turns about.
constexpr float kMiddleLightness = 0.5f;

// Halvings of the chroma scale when bringing a colour back into the gamut: 2^-16 of its chroma.
constexpr int kGamutSteps = 16;

// A little beyond 0 and 1 still counts as inside: float rounding in and out of OKLab.
constexpr float kGamutSlack = 1e-5f;

// The lightness curve, all of it precomputed but the pixel's own value.
struct LightnessCurve {
  double inverseGamma = 1;
  double brightness = 0;  // -1 to 1
  double contrastSlope = 1;

  explicit LightnessCurve(const Adjustments& a)
      : inverseGamma(1.0 / a.gamma),
        brightness(a.brightness / 100.0),
        contrastSlope(a.contrast == 0 ? 1
                                      : std::tan((a.contrast + 100) / 400.0 * std::numbers::pi)) {}

  float operator()(float lightness) const {
    double l = std::clamp<double>(lightness, 0, 1);
    if (inverseGamma != 1) l = std::pow(l, inverseGamma);
    l = brightness >= 0 ? l + (1 - l) * brightness : l * (1 + brightness);
    l = kMiddleLightness + (l - kMiddleLightness) * contrastSlope;
    return static_cast<float>(std::clamp<double>(l, 0, 1));
  }
};

bool inGamut(const LinearRgb& c) {
  constexpr float kLow = -kGamutSlack, kHigh = 1 + kGamutSlack;
  return c.red >= kLow && c.red <= kHigh && c.green >= kLow && c.green <= kHigh && c.blue >= kLow &&
         c.blue <= kHigh;
}

// The colour of lightness `l` and opponent axes a, b, its chroma lowered until it lies in the
// gamut; greys come out with three equal components.
LinearRgb intoGamut(float l, float a, float b) {
  if (a == 0 && b == 0) {
    const float grey = l * l * l;
    return {grey, grey, grey};
  }
  LinearRgb colour = fromOkLab({l, a, b});
  if (inGamut(colour)) return colour;
  float inside = 0, outside = 1;  // chroma scales known to lie in and out of the gamut
  for (int step = 0; step < kGamutSteps; ++step) {
    const float middle = (inside + outside) / 2;
    (inGamut(fromOkLab({l, a * middle, b * middle})) ? inside : outside) = middle;
  }
  return fromOkLab({l, a * inside, b * inside});
}

Rgb8 adjust(Rgb8 colour, const LightnessCurve& curve, float chromaScale) {
  const OkLab lab = toOkLab(toLinear(colour.red, colour.green, colour.blue));
  const LinearRgb out = intoGamut(curve(lab.l), lab.a * chromaScale, lab.b * chromaScale);
  return {linearToSrgbByte(out.red), linearToSrgbByte(out.green), linearToSrgbByte(out.blue)};
}

}  // namespace

Rgb8 adjustColour(Rgb8 colour, const Adjustments& adjustments) {
  if (adjustments.isIdentity()) return colour;
  return adjust(colour, LightnessCurve(adjustments), adjustments.saturation / 100.0f);
}

void adjustPicture(RgbaPicture& picture, const Adjustments& adjustments) {
  if (adjustments.isIdentity()) return;
  const LightnessCurve curve(adjustments);
  const float chromaScale = adjustments.saturation / 100.0f;
  forEachInParallel(picture.height(), [&](size_t y) {
    uint8_t* pixel = picture.row(static_cast<uint32_t>(y));
    for (uint32_t x = 0; x < picture.width(); ++x, pixel += 4) {
      const Rgb8 out = adjust({pixel[0], pixel[1], pixel[2]}, curve, chromaScale);
      pixel[0] = out.red;
      pixel[1] = out.green;
      pixel[2] = out.blue;
    }
  });
}

}  // namespace quillpix
