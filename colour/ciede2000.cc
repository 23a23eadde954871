#include "colour/ciede2000.h"

#include <cmath>
#include <numbers>

namespace quillpix {
namespace {

// CIEDE2000's chroma pivot, 25^7 (CIE 142-2001).
constexpr double kTwentyFiveToTheSeventh = 6103515625.0;

constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;

// C^7 / (C^7 + 25^7), the share of chroma in CIEDE2000's G and R_C.
double chromaWeight(double chroma) {
  const double squared = chroma * chroma, seventh = squared * squared * squared * chroma;
  return seventh / (seventh + kTwentyFiveToTheSeventh);
}

// Cosines and sines of the fixed angles in CIEDE2000's T, worked out once.
struct FixedAngles {
  double cos30 = std::cos(30 * kRadiansPerDegree), sin30 = std::sin(30 * kRadiansPerDegree);
  double cos6 = std::cos(6 * kRadiansPerDegree), sin6 = std::sin(6 * kRadiansPerDegree);
  double cos63 = std::cos(63 * kRadiansPerDegree), sin63 = std::sin(63 * kRadiansPerDegree);
};
const FixedAngles kAngles;

}  // namespace

// As Sharma, Wu & Dalal (2005) write out CIE 142-2001, their equations (1) to (22). It runs
// once a pixel on every measure, so powers are products and the four cosines of T come from one
// cosine and sine by the multiple-angle identities.
double ciede2000(const CieLab& x, const CieLab& y) {
  const double meanChroma =
      (std::sqrt(x.a * x.a + x.b * x.b) + std::sqrt(y.a * y.a + y.b * y.b)) / 2;
  const double g = 0.5 * (1 - std::sqrt(chromaWeight(meanChroma)));
  const double a1 = (1 + g) * x.a, a2 = (1 + g) * y.a;
  const double c1 = std::sqrt(a1 * a1 + x.b * x.b), c2 = std::sqrt(a2 * a2 + y.b * y.b);
  // Hue angles in degrees, 0 to 360; atan2(0, 0) is 0 as the formula asks for grey.
  double h1 = std::atan2(x.b, a1) / kRadiansPerDegree, h2 = std::atan2(y.b, a2) / kRadiansPerDegree;
  if (h1 < 0) h1 += 360;
  if (h2 < 0) h2 += 360;
  const bool grey = c1 * c2 == 0;

  const double deltaL = y.l - x.l, deltaC = c2 - c1;
  double deltaH = 0;
  if (!grey) {
    deltaH = h2 - h1;
    if (deltaH > 180) {
      deltaH -= 360;
    } else if (deltaH < -180) {
      deltaH += 360;
    }
  }
  const double deltaBigH = 2 * std::sqrt(c1 * c2) * std::sin(deltaH / 2 * kRadiansPerDegree);

  const double meanL = (x.l + y.l) / 2, meanC = (c1 + c2) / 2;
  double meanH = h1 + h2;
  if (!grey) {
    if (std::abs(h1 - h2) <= 180) {
      meanH /= 2;
    } else {
      meanH = meanH < 360 ? (meanH + 360) / 2 : (meanH - 360) / 2;
    }
  }
  const double cos1 = std::cos(meanH * kRadiansPerDegree),
               sin1 = std::sin(meanH * kRadiansPerDegree);
  const double cos2 = 2 * cos1 * cos1 - 1, sin2 = 2 * sin1 * cos1;
  const double cos3 = cos1 * (2 * cos2 - 1), sin3 = sin1 * (2 * cos2 + 1);
  const double cos4 = 2 * cos2 * cos2 - 1, sin4 = 2 * sin2 * cos2;
  // cos(h - 30), cos(2h), cos(3h + 6) and cos(4h - 63), the terms of T.
  const double t = 1 - 0.17 * (cos1 * kAngles.cos30 + sin1 * kAngles.sin30) + 0.24 * cos2 +
                   0.32 * (cos3 * kAngles.cos6 - sin3 * kAngles.sin6) -
                   0.20 * (cos4 * kAngles.cos63 + sin4 * kAngles.sin63);
  const double fromPeak = (meanH - 275) / 25;
  const double deltaTheta = 30 * std::exp(-fromPeak * fromPeak);
  const double rotationC = 2 * std::sqrt(chromaWeight(meanC));
  const double fromMid = (meanL - 50) * (meanL - 50);
  const double scaleL = 1 + 0.015 * fromMid / std::sqrt(20 + fromMid);
  const double scaleC = 1 + 0.045 * meanC;
  const double scaleH = 1 + 0.015 * meanC * t;
  const double rotation = -std::sin(2 * deltaTheta * kRadiansPerDegree) * rotationC;
  const double l = deltaL / scaleL, c = deltaC / scaleC, h = deltaBigH / scaleH;
  return std::sqrt(l * l + c * c + h * h + rotation * c * h);
}

}  // namespace quillpix
