#include "palettes/palette_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tests/bmp_builder.h"
#include "tests/test_support.h"
#include "vkm/colour_word.h"

namespace quillpix {
namespace {

using ReadResult = Result<GivenPalette, PaletteFileError>;

using Bytes = std::vector<uint8_t>;

Bytes bytesOf(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

// Colours as "rrggbb rrggbb ...", so that a mismatch shows which colour differs.
std::string hexColours(const std::vector<Rgb8>& colours) {
  std::string text;
  for (const Rgb8& colour : colours) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%02x%02x%02x", colour.red, colour.green, colour.blue);
    if (!text.empty()) text += ' ';
    text += hex;
  }
  return text;
}

// `count` distinct colours (for count <= 65536), in an order no sort would give.
std::vector<Rgb8> distinctColours(size_t count) {
  std::vector<Rgb8> colours;
  for (size_t i = 0; i < count; ++i) {
    colours.push_back(Rgb8{static_cast<uint8_t>(i * 37), static_cast<uint8_t>(i >> 8),
                           static_cast<uint8_t>(255 - i)});
  }
  return colours;
}

// Files built by hand, apart from the writers, so that a reader fault and a writer fault cannot
// cancel out.
std::string gimpText(const std::vector<Rgb8>& colours) {
  std::string text = "GIMP Palette\nName: Built\n#\n";
  for (const Rgb8& c : colours) {
    text += std::to_string(c.red) + "\t" + std::to_string(c.green) + " " + std::to_string(c.blue) +
            "\tname 1\n";
  }
  return text;
}

std::string jascText(const std::vector<Rgb8>& colours) {
  std::string text = "JASC-PAL\r\n0100\r\n" + std::to_string(colours.size()) + "\r\n";
  for (const Rgb8& c : colours) {
    text += std::to_string(c.red) + " " + std::to_string(c.green) + " " + std::to_string(c.blue) +
            "\r\n";
  }
  return text;
}

std::string hexText(const std::vector<Rgb8>& colours) {
  const std::string hex = hexColours(colours);
  std::string text;
  for (size_t at = 0; at < hex.size(); at += 7) text.append("#").append(hex, at, 6).append("\n");
  return text;
}

// A 768-byte table, or a 772-byte one with the count and transparent index given.
Bytes adobeTable(const std::vector<Rgb8>& colours, std::optional<uint16_t> count = std::nullopt,
                 uint16_t transparent = 0xFFFF) {
  Bytes table(768, 0);
  for (size_t i = 0; i < colours.size() && i < 256; ++i) {
    table[3 * i] = colours[i].red;
    table[3 * i + 1] = colours[i].green;
    table[3 * i + 2] = colours[i].blue;
  }
  if (count) {
    for (const uint16_t field : {*count, transparent}) {
      table.push_back(static_cast<uint8_t>(field >> 8));
      table.push_back(static_cast<uint8_t>(field & 0xFF));
    }
  }
  return table;
}

// What every result must satisfy, whatever the input.
void expectConsistent(const ReadResult& result) {
  if (!result) return;
  EXPECT_GE(result->colours.size(), 1u);
  EXPECT_LE(result->colours.size(), 256u);
  if (result->transparentIndex) {
    EXPECT_LT(*result->transparentIndex, result->colours.size());
  }
}

struct ReadCase {
  std::string name;
  Bytes file;
  PaletteKind format;
  std::string colours;  // as hexColours gives them
  std::optional<uint8_t> transparentIndex = std::nullopt;
};

void expectReads(const std::vector<ReadCase>& cases) {
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    const ReadResult result = readPaletteFile(c.file);
    ASSERT_TRUE(result.ok()) << "line " << result.error().line;
    EXPECT_EQ(result->kind, c.format);
    EXPECT_EQ(hexColours(result->colours), c.colours);
    EXPECT_EQ(result->transparentIndex, c.transparentIndex);
  }
}

struct FailCase {
  std::string name;
  Bytes file;
  PaletteFileErrorKind error;
  int line = 0;
  size_t count = 0;
};

void expectRefused(const std::vector<FailCase>& cases) {
  for (const FailCase& c : cases) {
    SCOPED_TRACE(c.name);
    const ReadResult result = readPaletteFile(c.file);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind, c.error);
    EXPECT_EQ(result.error().line, c.line);
    EXPECT_EQ(result.error().count, c.count);
  }
}

constexpr PaletteKind kGimp = PaletteKind::kGimp;
constexpr PaletteKind kJasc = PaletteKind::kJasc;
constexpr PaletteKind kHex = PaletteKind::kHex;
constexpr PaletteKind kAdobe = PaletteKind::kAdobe;

TEST(ReadGimpPaletteTest, ReadsColourLines) {
  expectReads({
      {"one colour", bytesOf("GIMP Palette\n0 0 0\n"), kGimp, "000000"},
      {"headers, comments, aligned values and names",
       bytesOf("GIMP Palette\nName: Test 2\nColumns: 4\n#\n# 1 2 3 in a comment\n"
               "255   0   0\tRed\n  0 128 255\tSky 2 (0 128 255)\n\n  1   2   3\n"),
       kGimp, "ff0000 0080ff 010203"},
      {"columns line after colours", bytesOf("GIMP Palette\n1 2 3\nColumns: 16\n4 5 6\n"), kGimp,
       "010203 040506"},
      {"byte-order mark and CRLF", bytesOf("\xEF\xBB\xBFGIMP Palette\r\nName: x\r\n10 20 30\r\n"),
       kGimp, "0a141e"},
      {"lone CR line ends", bytesOf("GIMP Palette\r1 2 3\r4 5 6\r"), kGimp, "010203 040506"},
      {"trailing blanks", bytesOf("GIMP Palette \t\n1 2 3   \n#FF0033 - Red \n4 5 6\tname \n"),
       kGimp, "010203 040506"},
      {"name after blanks and tabs", bytesOf("GIMP Palette\n252 252 252\t \t\tgrey99\n"), kGimp,
       "fcfcfc"},
      {"name right after one space", bytesOf("GIMP Palette\n1 2 3 x\n"), kGimp, "010203"},
      {"tabs between values", bytesOf("GIMP Palette\n1\t2\t\t3\n"), kGimp, "010203"},
      {"leading zeros", bytesOf("GIMP Palette\n007 010 0255\n"), kGimp, "070aff"},
      {"no final line end", bytesOf("GIMP Palette\n1 2 3"), kGimp, "010203"},
      {"duplicates kept in order", bytesOf("GIMP Palette\n1 1 1\n2 2 2\n1 1 1\n1 1 1\n"), kGimp,
       "010101 020202 010101 010101"},
  });
}

TEST(ReadGimpPaletteTest, RefusesBadLines) {
  expectRefused({
      {"missing header line is read as a hex list", bytesOf("Name: x\n1 2 3\n"),
       PaletteFileErrorKind::kNotAColour, 1},
      {"misspelt header", bytesOf("GIMP palette\n1 2 3\n"), PaletteFileErrorKind::kNotAColour, 1},
      {"header only", bytesOf("GIMP Palette\nName: x\nColumns: 4\n# none\n"),
       PaletteFileErrorKind::kEmpty},
      {"value of 256", bytesOf("GIMP Palette\n# c\n1 2 256\n"),
       PaletteFileErrorKind::kValueTooLarge, 3},
      {"value too large for any integer", bytesOf("GIMP Palette\n99999999999999999999999999 0 0\n"),
       PaletteFileErrorKind::kValueTooLarge, 2},
      {"value of 256 on a CRLF line", bytesOf("GIMP Palette\r\n\r\n256 0 0\tx\r\n"),
       PaletteFileErrorKind::kValueTooLarge, 3},
      {"two values", bytesOf("GIMP Palette\n1 2\n"), PaletteFileErrorKind::kNotAColour, 2},
      {"negative value", bytesOf("GIMP Palette\n-1 0 0\n"), PaletteFileErrorKind::kNotAColour, 2},
      {"commas", bytesOf("GIMP Palette\n1,2,3\n"), PaletteFileErrorKind::kNotAColour, 2},
      {"name glued to a value", bytesOf("GIMP Palette\n1 2 3red\n"),
       PaletteFileErrorKind::kNotAColour, 2},
      {"a name alone", bytesOf("GIMP Palette\n1 2 3\nRed\n"), PaletteFileErrorKind::kNotAColour, 3},
      {"a bad line wins over too large a value after it", bytesOf("GIMP Palette\nx\n300 0 0\n"),
       PaletteFileErrorKind::kNotAColour, 2},
  });
}

TEST(ReadJascPaletteTest, ReadsCountedColours) {
  expectReads({
      {"CRLF", bytesOf("JASC-PAL\r\n0100\r\n2\r\n255 0 0\r\n0 0 255\r\n"), kJasc, "ff0000 0000ff"},
      {"LF and no final line end", bytesOf("JASC-PAL\n0100\n1\n1 2 3"), kJasc, "010203"},
      {"byte-order mark", bytesOf("\xEF\xBB\xBFJASC-PAL\r\n0100\r\n1\r\n1 2 3\r\n"), kJasc,
       "010203"},
      {"blanks around values and count", bytesOf("JASC-PAL \n0100\n 2 \n 1  2\t3 \n4 5 6\n"), kJasc,
       "010203 040506"},
      {"lines after the counted ones ignored",
       bytesOf("JASC-PAL\r\n0100\r\n1\r\n1 2 3\r\n4 5 6\r\nnot a colour\r\n\r\n\r\n"), kJasc,
       "010203"},
      {"blank line among the colours skipped", bytesOf("JASC-PAL\n0100\n2\n1 2 3\n\n4 5 6\n"),
       kJasc, "010203 040506"},
  });
}

TEST(ReadJascPaletteTest, RefusesBadCountsAndLines) {
  expectRefused({
      {"fewer colour lines than the count", bytesOf("JASC-PAL\r\n0100\r\n3\r\n1 2 3\r\n4 5 6\r\n"),
       PaletteFileErrorKind::kShortCount, 2, 3},
      {"short, ending in blank lines", bytesOf("JASC-PAL\n0100\n2\n1 2 3\n\n\n"),
       PaletteFileErrorKind::kShortCount, 1, 2},
      {"no colour line", bytesOf("JASC-PAL\n0100\n16\n"), PaletteFileErrorKind::kShortCount, 0, 16},
      {"count of 0", bytesOf("JASC-PAL\n0100\n0\n"), PaletteFileErrorKind::kBadCount, 3},
      {"count not a number", bytesOf("JASC-PAL\n0100\nsixteen\n1 2 3\n"),
       PaletteFileErrorKind::kBadCount, 3},
      {"count followed by text", bytesOf("JASC-PAL\n0100\n1 colour\n1 2 3\n"),
       PaletteFileErrorKind::kBadCount, 3},
      {"negative count", bytesOf("JASC-PAL\n0100\n-1\n"), PaletteFileErrorKind::kBadCount, 3},
      {"no count line", bytesOf("JASC-PAL\r\n0100\r\n"), PaletteFileErrorKind::kBadCount, 3},
      {"count above 256", bytesOf("JASC-PAL\n0100\n257\n1 2 3\n"),
       PaletteFileErrorKind::kTooManyColours, 3, 257},
      {"other version", bytesOf("JASC-PAL\n0200\n1\n1 2 3\n"), PaletteFileErrorKind::kNotAPalette,
       2},
      {"no version line", bytesOf("JASC-PAL\n"), PaletteFileErrorKind::kNotAPalette, 2},
      {"value of 256", bytesOf("JASC-PAL\n0100\n2\n1 2 3\n0 256 0\n"),
       PaletteFileErrorKind::kValueTooLarge, 5},
      {"a fourth value", bytesOf("JASC-PAL\n0100\n1\n1 2 3 255\n"),
       PaletteFileErrorKind::kNotAColour, 4},
      {"a hex colour", bytesOf("JASC-PAL\n0100\n1\n#010203\n"), PaletteFileErrorKind::kNotAColour,
       4},
  });
}

TEST(ReadHexPaletteTest, ReadsOneColourALine) {
  expectReads({
      {"with and without '#', both cases", bytesOf("#ff0000\n00FF00\n#0000Ab\n"), kHex,
       "ff0000 00ff00 0000ab"},
      {"CRLF and blank lines", bytesOf("\r\n123456\r\n\r\nabcdef\r\n"), kHex, "123456 abcdef"},
      {"byte-order mark",
       bytesOf("\xEF\xBB\xBF"
               "010203\n"),
       kHex, "010203"},
      {"blanks around", bytesOf("  #010203 \t\n"), kHex, "010203"},
      {"no final line end", bytesOf("010203"), kHex, "010203"},
      {"duplicates kept in order", bytesOf("010203\n040506\n010203\n"), kHex,
       "010203 040506 010203"},
  });
}

TEST(ReadHexPaletteTest, RefusesLinesThatAreNotSixHexDigits) {
  expectRefused({
      {"non-hex digit", bytesOf("#ff0000\n#12345g\n"), PaletteFileErrorKind::kNotAColour, 2},
      {"eight digits", bytesOf("ff112233\n"), PaletteFileErrorKind::kNotAColour, 1},
      {"five digits", bytesOf("000000\n\n12345\n"), PaletteFileErrorKind::kNotAColour, 3},
      {"two hashes", bytesOf("##123456\n"), PaletteFileErrorKind::kNotAColour, 1},
      {"space inside", bytesOf("12 3456\n"), PaletteFileErrorKind::kNotAColour, 1},
      {"a second colour on the line", bytesOf("123456 654321\n"), PaletteFileErrorKind::kNotAColour,
       1},
      {"bad line after CRLF lines", bytesOf("123456\r\n123456\r\nzz\r\n"),
       PaletteFileErrorKind::kNotAColour, 3},
      {"bad line after lone CRs", bytesOf("123456\r123456\rzz\r"),
       PaletteFileErrorKind::kNotAColour, 3},
  });
}

TEST(ReadAdobePaletteTest, ReadsTables) {
  std::vector<Rgb8> three = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
  std::vector<Rgb8> full = distinctColours(256);
  expectReads({
      {"768 bytes: all 256 entries", adobeTable(full), kAdobe, hexColours(full)},
      {"772 bytes: the counted entries", adobeTable(three, 3), kAdobe, "010203 040506 070809"},
      {"transparent index", adobeTable(three, 3, 1), kAdobe, "010203 040506 070809", 1},
      {"transparent index equal to the count is none", adobeTable(three, 3, 3), kAdobe,
       "010203 040506 070809"},
      {"count of 256 and last entry transparent", adobeTable(full, 256, 255), kAdobe,
       hexColours(full), 255},
      // Read little-endian, 0x0010 would be 4096 and 0x0001 would be 256.
      {"big-endian fields", adobeTable(full, 0x0010, 0x0001), kAdobe,
       hexColours(std::vector<Rgb8>(full.begin(), full.begin() + 16)), 1},
      {"printable table bytes that are no hex list", Bytes(768, 'A'), kAdobe,
       hexColours(std::vector<Rgb8>(256, Rgb8{0x41, 0x41, 0x41}))},
  });
}

TEST(ReadAdobePaletteTest, RefusesBadCounts) {
  expectRefused({
      {"count of 0", adobeTable({}, 0), PaletteFileErrorKind::kBadAdobeCount, 0, 0},
      {"count of 257", adobeTable({}, 257), PaletteFileErrorKind::kBadAdobeCount, 0, 257},
      {"count of 0xFFFF", adobeTable({}, 0xFFFF), PaletteFileErrorKind::kBadAdobeCount, 0, 65535},
  });
}

TEST(RecognisePaletteTest, DecidesByContent) {
  expectRefused({
      {"empty file", {}, PaletteFileErrorKind::kEmpty},
      {"byte-order mark only", bytesOf("\xEF\xBB\xBF"), PaletteFileErrorKind::kEmpty},
      {"blank lines only", bytesOf("\r\n \n\t\n"), PaletteFileErrorKind::kEmpty},
      {"769-byte binary file", Bytes(769, 0), PaletteFileErrorKind::kNotAPalette},
      {"binary bytes in a short file", Bytes{0x01, 0x02, 0x03}, PaletteFileErrorKind::kNotAPalette},
      {"text that is not ASCII", bytesOf("caf\xC3\xA9\n"), PaletteFileErrorKind::kNotAPalette},
      {"header not on the first line", bytesOf("\nGIMP Palette\n1 2 3\n"),
       PaletteFileErrorKind::kNotAColour, 2},
  });
}

TEST(RecognisePaletteTest, HexListOfAdobeLengthStaysAHexList) {
  for (const size_t length : {768u, 772u}) {
    SCOPED_TRACE(length);
    // 96 lines of "#rrggbb\n" make 768 bytes; four blank lines more make 772.
    const std::vector<Rgb8> colours = distinctColours(96);
    std::string text = hexText(colours);
    text.append(length - text.size(), '\n');
    ASSERT_EQ(text.size(), length);
    const ReadResult result = readPaletteFile(bytesOf(text));
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result->kind, kHex);
    EXPECT_EQ(hexColours(result->colours), hexColours(colours));
  }
}

TEST(RecognisePaletteTest, BrokenHexListOfAdobeLengthIsAnAdobeTable) {
  std::string text = hexText(distinctColours(96));
  text[7 * 95 + 1] = 'g';
  const ReadResult result = readPaletteFile(bytesOf(text));
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result->kind, kAdobe);
  EXPECT_EQ(result->colours.size(), 256u);
}

TEST(ColourCountTest, TakesUpTo256ColoursInEveryFormat) {
  const std::vector<Rgb8> full = distinctColours(256);
  expectReads({
      {"GIMP", bytesOf(gimpText(full)), kGimp, hexColours(full)},
      {"JASC", bytesOf(jascText(full)), kJasc, hexColours(full)},
      {"hex", bytesOf(hexText(full)), kHex, hexColours(full)},
  });
}

TEST(ColourCountTest, RefusesMoreThan256WithTheCount) {
  const std::vector<Rgb8> tooMany = distinctColours(257);
  std::string badLast = gimpText(distinctColours(300)) + "bad\n";
  expectRefused({
      {"GIMP", bytesOf(gimpText(tooMany)), PaletteFileErrorKind::kTooManyColours, 0, 257},
      {"GIMP, far more", bytesOf(gimpText(distinctColours(5000))),
       PaletteFileErrorKind::kTooManyColours, 0, 5000},
      {"JASC", bytesOf(jascText(tooMany)), PaletteFileErrorKind::kTooManyColours, 3, 257},
      {"hex", bytesOf(hexText(tooMany)), PaletteFileErrorKind::kTooManyColours, 0, 257},
      {"a bad line wins over the count", bytesOf(badLast), PaletteFileErrorKind::kNotAColour, 304},
  });
}

// Palettes for the round trips.
struct RoundTripPalette {
  std::string name;
  std::vector<Rgb8> colours;
};

std::vector<RoundTripPalette> roundTripPalettes() {
  std::vector<Rgb8> ramp;
  for (int i = 0; i < 16; ++i) ramp.push_back(Rgb8{uint8_t(i * 17), uint8_t(255 - i * 17), 8});
  return {
      {"one colour", {{255, 255, 255}}},
      {"black", {{0, 0, 0}}},
      {"16 colours", ramp},
      {"256 colours", distinctColours(256)},
      {"duplicates in order", {{9, 9, 9}, {0, 0, 0}, {9, 9, 9}, {9, 9, 9}, {0, 255, 0}}},
  };
}

TEST(PaletteRoundTripTest, EveryWriterReadsBackTheSameColours) {
  for (const RoundTripPalette& p : roundTripPalettes()) {
    const struct {
      std::string name;
      Bytes file;
      PaletteKind format;
    } written[] = {
        {"GIMP", writeGimpPalette(p.colours, "Round trip"), kGimp},
        {"JASC", writeJascPalette(p.colours), kJasc},
        {"hex", writeHexPalette(p.colours), kHex},
        {"Adobe", writeAdobePalette(p.colours, std::nullopt), kAdobe},
    };
    for (const auto& w : written) {
      SCOPED_TRACE(p.name + ", " + w.name);
      const ReadResult result = readPaletteFile(w.file);
      ASSERT_TRUE(result.ok()) << "error " << static_cast<int>(result.error().kind) << " at line "
                               << result.error().line;
      EXPECT_EQ(result->kind, w.format);
      EXPECT_EQ(hexColours(result->colours), hexColours(p.colours));
      EXPECT_EQ(result->transparentIndex, std::nullopt);
    }
  }
}

TEST(PaletteRoundTripTest, AdobeKeepsTheTransparentIndex) {
  for (const RoundTripPalette& p : roundTripPalettes()) {
    const uint8_t last = static_cast<uint8_t>(p.colours.size() - 1);
    for (const uint8_t index : {uint8_t{0}, last}) {
      SCOPED_TRACE(p.name + ", index " + std::to_string(index));
      const ReadResult result = readPaletteFile(writeAdobePalette(p.colours, index));
      ASSERT_TRUE(result.ok());
      EXPECT_EQ(hexColours(result->colours), hexColours(p.colours));
      EXPECT_EQ(result->transparentIndex, index);
    }
  }
}

TEST(PaletteRoundTripTest, GimpNameWithLineBreaksStaysOneLine) {
  const std::vector<Rgb8> colours = {{1, 2, 3}};
  const Bytes file = writeGimpPalette(colours, "two\nlines\r\n4 5 6");
  EXPECT_EQ(file, bytesOf("GIMP Palette\nName: two lines  4 5 6\nColumns: 16\n#\n"
                          "  1   2   3\tIndex 0\n"));
  const ReadResult result = readPaletteFile(file);
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(hexColours(result->colours), "010203");
}

TEST(WritePaletteTest, WritesExactBytes) {
  const std::vector<Rgb8> colours = {{255, 0, 0}, {0, 128, 7}};
  EXPECT_EQ(writeGimpPalette(colours, "Two"),
            bytesOf("GIMP Palette\nName: Two\nColumns: 16\n#\n"
                    "255   0   0\tIndex 0\n  0 128   7\tIndex 1\n"));
  EXPECT_EQ(writeJascPalette(colours), bytesOf("JASC-PAL\r\n0100\r\n2\r\n255 0 0\r\n0 128 7\r\n"));
  EXPECT_EQ(writeHexPalette(colours), bytesOf("ff0000\n008007\n"));

  Bytes adobe(772, 0);
  const uint8_t entries[] = {255, 0, 0, 0, 128, 7};
  std::copy(std::begin(entries), std::end(entries), adobe.begin());
  adobe[768] = 0x00;
  adobe[769] = 0x02;
  adobe[770] = 0xFF;
  adobe[771] = 0xFF;
  EXPECT_EQ(writeAdobePalette(colours, std::nullopt), adobe);
  adobe[770] = 0x00;
  adobe[771] = 0x01;
  EXPECT_EQ(writeAdobePalette(colours, 1), adobe);
}

TEST(WritePaletteTest, AdobeWritesNoIndexOutsideThePalette) {
  const std::vector<Rgb8> colours = {{1, 2, 3}, {4, 5, 6}};
  const Bytes file = writeAdobePalette(colours, 2);
  ASSERT_EQ(file.size(), 772u);
  EXPECT_EQ(file[770], 0xFF);
  EXPECT_EQ(file[771], 0xFF);
}

TEST(WritePaletteTest, WritesOnlyTheFirst256Colours) {
  const std::vector<Rgb8> colours = distinctColours(300);
  const std::string first256 =
      hexColours(std::vector<Rgb8>(colours.begin(), colours.begin() + 256));
  const Bytes files[] = {writeGimpPalette(colours, "x"), writeJascPalette(colours),
                         writeHexPalette(colours), writeAdobePalette(colours, std::nullopt)};
  for (const Bytes& file : files) {
    const ReadResult result = readPaletteFile(file);
    ASSERT_TRUE(result.ok()) << "error " << static_cast<int>(result.error().kind);
    EXPECT_EQ(hexColours(result->colours), first256);
  }
  EXPECT_EQ(writeAdobePalette(colours, std::nullopt).size(), 768u);
}

// The count and transparent index are written where they say something, and read back the same.
TEST(WritePaletteTest, AdobeTableIsPlainWhenItLosesNothing) {
  struct Case {
    const char* name;
    size_t colours;
    std::optional<uint8_t> transparentIndex;
    size_t length;
  };
  const Case cases[] = {
      {"256 colours, none transparent", 256, std::nullopt, 768},
      {"256 colours, one transparent", 256, 0, 772},
      {"16 colours", 16, std::nullopt, 772},
      {"16 colours, one transparent", 16, 3, 772},
  };
  for (const Case& c : cases) {
    const std::vector<Rgb8> colours = distinctColours(c.colours);
    const Bytes file = writeAdobePalette(colours, c.transparentIndex);
    EXPECT_EQ(file.size(), c.length) << c.name;
    const ReadResult read = readPaletteFile(file);
    ASSERT_TRUE(read.ok()) << c.name;
    EXPECT_EQ(hexColours(read->colours), hexColours(colours)) << c.name;
    EXPECT_EQ(read->transparentIndex, c.transparentIndex) << c.name;
  }
}

// Every prefix of a file, and every byte of it changed to a few telling values, still gives a
// consistent answer and never reads outside the buffer (the sanitizers watch that).
TEST(RobustnessTest, TruncatedAndCorruptedFilesGiveConsistentResults) {
  const std::vector<Rgb8> colours = distinctColours(16);
  const Bytes files[] = {
      writeGimpPalette(colours, "x"),
      bytesOf("\xEF\xBB\xBFGIMP Palette\r\nName: x\r\n  1   2   3\tred 1\r\n"),
      writeJascPalette(colours),
      writeHexPalette(colours),
      writeAdobePalette(colours, 3),
  };
  for (const Bytes& file : files) {
    for (size_t length = 0; length <= file.size(); ++length) {
      SCOPED_TRACE("prefix of " + std::to_string(length) + " bytes");
      expectConsistent(readPaletteFile(std::span<const uint8_t>(file).first(length)));
    }
    for (size_t at = 0; at < file.size(); ++at) {
      for (const int value : {0x00, 0x0A, 0x0D, int{'9'}, 0xFF}) {
        SCOPED_TRACE("byte " + std::to_string(at) + " set to " + std::to_string(value));
        Bytes changed = file;
        changed[at] = static_cast<uint8_t>(value);
        expectConsistent(readPaletteFile(changed));
      }
    }
  }
}

TEST(PaletteKindForNameTest, FollowsTheExtension) {
  const struct {
    std::string name;
    std::string fileName;
    std::optional<PaletteKind> format;
  } cases[] = {
      {"gpl", "colours.gpl", kGimp},
      {"upper case", "COLOURS.GPL", kGimp},
      {"mixed case pal", "dir/x.Pal", kJasc},
      {"hex", "x.hex", kHex},
      {"act", "a/b/x.act", kAdobe},
      {"last extension counts", "x.tar.hex", kHex},
      {"a swatch picture", "x.png", PaletteKind::kPng},
      {"other extension after a palette one", "x.gpl.bak", std::nullopt},
      {"no extension", "gpl", std::nullopt},
      {"extension only", ".act", std::nullopt},
      {"extension only, in a folder", "dir/.gpl", std::nullopt},
      {"dot in the folder, not the file", "dir.hex/file", std::nullopt},
      {"empty extension", "x.", std::nullopt},
      {"longer extension", "x.hexa", std::nullopt},
      {"empty name", "", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(paletteKindForName(c.fileName), c.format);
  }
}

// The palettes GIMP ships, with the colour lines the folder's INDEX.md counts and, for those
// that fit, a hash of their components in file order (h = h * 31 + component, modulo 2^32,
// computed from the files with awk).
struct CorpusPalette {
  std::string file;
  size_t colourLines;
  uint32_t hash;  // 0 for the files with too many colours
};

const CorpusPalette kGimpCorpus[] = {
    {"Bears.gpl", 256, 195097152u},
    {"Bgold.gpl", 256, 3691741048u},
    {"Blues.gpl", 256, 1656464260u},
    {"Borders.gpl", 256, 3744805836u},
    {"Browns_And_Yellows.gpl", 22, 2146719214u},
    {"Caramel.gpl", 256, 749907700u},
    {"Cascade.gpl", 256, 3324801212u},
    {"China.gpl", 256, 2807079008u},
    {"Coldfire.gpl", 256, 1817400088u},
    {"Cool_Colors.gpl", 8, 2867384019u},
    {"Cranes.gpl", 256, 729130168u},
    {"Dark_pastels.gpl", 256, 1977657764u},
    {"Default.gpl", 23, 3238474625u},
    {"Ega.gpl", 240, 4034922012u},
    {"Firecode.gpl", 256, 3194135344u},
    {"Gold.gpl", 256, 372765724u},
    {"GrayViolet.gpl", 256, 1153428304u},
    {"Grayblue.gpl", 256, 3126016260u},
    {"Grays.gpl", 32, 448816703u},
    {"Greens.gpl", 256, 2060346500u},
    {"Hilite.gpl", 256, 3768741736u},
    {"Khaki.gpl", 256, 507387024u},
    {"Lights.gpl", 25, 469083425u},
    {"Muted.gpl", 78, 3073607037u},
    {"Named_Colors.gpl", 448, 0},
    {"News3.gpl", 256, 420782720u},
    {"Op2.gpl", 256, 2420653932u},
    {"Paintjet.gpl", 16, 3256385416u},
    {"Pastels.gpl", 18, 1694755178u},
    {"Plasma.gpl", 256, 1452894848u},
    {"Reds.gpl", 256, 3250051972u},
    {"Reds_And_Purples.gpl", 30, 3616584223u},
    {"Royal.gpl", 256, 645924092u},
    {"Tango.gpl", 27, 3780731418u},
    {"Topographic.gpl", 256, 1130203856u},
    {"Visibone.gpl", 336, 0},
    {"Visibone_2.gpl", 256, 2337176403u},
    {"Volcano.gpl", 256, 99153544u},
    {"Warm_Colors.gpl", 7, 1459066465u},
    {"Web.gpl", 216, 3003660156u},
};

const testing::fs::path kGimpCorpusDir =
    testing::fs::path(QUILLPIX_CORPUS_DIR) / "palettes" / "gimp";

uint32_t componentHash(const std::vector<Rgb8>& colours) {
  uint32_t hash = 0;
  for (const Rgb8& c : colours) {
    for (const uint8_t component : {c.red, c.green, c.blue}) hash = hash * 31 + component;
  }
  return hash;
}

TEST(GimpCorpusTest, ListsEveryFileInTheFolder) {
  if (!testing::fs::is_directory(kGimpCorpusDir)) {
    QUILLPIX_SKIP_OUTSIDE_CI("no palettes at " << kGimpCorpusDir);
  }
  std::set<std::string> listed, found;
  for (const CorpusPalette& p : kGimpCorpus) listed.insert(p.file);
  for (const auto& entry : testing::fs::directory_iterator(kGimpCorpusDir)) {
    if (entry.path().extension() == ".gpl") found.insert(entry.path().filename().string());
  }
  EXPECT_EQ(found, listed);
}

void PrintTo(const CorpusPalette& p, std::ostream* os) {
  *os << p.file;
}

class GimpCorpusFileTest : public ::testing::TestWithParam<CorpusPalette> {};

TEST_P(GimpCorpusFileTest, ReadsAsCounted) {
  const CorpusPalette& p = GetParam();
  if (!testing::fs::is_directory(kGimpCorpusDir)) {
    QUILLPIX_SKIP_OUTSIDE_CI("no palettes at " << kGimpCorpusDir);
  }
  const Bytes file = testing::readBytes(kGimpCorpusDir / p.file);
  ASSERT_FALSE(file.empty()) << "cannot read " << p.file;
  const ReadResult result = readPaletteFile(file);
  if (p.colourLines > 256) {
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind, PaletteFileErrorKind::kTooManyColours);
    EXPECT_EQ(result.error().count, p.colourLines);
    return;
  }
  ASSERT_TRUE(result.ok()) << "error " << static_cast<int>(result.error().kind) << " at line "
                           << result.error().line;
  EXPECT_EQ(result->kind, kGimp);
  EXPECT_EQ(result->colours.size(), p.colourLines);
  EXPECT_EQ(componentHash(result->colours), p.hash);
}

// A picture mapped onto the palette gets exactly its levels, every entry in file order.
TEST_P(GimpCorpusFileTest, PictureMappedOntoItKeepsEveryEntry) {
  const CorpusPalette& p = GetParam();
  if (!testing::fs::is_directory(kGimpCorpusDir)) {
    QUILLPIX_SKIP_OUTSIDE_CI("no palettes at " << kGimpCorpusDir);
  }
  const std::string palette = (kGimpCorpusDir / p.file).string();
  testing::TempDir dir;
  testing::BmpBuilder bmp;  // eight colours, 4 x 2 pixels
  bmp.bitCount = 24, bmp.width = 4, bmp.height = 2;
  for (int row = 0; row < 2; ++row) {
    bmp.storedRows.emplace_back();
    for (int i = 0; i < 4; ++i) {
      const uint8_t v = static_cast<uint8_t>((row * 4 + i) * 30);
      bmp.storedRows.back().insert(bmp.storedRows.back().end(), {v, 90, uint8_t(255 - v)});
    }
  }
  const Bytes picture = bmp.build();
  testing::writeBytes(dir / "pic.bmp", picture);
  const testing::ProgramResult result =
      testing::runProgram({"pic.bmp", "--palette=" + palette}, testing::inDirectory(dir.path()));
  if (p.colourLines > 256) {
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.out.ends_with("Error: Palette file " + palette + " has " +
                                     std::to_string(p.colourLines) +
                                     " colors; a palette holds at most 256.\n"))
        << result.out;
    EXPECT_FALSE(testing::fs::exists(dir / "pic.vkm"));
    return;
  }
  ASSERT_EQ(result.status, 0) << result.out;
  const ReadResult read = readPaletteFile(testing::readBytes(kGimpCorpusDir / p.file));
  ASSERT_TRUE(read.ok());
  const Bytes vkm = testing::readBytes(dir / "pic.vkm");
  ASSERT_EQ(vkm.size(), 16 + 2 * p.colourLines + 2 * (p.colourLines <= 16 ? 2 : 4));
  for (size_t i = 0; i < p.colourLines; ++i) {
    const ColourLevels levels = levelsOf(read->colours[i]);
    const uint16_t word = static_cast<uint16_t>(vkm[16 + 2 * i] | vkm[17 + 2 * i] << 8);
    EXPECT_EQ(word, packColourWord(levels.red, levels.green, levels.blue, true)) << "entry " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Gimp, GimpCorpusFileTest, ::testing::ValuesIn(kGimpCorpus),
                         [](const ::testing::TestParamInfo<CorpusPalette>& info) {
                           std::string name = info.param.file.substr(0, info.param.file.find('.'));
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

}  // namespace
}  // namespace quillpix
