#include "app/prepare_arguments.h"

#include <utility>

namespace quillpix {
namespace {

constexpr uint32_t kMaxSide = 4096;
constexpr uint32_t kMaxAspectTerm = 100;
constexpr size_t kMaxCropDigits = 9;  // below 2^32

// The text before and after the first `separator`; nothing without one.
std::optional<std::pair<std::string_view, std::string_view>> splitAt(std::string_view text,
                                                                     char separator) {
  const size_t at = text.find(separator);
  if (at == std::string_view::npos) return std::nullopt;
  return std::pair{text.substr(0, at), text.substr(at + 1)};
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

template <typename T, typename U>
bool store(const std::optional<T>& value, U& target) {
  if (value) target = *value;
  return value.has_value();
}

struct PrepareSwitch {
  std::string_view name;
  const char* error;
  bool (*read)(std::string_view value, PrepareSettings& settings);
};

constexpr PrepareSwitch kSwitches[] = {
    {"--size", "Error: --size takes a width and a height from 1 to 4096, as in --size=320x240.\n",
     [](std::string_view v, PrepareSettings& s) {
       return store(parseOutputSize(v), s.sizing.size);
     }},
    {"--fit", "Error: --fit takes cover, contain or stretch, as in --fit=contain.\n",
     [](std::string_view v, PrepareSettings& s) { return store(parseFit(v), s.sizing.fit); }},
    {"--border",
     "Error: --border takes a color as #RRGGBB in hexadecimal, as in --border=#203040.\n",
     [](std::string_view v, PrepareSettings& s) {
       return store(parseBorderColour(v), s.sizing.border);
     }},
    {"--crop",
     "Error: --crop takes the left, top, width and height of a part of the picture in pixels, as "
     "in --crop=0,0,320,240.\n",
     [](std::string_view v, PrepareSettings& s) { return store(parseCrop(v), s.sizing.crop); }},
    {"--pixel-aspect",
     "Error: --pixel-aspect takes the width and height of a pixel on the screen, each from 1 to "
     "100, as in --pixel-aspect=5:6.\n",
     [](std::string_view v, PrepareSettings& s) {
       return store(parsePixelAspect(v), s.sizing.pixelAspect);
     }},
    {"--filter", "Error: --filter takes lanczos, box or nearest, as in --filter=nearest.\n",
     [](std::string_view v, PrepareSettings& s) { return store(parseFilter(v), s.sizing.filter); }},
    {"--brightness",
     "Error: --brightness takes a number from -100 to 100, as in --brightness=20.\n",
     [](std::string_view v, PrepareSettings& s) {
       return store(parseLevelChange(v), s.adjustments.brightness);
     }},
    {"--contrast", "Error: --contrast takes a number from -100 to 100, as in --contrast=20.\n",
     [](std::string_view v, PrepareSettings& s) {
       return store(parseLevelChange(v), s.adjustments.contrast);
     }},
    {"--saturation",
     "Error: --saturation takes a percentage from 0 to 400, as in --saturation=150.\n",
     [](std::string_view v, PrepareSettings& s) {
       return store(parseSaturation(v), s.adjustments.saturation);
     }},
    {"--gamma", "Error: --gamma takes a number from 0.1 to 10, as in --gamma=1.8.\n",
     [](std::string_view v, PrepareSettings& s) {
       return store(parseGamma(v), s.adjustments.gamma);
     }},
};

}  // namespace

std::optional<uint32_t> parseWhole(std::string_view text, size_t maxDigits, uint32_t low,
                                   uint32_t high) {
  if (text.empty() || text.size() > maxDigits) return std::nullopt;
  uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint32_t>(c - '0');
  }
  if (value < low || value > high) return std::nullopt;
  return value;
}

std::optional<std::string_view> switchValue(std::string_view argument, std::string_view name) {
  if (!argument.starts_with(name)) return std::nullopt;
  argument.remove_prefix(name.size());
  if (argument.empty()) return argument;
  if (argument.front() != '=') return std::nullopt;
  return argument.substr(1);
}

bool scanPrepareSwitch(std::string_view argument, PrepareSettings& settings, std::string& error) {
  for (const PrepareSwitch& known : kSwitches) {
    const std::optional<std::string_view> value = switchValue(argument, known.name);
    if (!value) continue;
    if (!known.read(*value, settings) && error.empty()) error = known.error;
    return true;
  }
  return false;
}

std::optional<PixelSize> parseOutputSize(std::string_view text) {
  std::optional<std::pair<std::string_view, std::string_view>> parts = splitAt(text, 'x');
  if (!parts) parts = splitAt(text, 'X');
  if (!parts) return std::nullopt;
  const std::optional<uint32_t> width = parseWhole(parts->first, 4, 1, kMaxSide);
  const std::optional<uint32_t> height = parseWhole(parts->second, 4, 1, kMaxSide);
  if (!width || !height) return std::nullopt;
  return PixelSize{*width, *height};
}

std::optional<Fit> parseFit(std::string_view text) {
  if (text == "cover") return Fit::kCover;
  if (text == "contain") return Fit::kContain;
  if (text == "stretch") return Fit::kStretch;
  return std::nullopt;
}

std::optional<Rgb8> parseBorderColour(std::string_view text) {
  if (text.size() != 7 || text[0] != '#') return std::nullopt;
  uint8_t components[3];
  for (int i = 0; i < 3; ++i) {
    const int high = hexDigit(text[1 + 2 * i]), low = hexDigit(text[2 + 2 * i]);
    if (high < 0 || low < 0) return std::nullopt;
    components[i] = static_cast<uint8_t>(high * 16 + low);
  }
  return Rgb8{components[0], components[1], components[2]};
}

std::optional<PixelRect> parseCrop(std::string_view text) {
  uint32_t values[4];
  for (int i = 0; i < 4; ++i) {
    std::string_view part = text;
    if (i < 3) {
      const auto parts = splitAt(text, ',');
      if (!parts) return std::nullopt;
      part = parts->first;
      text = parts->second;
    }
    const std::optional<uint32_t> value =
        parseWhole(part, kMaxCropDigits, i < 2 ? 0 : 1, UINT32_MAX);
    if (!value) return std::nullopt;
    values[i] = *value;
  }
  return PixelRect{values[0], values[1], values[2], values[3]};
}

std::optional<PixelAspect> parsePixelAspect(std::string_view text) {
  const auto parts = splitAt(text, ':');
  if (!parts) return std::nullopt;
  const std::optional<uint32_t> width = parseWhole(parts->first, 3, 1, kMaxAspectTerm);
  const std::optional<uint32_t> height = parseWhole(parts->second, 3, 1, kMaxAspectTerm);
  if (!width || !height) return std::nullopt;
  return PixelAspect{*width, *height};
}

std::optional<Filter> parseFilter(std::string_view text) {
  if (text == "lanczos") return Filter::kLanczos;
  if (text == "box") return Filter::kBox;
  if (text == "nearest") return Filter::kNearest;
  return std::nullopt;
}

std::optional<int> parseLevelChange(std::string_view text) {
  const bool negative = text.starts_with('-');
  if (negative || text.starts_with('+')) text.remove_prefix(1);
  const std::optional<uint32_t> magnitude = parseWhole(text, 3, 0, 100);
  if (!magnitude) return std::nullopt;
  return negative ? -static_cast<int>(*magnitude) : static_cast<int>(*magnitude);
}

std::optional<int> parseSaturation(std::string_view text) {
  const std::optional<uint32_t> percent = parseWhole(text, 3, 0, 400);
  if (!percent) return std::nullopt;
  return static_cast<int>(*percent);
}

std::optional<double> parseGamma(std::string_view text) {
  std::string_view whole = text, fraction;
  if (const auto parts = splitAt(text, '.')) {
    whole = parts->first;
    fraction = parts->second;
    if (fraction.empty()) return std::nullopt;
  }
  const std::optional<uint32_t> units = parseWhole(whole, 2, 0, 99);
  std::optional<uint32_t> parts = fraction.empty() ? 0 : parseWhole(fraction, 3, 0, 999);
  if (!units || !parts) return std::nullopt;
  for (size_t digits = fraction.size(); digits < 3; ++digits) *parts *= 10;
  const uint32_t thousandths = *units * 1000 + *parts;
  if (thousandths < 100 || thousandths > 10000) return std::nullopt;
  return thousandths / 1000.0;
}

}  // namespace quillpix
