#include "colour/colour_space.h"

#include <algorithm>
#include <cstring>

namespace quillpix {
namespace {

// The cube root to float precision, several times faster than std::cbrt: a first guess from
// the exponent divided by three, then Newton steps.
float cubeRoot(float x) {
  if (x <= 0) return 0;
  uint32_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  bits = bits / 3 + 709921077u;
  float y;
  std::memcpy(&y, &bits, sizeof y);
  for (int i = 0; i < 3; ++i) y -= (y * y * y - x) / (3 * y * y);
  return y;
}

double cubeRoot(double x) {
  return std::cbrt(x);
}

// IEC 61966-2-1 (sRGB): the linear segment below 0.04045 and the 2.4 power above it.
float decodeSrgb(float encoded) {
  return encoded <= 0.04045f ? encoded / 12.92f : std::pow((encoded + 0.055f) / 1.055f, 2.4f);
}

// CIELAB's f(t): a cube root above (6/29)^3, a straight line below it.
template <typename Real>
Real labCurve(Real t) {
  constexpr Real kKnee = Real(216) / Real(24389), kSlope = Real(24389) / Real(27) / Real(116);
  return t > kKnee ? cubeRoot(t) : kSlope * t + Real(16) / Real(116);
}

// CIELAB of XYZ given relative to the white's, lightness running to `kTop` (100, or 1 for the
// scaled coordinates colour matching uses).
template <typename Real, int kTop>
std::array<Real, 3> labOfRelativeXyz(Real x, Real y, Real z) {
  constexpr Real kL = Real(116 * kTop) / Real(100), kL0 = Real(16 * kTop) / Real(100);
  constexpr Real kA = Real(500 * kTop) / Real(100), kB = Real(200 * kTop) / Real(100);
  const Real fx = labCurve(x), fy = labCurve(y), fz = labCurve(z);
  return {kL * fy - kL0, kA * (fx - fy), kB * (fy - fz)};
}

// The white's XYZ: the sums of kSrgbToXyz's rows.
constexpr std::array<double, 3> kWhite = {kSrgbToXyz[0][0] + kSrgbToXyz[0][1] + kSrgbToXyz[0][2],
                                          kSrgbToXyz[1][0] + kSrgbToXyz[1][1] + kSrgbToXyz[1][2],
                                          kSrgbToXyz[2][0] + kSrgbToXyz[2][1] + kSrgbToXyz[2][2]};

}  // namespace

const std::array<float, 256>& srgbToLinearTable() {
  static const std::array<float, 256> table = [] {
    std::array<float, 256> values{};
    for (int i = 0; i < 256; ++i) values[i] = decodeSrgb(static_cast<float>(i) / 255.0f);
    return values;
  }();
  return table;
}

float linearToSrgb(float linear) {
  linear = std::clamp(linear, 0.0f, 1.0f);
  const float encoded =
      linear <= 0.0031308f ? linear * 12.92f : 1.055f * std::pow(linear, 1.0f / 2.4f) - 0.055f;
  return encoded * 255.0f;
}

OkLab toOkLab(const LinearRgb& c) {
  // Linear sRGB to the LMS-like cone responses (Ottosson's M1 combined with sRGB's matrix).
  const float l = 0.4122214708f * c.red + 0.5363325363f * c.green + 0.0514459929f * c.blue;
  const float m = 0.2119034982f * c.red + 0.6806995451f * c.green + 0.1073969566f * c.blue;
  const float s = 0.0883024619f * c.red + 0.2817188376f * c.green + 0.6299787005f * c.blue;
  const float lRoot = cubeRoot(l), mRoot = cubeRoot(m), sRoot = cubeRoot(s);
  return {0.2104542553f * lRoot + 0.7936177850f * mRoot - 0.0040720468f * sRoot,
          1.9779984951f * lRoot - 2.4285922050f * mRoot + 0.4505937099f * sRoot,
          0.0259040371f * lRoot + 0.7827717662f * mRoot - 0.8086757660f * sRoot};
}

LinearRgb fromOkLab(const OkLab& c) {
  const float lRoot = c.l + 0.3963377774f * c.a + 0.2158037573f * c.b;
  const float mRoot = c.l - 0.1055613458f * c.a - 0.0638541728f * c.b;
  const float sRoot = c.l - 0.0894841775f * c.a - 1.2914855480f * c.b;
  const float l = lRoot * lRoot * lRoot, m = mRoot * mRoot * mRoot, s = sRoot * sRoot * sRoot;
  return {4.0767416621f * l - 3.3077115913f * m + 0.2309699292f * s,
          -1.2684380046f * l + 2.6097574011f * m - 0.3413193965f * s,
          -0.0041960863f * l - 0.7034186147f * m + 1.7076147010f * s};
}

CieLab cieLabOfXyz(double x, double y, double z) {
  const std::array<double, 3> lab =
      labOfRelativeXyz<double, 100>(x / kWhite[0], y / kWhite[1], z / kWhite[2]);
  return {lab[0], lab[1], lab[2]};
}

CieLab toCieLab(double red, double green, double blue) {
  return cieLabThrough(kSrgbToXyz, red, green, blue);
}

ColourPoint toCieLabPoint(const LinearRgb& c) {
  // kSrgbToXyz with each row divided by the white's X, Y or Z, to seven places in single
  // precision.
  const float x = 0.4338769f * c.red + 0.3762230f * c.green + 0.1899001f * c.blue;
  const float y = 0.2126000f * c.red + 0.7152000f * c.green + 0.0722000f * c.blue;
  const float z = 0.0177227f * c.red + 0.1094582f * c.green + 0.8728191f * c.blue;
  const std::array<float, 3> lab = labOfRelativeXyz<float, 1>(x, y, z);
  return {lab[0], lab[1], lab[2]};
}

float cieLightness(const LinearRgb& c) {
  const float y = 0.2126000f * c.red + 0.7152000f * c.green + 0.0722000f * c.blue;
  return 1.16f * labCurve(y) - 0.16f;
}

}  // namespace quillpix
