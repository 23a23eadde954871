#include "palettes/palette_file.h"

#include <algorithm>
#include <climits>
#include <iterator>
#include <string>

#include "base/byte_order.h"

namespace quillpix {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kGimpHeader = "GIMP Palette";
constexpr std::string_view kJascHeader = "JASC-PAL";
constexpr std::string_view kJascVersion = "0100";

// An Adobe table: 256 triplets, optionally followed by the count and the transparent index.
constexpr size_t kAdobeTableLength = 3 * kMaxPaletteFileColours;
constexpr size_t kAdobeLength = kAdobeTableLength + 4;
constexpr uint16_t kAdobeNoTransparent = 0xFFFF;

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

std::string_view trimBlanks(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Printable ASCII, tabs and line ends only.
bool isText(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= ' ' && c <= '~') || c == '\t' || c == '\r' || c == '\n';
  });
}

// Hands out a text's lines without their ends (LF, CRLF or a lone CR), counting from 1.
class LineReader {
 public:
  explicit LineReader(std::string_view text) : rest_(text) {}

  bool next(std::string_view& line) {
    if (rest_.empty()) return false;
    const size_t end = rest_.find_first_of("\r\n");
    line = rest_.substr(0, end);
    if (end == std::string_view::npos) {
      rest_ = {};
    } else {
      const bool crlf = rest_[end] == '\r' && end + 1 < rest_.size() && rest_[end + 1] == '\n';
      rest_.remove_prefix(end + (crlf ? 2 : 1));
    }
    if (number_ < INT_MAX) ++number_;
    return true;
  }

  // The number of the line last handed out.
  int number() const { return number_; }

 private:
  std::string_view rest_;
  int number_ = 0;
};

// Keeps the first 256 colours and counts them all, so that a refusal can say how many there are.
class ColourList {
 public:
  void add(Rgb8 colour) {
    if (colours_.size() < kMaxPaletteFileColours) colours_.push_back(colour);
    ++count_;
  }
  size_t count() const { return count_; }
  std::vector<Rgb8> take() { return std::move(colours_); }

 private:
  std::vector<Rgb8> colours_;
  size_t count_ = 0;
};

using ReadResult = Result<GivenPalette, PaletteFileError>;

ReadResult refuse(PaletteFileErrorKind kind, int line = 0, size_t count = 0) {
  return failure(PaletteFileError{kind, line, count});
}

ReadResult accept(PaletteKind kind, std::vector<Rgb8> colours,
                  std::optional<uint8_t> transparentIndex = std::nullopt) {
  return GivenPalette{kind, std::move(colours), transparentIndex};
}

// The end of every text format: at least one colour, at most 256.
ReadResult finish(PaletteKind format, ColourList& list) {
  if (list.count() == 0) return refuse(PaletteFileErrorKind::kEmpty);
  if (list.count() > kMaxPaletteFileColours) {
    return refuse(PaletteFileErrorKind::kTooManyColours, 0, list.count());
  }
  return accept(format, list.take());
}

// Reads the decimal digits at `pos`, at least one; huge values stop growing at UINT64_MAX.
bool readDecimal(std::string_view text, size_t& pos, uint64_t& value) {
  const size_t start = pos;
  value = 0;
  for (; pos < text.size() && isDigit(text[pos]); ++pos) {
    const unsigned digit = static_cast<unsigned>(text[pos] - '0');
    value = value > (UINT64_MAX - digit) / 10 ? UINT64_MAX : value * 10 + digit;
  }
  return pos > start;
}

enum class LineKind { kColour, kValueTooLarge, kNotAColour };

struct ColourLine {
  LineKind kind = LineKind::kNotAColour;
  Rgb8 colour;
};

// Three decimals separated by blanks, after optional blanks. With `nameAllowed`, blanks and any
// text may follow them (a GIMP colour's name); otherwise only blanks.
ColourLine parseDecimalColour(std::string_view line, bool nameAllowed) {
  uint64_t values[3] = {};
  size_t pos = 0;
  for (uint64_t& value : values) {
    while (pos < line.size() && isBlank(line[pos])) ++pos;
    if (!readDecimal(line, pos, value)) return {};
  }
  if (pos < line.size()) {
    if (!isBlank(line[pos])) return {};
    if (!nameAllowed && !trimBlanks(line.substr(pos)).empty()) return {};
  }
  if (std::any_of(std::begin(values), std::end(values), [](uint64_t v) { return v > 255; })) {
    return {LineKind::kValueTooLarge, {}};
  }
  return {LineKind::kColour, Rgb8{static_cast<uint8_t>(values[0]), static_cast<uint8_t>(values[1]),
                                  static_cast<uint8_t>(values[2])}};
}

// The failure a line that is not a colour gives, or nothing for a colour.
std::optional<ReadResult> lineFailure(const ColourLine& parsed, int line) {
  switch (parsed.kind) {
    case LineKind::kColour:
      return std::nullopt;
    case LineKind::kValueTooLarge:
      return refuse(PaletteFileErrorKind::kValueTooLarge, line);
    case LineKind::kNotAColour:
      break;
  }
  return refuse(PaletteFileErrorKind::kNotAColour, line);
}

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// After the header line: Name: and Columns: lines, # comments and blank lines are skipped;
// every other line is a colour with an optional name.
ReadResult readGimp(LineReader& lines) {
  ColourList list;
  std::string_view line;
  while (lines.next(line)) {
    const std::string_view trimmed = trimBlanks(line);
    if (trimmed.empty() || trimmed.front() == '#' || startsWith(trimmed, "Name:") ||
        startsWith(trimmed, "Columns:")) {
      continue;
    }
    const ColourLine parsed = parseDecimalColour(line, true);
    if (auto failed = lineFailure(parsed, lines.number())) return *failed;
    list.add(parsed.colour);
  }
  return finish(PaletteKind::kGimp, list);
}

// After the header line: the version, the count, then that many colours. Blank lines among the
// colours are skipped (some writers leave them); whatever follows the last counted colour is
// ignored.
ReadResult readJasc(LineReader& lines) {
  std::string_view line;
  if (!lines.next(line) || trimBlanks(line) != kJascVersion) {
    return refuse(PaletteFileErrorKind::kNotAPalette, 2);
  }
  uint64_t claimed = 0;
  if (!lines.next(line)) return refuse(PaletteFileErrorKind::kBadCount, 3);
  const std::string_view countText = trimBlanks(line);
  size_t pos = 0;
  if (!readDecimal(countText, pos, claimed) || pos != countText.size() || claimed == 0) {
    return refuse(PaletteFileErrorKind::kBadCount, lines.number());
  }
  if (claimed > kMaxPaletteFileColours) {
    return refuse(PaletteFileErrorKind::kTooManyColours, lines.number(),
                  static_cast<size_t>(std::min<uint64_t>(claimed, SIZE_MAX)));
  }
  std::vector<Rgb8> colours;
  while (colours.size() < claimed && lines.next(line)) {
    if (trimBlanks(line).empty()) continue;
    const ColourLine parsed = parseDecimalColour(line, false);
    if (auto failed = lineFailure(parsed, lines.number())) return *failed;
    colours.push_back(parsed.colour);
  }
  if (colours.size() < claimed) {
    return refuse(PaletteFileErrorKind::kShortCount, static_cast<int>(colours.size()),
                  static_cast<size_t>(claimed));
  }
  return accept(PaletteKind::kJasc, std::move(colours));
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One colour a line, `rrggbb` or `#rrggbb` with blanks around it; blank lines are skipped.
ReadResult readHex(LineReader& lines) {
  ColourList list;
  std::string_view line;
  while (lines.next(line)) {
    std::string_view digits = trimBlanks(line);
    if (digits.empty()) continue;
    if (digits.front() == '#') digits.remove_prefix(1);
    const bool sixHexDigits =
        digits.size() == 6 &&
        std::all_of(digits.begin(), digits.end(), [](char c) { return hexDigit(c) >= 0; });
    if (!sixHexDigits) return refuse(PaletteFileErrorKind::kNotAColour, lines.number());
    auto component = [&](size_t at) {
      return static_cast<uint8_t>(hexDigit(digits[at]) * 16 + hexDigit(digits[at + 1]));
    };
    list.add(Rgb8{component(0), component(2), component(4)});
  }
  return finish(PaletteKind::kHex, list);
}

// 768 bytes: all 256 triplets. 772 bytes: the count and the transparent index follow them.
ReadResult readAdobe(std::span<const uint8_t> bytes) {
  size_t count = kMaxPaletteFileColours;
  std::optional<uint8_t> transparentIndex;
  if (bytes.size() == kAdobeLength) {
    count = readBe16(bytes, kAdobeTableLength);
    if (count == 0 || count > kMaxPaletteFileColours) {
      return refuse(PaletteFileErrorKind::kBadAdobeCount, 0, count);
    }
    // An index outside the palette (0xFFFF among them) marks no entry.
    const uint16_t transparent = readBe16(bytes, kAdobeTableLength + 2);
    if (transparent < count) transparentIndex = static_cast<uint8_t>(transparent);
  }
  std::vector<Rgb8> colours(count);
  for (size_t i = 0; i < count; ++i) {
    colours[i] = Rgb8{bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]};
  }
  return accept(PaletteKind::kAdobe, std::move(colours), transparentIndex);
}

}  // namespace

Result<GivenPalette, PaletteFileError> readPaletteFile(std::span<const uint8_t> bytes) {
  if (bytes.empty()) return refuse(PaletteFileErrorKind::kEmpty);
  // The one place the bytes are seen as characters; every text format works on this view.
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (startsWith(text, kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());

  LineReader lines(text);
  std::string_view first;
  if (lines.next(first)) {
    first = trimBlanks(first);
    if (first == kGimpHeader) return readGimp(lines);
    if (first == kJascHeader) return readJasc(lines);
  }
  if (bytes.size() == kAdobeTableLength || bytes.size() == kAdobeLength) {
    // A text hex list can be 768 bytes long too (96 lines of "#rrggbb\n").
    LineReader hexLines(text);
    ReadResult hex = readHex(hexLines);
    if (hex) return hex;
    return readAdobe(bytes);
  }
  if (isText(text)) {
    LineReader hexLines(text);
    return readHex(hexLines);
  }
  return refuse(PaletteFileErrorKind::kNotAPalette);
}

namespace {

std::span<const Rgb8> writable(std::span<const Rgb8> colours) {
  return colours.first(std::min(colours.size(), kMaxPaletteFileColours));
}

void appendText(std::vector<uint8_t>& out, std::string_view text) {
  // One byte at a time: GCC 12 warns, wrongly, of an overflow in a ranged insert of a
  // string_view into an empty vector at -O3.
  for (const char c : text) out.push_back(static_cast<uint8_t>(c));
}

// The value right-aligned in `width` characters.
void appendDecimal(std::vector<uint8_t>& out, size_t value, size_t width = 0) {
  const std::string digits = std::to_string(value);
  if (digits.size() < width) out.insert(out.end(), width - digits.size(), ' ');
  appendText(out, digits);
}

}  // namespace

std::vector<uint8_t> writeGimpPalette(std::span<const Rgb8> colours, std::string_view name) {
  std::vector<uint8_t> out;
  appendText(out, "GIMP Palette\nName: ");
  // A line break would end the name line and leave the rest to be read as a colour.
  for (const char c : name) out.push_back(static_cast<uint8_t>(c == '\r' || c == '\n' ? ' ' : c));
  appendText(out, "\nColumns: 16\n#\n");
  size_t index = 0;
  for (const Rgb8& colour : writable(colours)) {
    appendDecimal(out, colour.red, 3);
    out.push_back(' ');
    appendDecimal(out, colour.green, 3);
    out.push_back(' ');
    appendDecimal(out, colour.blue, 3);
    appendText(out, "\tIndex ");
    appendDecimal(out, index++);
    out.push_back('\n');
  }
  return out;
}

std::vector<uint8_t> writeJascPalette(std::span<const Rgb8> colours) {
  const std::span<const Rgb8> written = writable(colours);
  std::vector<uint8_t> out;
  appendText(out, "JASC-PAL\r\n0100\r\n");
  appendDecimal(out, written.size());
  appendText(out, "\r\n");
  for (const Rgb8& colour : written) {
    appendDecimal(out, colour.red);
    out.push_back(' ');
    appendDecimal(out, colour.green);
    out.push_back(' ');
    appendDecimal(out, colour.blue);
    appendText(out, "\r\n");
  }
  return out;
}

std::vector<uint8_t> writeHexPalette(std::span<const Rgb8> colours) {
  constexpr char kDigits[] = "0123456789abcdef";
  std::vector<uint8_t> out;
  for (const Rgb8& colour : writable(colours)) {
    for (const uint8_t component : {colour.red, colour.green, colour.blue}) {
      out.push_back(static_cast<uint8_t>(kDigits[component >> 4]));
      out.push_back(static_cast<uint8_t>(kDigits[component & 0xF]));
    }
    out.push_back('\n');
  }
  return out;
}

std::vector<uint8_t> writeAdobePalette(std::span<const Rgb8> colours,
                                       std::optional<uint8_t> transparentIndex) {
  const std::span<const Rgb8> written = writable(colours);
  std::vector<uint8_t> out(kAdobeTableLength, 0);
  for (size_t i = 0; i < written.size(); ++i) {
    out[3 * i] = written[i].red;
    out[3 * i + 1] = written[i].green;
    out[3 * i + 2] = written[i].blue;
  }
  const bool inPalette = transparentIndex && *transparentIndex < written.size();
  // The count and the index only when they say something: GIMP, among others, reads a table of
  // 768 bytes and nothing else, and that table stands for 256 colours and no transparent one.
  if (written.size() == kMaxPaletteFileColours && !inPalette) return out;
  appendBe16(out, static_cast<uint16_t>(written.size()));
  appendBe16(out, inPalette ? *transparentIndex : kAdobeNoTransparent);
  return out;
}

std::string paletteNameFor(std::string_view path) {
  const size_t slash = path.rfind('/');
  std::string name(slash == std::string_view::npos ? path : path.substr(slash + 1));
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

std::optional<PaletteKind> paletteKindForName(std::string_view fileName) {
  const size_t slash = fileName.rfind('/');
  const std::string_view base =
      slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
  const size_t dot = base.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  std::string extension(base.substr(dot + 1));
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (extension == "gpl") return PaletteKind::kGimp;
  if (extension == "pal") return PaletteKind::kJasc;
  if (extension == "hex") return PaletteKind::kHex;
  if (extension == "act") return PaletteKind::kAdobe;
  if (extension == "png") return PaletteKind::kPng;
  return std::nullopt;
}

}  // namespace quillpix
