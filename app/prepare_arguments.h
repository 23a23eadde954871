// The switches that prepare the picture before its colours (--size, --fit, --border, --crop,
// --pixel-aspect, --filter, --brightness, --contrast, --saturation, --gamma): their values and
// the error lines for bad ones. Pure functions; the run prints the lines.
#ifndef QUILLPIX_APP_PREPARE_ARGUMENTS_H_
#define QUILLPIX_APP_PREPARE_ARGUMENTS_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "prepare/preparation.h"

namespace quillpix {

// The value of a --name=value switch, or nothing when `argument` is not that switch. The name
// alone counts as the switch with no value. Every switch of quillpix and quillpal that takes a
// value is read through it.
std::optional<std::string_view> switchValue(std::string_view argument, std::string_view name);

// A whole number from `low` to `high` in at most `maxDigits` decimal digits, nothing else (no
// sign, no spaces): the one strict reading of every number a switch takes.
std::optional<uint32_t> parseWhole(std::string_view text, size_t maxDigits, uint32_t low,
                                   uint32_t high);

// Reads `argument` when it is one of the preparation switches and returns true: its value goes
// into `settings` or, when the value is bad, the settings keep the old one and the switch's
// error line goes into `error` unless an earlier line is there. False for any other argument.
bool scanPrepareSwitch(std::string_view argument, PrepareSettings& settings, std::string& error);

// The values, each nothing when the text is not one:
// WxH (W and H from 1 to 4096; x or X between them).
std::optional<PixelSize> parseOutputSize(std::string_view text);
// cover, contain or stretch.
std::optional<Fit> parseFit(std::string_view text);
// #RRGGBB in hexadecimal digits of either case.
std::optional<Rgb8> parseBorderColour(std::string_view text);
// X,Y,W,H: X and Y from 0, W and H from 1, each at most nine digits.
std::optional<PixelRect> parseCrop(std::string_view text);
// A:B, each from 1 to 100.
std::optional<PixelAspect> parsePixelAspect(std::string_view text);
// lanczos, box or nearest.
std::optional<Filter> parseFilter(std::string_view text);
// A whole number from -100 to 100, an optional sign before it (brightness and contrast).
std::optional<int> parseLevelChange(std::string_view text);
// A whole number from 0 to 400 (saturation in percent).
std::optional<int> parseSaturation(std::string_view text);
// A decimal number from 0.1 to 10 with at most three digits after the point (gamma).
std::optional<double> parseGamma(std::string_view text);

}  // namespace quillpix

#endif  // QUILLPIX_APP_PREPARE_ARGUMENTS_H_
