// Colour spaces: 8-bit sRGB, linear light, OKLab and CIELAB, and the distances between colours.
#ifndef QUILLPIX_COLOUR_COLOUR_SPACE_H_
#define QUILLPIX_COLOUR_COLOUR_SPACE_H_

#include <array>
#include <cmath>
#include <cstdint>

namespace quillpix {

// Linear-light red, green and blue, 0 to 1.
struct LinearRgb {
  float red = 0, green = 0, blue = 0;
  bool operator==(const LinearRgb&) const = default;
};

// OKLab: perceptual lightness and two opponent axes.
struct OkLab {
  float l = 0, a = 0, b = 0;
};

// A CIELAB colour (D65 white), lightness 0 to 100.
struct CieLab {
  double l = 0, a = 0, b = 0;
};

// Three coordinates of a colour space chosen at run time: linear light's red, green and blue,
// OKLab's l, a and b, or CIELAB's divided by 100.
struct ColourPoint {
  float x = 0, y = 0, z = 0;
};

inline float squaredDistance(const ColourPoint& p, const ColourPoint& q) {
  const float dx = p.x - q.x, dy = p.y - q.y, dz = p.z - q.z;
  return dx * dx + dy * dy + dz * dz;
}

inline float squaredDistance(const LinearRgb& x, const LinearRgb& y) {
  const float dr = x.red - y.red, dg = x.green - y.green, db = x.blue - y.blue;
  return dr * dr + dg * dg + db * db;
}

inline float squaredDistance(const OkLab& x, const OkLab& y) {
  const float dl = x.l - y.l, da = x.a - y.a, db = x.b - y.b;
  return dl * dl + da * da + db * db;
}

// The sRGB transfer function: an 8-bit component's linear light, by table.
const std::array<float, 256>& srgbToLinearTable();

inline LinearRgb toLinear(uint8_t red, uint8_t green, uint8_t blue) {
  const std::array<float, 256>& table = srgbToLinearTable();
  return {table[red], table[green], table[blue]};
}

// Linear light (0 to 1, clamped) back to an sRGB component value, 0 to 255, unrounded.
float linearToSrgb(float linear);

// OKLab of a linear-light colour (Ottosson 2020, "A perceptual color space for image
// processing", with its published matrices).
OkLab toOkLab(const LinearRgb& colour);
LinearRgb fromOkLab(const OkLab& colour);

// Linear sRGB to CIE XYZ, Y of white = 1 (IEC 61966-2-1).
using ColourMatrix = std::array<std::array<double, 3>, 3>;
inline constexpr ColourMatrix kSrgbToXyz = {{{0.4124, 0.3576, 0.1805},  //
                                             {0.2126, 0.7152, 0.0722},
                                             {0.0193, 0.1192, 0.9505}}};

// CIELAB (CIE 15:2004) of a CIE XYZ colour, sRGB's D65 white (the XYZ of linear (1, 1, 1)) as
// the white, so that grey has a* = b* = 0.
CieLab cieLabOfXyz(double x, double y, double z);

// CIELAB of the colour whose XYZ `toXyz` makes of the three values (linear sRGB, or the eye
// model's opponent channels).
inline CieLab cieLabThrough(const ColourMatrix& toXyz, double first, double second, double third) {
  const ColourMatrix& m = toXyz;
  return cieLabOfXyz(m[0][0] * first + m[0][1] * second + m[0][2] * third,
                     m[1][0] * first + m[1][1] * second + m[1][2] * third,
                     m[2][0] * first + m[2][1] * second + m[2][2] * third);
}

// CIELAB of a linear-light sRGB colour.
CieLab toCieLab(double red, double green, double blue);

// CIELAB of a linear-light colour in single precision, each coordinate divided by 100 so that
// lightness runs from 0 to 1, as colour matching measures it: L* has a straight toe where OKLab's
// cube root keeps climbing, so dark colours lie close together, as the eye sees them.
ColourPoint toCieLabPoint(const LinearRgb& colour);

// The lightness alone of toCieLabPoint, computed as it computes it: the same value, at a third of
// the cost.
float cieLightness(const LinearRgb& colour);

}  // namespace quillpix

#endif  // QUILLPIX_COLOUR_COLOUR_SPACE_H_
