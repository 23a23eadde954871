// --palette and --save-palette: palettes read from every kind of file, palettes written, the
// mapping rules (order, duplicates, own indices, transparency, colours built beside fixed ones),
// errors, and the round trip through every format.
#include "convert/given_palette.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "palettes/palette_file.h"
#include "png/png_codec.h"
#include "tests/bmp_builder.h"
#include "tests/png_builder.h"
#include "tests/test_support.h"
#include "vkm/colour_word.h"
#include "vkm/vkm_file.h"
#include "vkm/vkm_reader.h"

namespace quillpix {
namespace {

using Bytes = std::vector<uint8_t>;
using testing::BmpBuilder;
using testing::palettePng;
using testing::Pixel;
using testing::rgbaPng;

Bytes bytesOf(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

std::string gimpText(const std::vector<Rgb8>& colours) {
  std::string text = "GIMP Palette\nName: test\n#\n";
  for (const Rgb8& c : colours) {
    text +=
        std::to_string(c.red) + " " + std::to_string(c.green) + " " + std::to_string(c.blue) + "\n";
  }
  return text;
}

// The colour word an entry becomes, as the palette step packs it.
uint16_t wordOf(const Rgb8& colour, bool fullColour = true) {
  const ColourLevels levels = levelsOf(colour);
  return packColourWord(levels.red, levels.green, levels.blue, fullColour);
}

std::vector<uint16_t> wordsOf(const std::vector<Rgb8>& colours) {
  std::vector<uint16_t> words;
  for (const Rgb8& colour : colours) words.push_back(wordOf(colour));
  return words;
}

Bytes vkmWithColours(const std::vector<Rgb8>& colours) {
  const VkmHeader header = makeVkmHeader(3, 8, 1, 1, static_cast<int>(colours.size()));
  Bytes file(header.begin(), header.end());
  for (const uint16_t word : wordsOf(colours)) {
    file.push_back(static_cast<uint8_t>(word & 0xFF));
    file.push_back(static_cast<uint8_t>(word >> 8));
  }
  file.insert(file.end(), {0, 0});  // one pixel and its pad byte
  return file;
}

const Rgb8 kBlack{0, 0, 0}, kWhite{255, 255, 255}, kRed{255, 0, 0}, kGreen{0, 255, 0},
    kBlue{0, 0, 255}, kYellow{255, 255, 0};

TEST(ReadGivenPaletteTest, RecognisesEveryKindOfFile) {
  BmpBuilder paletteBmp;
  paletteBmp.bitCount = 4, paletteBmp.width = 3, paletteBmp.height = 2;
  paletteBmp.colours = testing::greyRamp(16);
  BmpBuilder trueColourBmp;
  trueColourBmp.bitCount = 24, trueColourBmp.width = 2, trueColourBmp.height = 2;
  // Stored bottom row first, blue, green, red.
  trueColourBmp.storedRows = {{0, 0, 255, 255, 0, 0}, {0, 255, 0, 0, 0, 255}};
  Bytes adobe(772, 0);
  adobe[3] = 10, adobe[4] = 20, adobe[5] = 30;
  adobe[769] = 2, adobe[771] = 1;  // two colours, the second transparent
  Bytes adobeLikeBmp(768, 7);
  adobeLikeBmp[0] = 'B', adobeLikeBmp[1] = 'M';

  struct Case {
    const char* name;
    Bytes file;
    PaletteKind source;
    std::vector<Rgb8> colours;
    std::optional<uint8_t> transparentIndex;
  };
  const Case cases[] = {
      {"GIMP palette",
       bytesOf("GIMP Palette\n1 2 3\n4 5 6 name\n"),
       PaletteKind::kGimp,
       {{1, 2, 3}, {4, 5, 6}},
       std::nullopt},
      {"JASC palette",
       bytesOf("JASC-PAL\n0100\n1\n7 8 9\n"),
       PaletteKind::kJasc,
       {{7, 8, 9}},
       std::nullopt},
      {"hex list", bytesOf("#ff0000\n0000ff\n"), PaletteKind::kHex, {kRed, kBlue}, std::nullopt},
      {"Adobe table with count and transparent index",
       adobe,
       PaletteKind::kAdobe,
       {{0, 0, 0}, {10, 20, 30}},
       1},
      {"Adobe table that begins like a BMP", adobeLikeBmp, PaletteKind::kAdobe,
       [] {
         std::vector<Rgb8> colours(256, Rgb8{7, 7, 7});
         colours[0] = {'B', 'M', 7};
         return colours;
       }(),
       std::nullopt},
      // All entries, used or not; the first fully transparent one, not the half transparent.
      {"palette PNG",
       palettePng(2, 1, {kRed, kGreen, kBlue, kBlack}, {255, 100, 0, 0},
                  [](uint32_t, uint32_t) { return uint8_t{0}; }),
       PaletteKind::kPng,
       {kRed, kGreen, kBlue, kBlack},
       2},
      // Reading order, each colour once, transparent pixels left out.
      {"swatch strip PNG",
       rgbaPng(4, 2,
               [](uint32_t x, uint32_t y) {
                 const Pixel row0[] = {{9, 9, 9}, {1, 1, 1}, {9, 9, 9}, {5, 5, 5, 0}};
                 const Pixel row1[] = {{1, 1, 1}, {3, 3, 3}, {9, 9, 9}, {3, 3, 3}};
                 return y == 0 ? row0[x] : row1[x];
               }),
       PaletteKind::kPng,
       {{9, 9, 9}, {1, 1, 1}, {3, 3, 3}},
       std::nullopt},
      {"palette BMP", paletteBmp.build(), PaletteKind::kBmp,
       [] {
         std::vector<Rgb8> colours;
         for (const testing::Rgb& c : testing::greyRamp(16)) {
           colours.push_back({c.red, c.green, c.blue});
         }
         return colours;
       }(),
       std::nullopt},
      {"true-colour BMP, top row first",
       trueColourBmp.build(),
       PaletteKind::kBmp,
       {kGreen, kRed, kBlue},
       std::nullopt},
      {"VKM file",
       vkmWithColours({kBlack, {128, 64, 32}}),
       PaletteKind::kVkm,
       {kBlack, expandLevels(levelsOf({128, 64, 32}))},
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result<GivenPalette, GivenPaletteError> result = readGivenPalette(c.file);
    ASSERT_TRUE(result.ok()) << "error " << static_cast<int>(result.error().kind);
    EXPECT_EQ(result->kind, c.source);
    EXPECT_EQ(result->colours, c.colours);
    EXPECT_EQ(result->transparentIndex, c.transparentIndex);
  }
}

TEST(ReadGivenPaletteTest, RefusesWhatHoldsNoPalette) {
  Bytes brokenPng = palettePng(2, 2, {kRed}, {}, [](uint32_t, uint32_t) { return uint8_t{0}; });
  brokenPng.resize(20);  // inside its header: a palette PNG is read no further than that
  BmpBuilder noColumns;  // a 24-bit picture of no columns and many rows: no colour at all
  noColumns.bitCount = 24, noColumns.width = 0, noColumns.height = 1 << 24;
  noColumns.pixelData = Bytes{};
  Bytes brokenVkm = vkmWithColours({kRed});
  brokenVkm[4] = 9;  // version
  struct Case {
    const char* name;
    Bytes file;
    GivenPaletteErrorKind error;
    std::optional<PaletteFileErrorKind> fileError = std::nullopt;
  };
  const Case cases[] = {
      {"257 colours in a picture",
       rgbaPng(257, 1,
               [](uint32_t x, uint32_t) {
                 return Pixel{uint8_t(x), uint8_t(x >> 8), 0};
               }),
       GivenPaletteErrorKind::kTooManyColours},
      {"only transparent pixels",
       rgbaPng(2, 2,
               [](uint32_t, uint32_t) {
                 return Pixel{1, 2, 3, 0};
               }),
       GivenPaletteErrorKind::kNoColours},
      {"cut-short PNG", brokenPng, GivenPaletteErrorKind::kBrokenPng},
      {"true-colour BMP of no columns", noColumns.build(), GivenPaletteErrorKind::kNoColours},
      {"VKM of another version", brokenVkm, GivenPaletteErrorKind::kBrokenVkm},
      {"BMP signature and nothing more", bytesOf("BM\x01\x02"), GivenPaletteErrorKind::kBrokenBmp},
      {"text that is no palette", bytesOf("hello\n"), GivenPaletteErrorKind::kPaletteFile,
       PaletteFileErrorKind::kNotAColour},
      {"empty GIMP palette", bytesOf("GIMP Palette\n"), GivenPaletteErrorKind::kPaletteFile,
       PaletteFileErrorKind::kEmpty},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result<GivenPalette, GivenPaletteError> result = readGivenPalette(c.file);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind, c.error);
    if (c.fileError) {
      EXPECT_EQ(result.error().file.kind, *c.fileError);
    }
  }
  EXPECT_FALSE(pngErrorText(readGivenPalette(brokenPng).error().png).empty());
}

TEST(SavedPaletteTest, EveryFormatReadsBackItsColours) {
  std::vector<Rgb8> colours;
  for (int i = 0; i < 20; ++i) {
    colours.push_back(expandLevels({uint8_t(i), uint8_t(24 - i), uint8_t(i % 5 * 6)}));
  }
  colours.push_back(colours[3]);  // a duplicate stays
  struct Case {
    PaletteKind output;
    PaletteKind source;
    bool keepsTransparentIndex;
  };
  const Case cases[] = {
      {PaletteKind::kGimp, PaletteKind::kGimp, false},
      {PaletteKind::kJasc, PaletteKind::kJasc, false},
      {PaletteKind::kHex, PaletteKind::kHex, false},
      {PaletteKind::kAdobe, PaletteKind::kAdobe, true},
      {PaletteKind::kPng, PaletteKind::kPng, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(paletteKindName(c.source));
    for (const std::optional<uint8_t> transparent :
         {std::optional<uint8_t>(), std::optional<uint8_t>(4)}) {
      const std::optional<Bytes> file = encodePaletteFile(c.output, colours, transparent, "x");
      ASSERT_TRUE(file);
      const Result<GivenPalette, GivenPaletteError> read = readGivenPalette(*file);
      ASSERT_TRUE(read.ok());
      EXPECT_EQ(read->kind, c.source);
      EXPECT_EQ(read->colours, colours);
      EXPECT_EQ(read->transparentIndex, c.keepsTransparentIndex ? transparent : std::nullopt);
    }
  }
}

TEST(SavedPaletteTest, SwatchPictureHasOneSquarePerEntry) {
  std::vector<Rgb8> colours;
  for (int i = 0; i < 20; ++i) colours.push_back({uint8_t(i * 12), 0, 0});
  const std::optional<Bytes> file = encodePaletteFile(PaletteKind::kPng, colours, 1, "x");
  ASSERT_TRUE(file);
  PngReader reader(*file);
  ASSERT_TRUE(reader.readFormat());
  const PngFormat& format = reader.format();
  EXPECT_EQ(format.colourType, PngColourType::kPalette);
  EXPECT_EQ(format.width, 256u);  // 16 squares of 16 pixels
  EXPECT_EQ(format.height, 32u);  // two rows of squares
  EXPECT_EQ(format.palette, colours);
  EXPECT_EQ(format.paletteAlpha, (Bytes{255, 0}));
  std::vector<Bytes> rows(format.height, Bytes(format.rowBytes()));
  std::vector<uint8_t*> pointers;
  for (Bytes& row : rows) pointers.push_back(row.data());
  ASSERT_TRUE(reader.readRows(pointers));
  for (uint32_t y = 0; y < format.height; ++y) {
    for (uint32_t x = 0; x < format.width; ++x) {
      const uint32_t entry = y / 16 * 16 + x / 16;
      ASSERT_EQ(rows[y][x], entry < 20 ? entry : 0) << x << "," << y;
    }
  }
  // A palette of fewer than 16 is one row of squares, no wider than it.
  const std::optional<Bytes> small =
      encodePaletteFile(PaletteKind::kPng, std::vector<Rgb8>{kRed, kBlue}, std::nullopt, "x");
  PngReader smallReader(*small);
  ASSERT_TRUE(smallReader.readFormat());
  EXPECT_EQ(smallReader.format().width, 32u);
  EXPECT_EQ(smallReader.format().height, 16u);
  EXPECT_TRUE(smallReader.format().paletteAlpha.empty());
}

TEST(SavedPaletteTest, ExtensionNamesTheFormat) {
  const std::pair<const char*, std::optional<PaletteKind>> cases[] = {
      {"a.gpl", PaletteKind::kGimp},  {"a.PAL", PaletteKind::kJasc}, {"d/a.hex", PaletteKind::kHex},
      {"a.act", PaletteKind::kAdobe}, {"a.Png", PaletteKind::kPng},  {"a.png.txt", std::nullopt},
      {".png", std::nullopt},         {"dir.png/a", std::nullopt},   {"d/.png", std::nullopt},
      {"a.bmp", std::nullopt},        {"a", std::nullopt},
  };
  for (const auto& [name, output] : cases) EXPECT_EQ(paletteKindForName(name), output) << name;
}

// Runs of the program in a folder of their own.
class GivenPaletteRunTest : public ::testing::Test {
 protected:
  testing::ProgramResult run(std::vector<std::string> arguments) {
    return testing::runProgram(arguments, testing::inDirectory(dir_.path()));
  }
  testing::ProgramResult convert(const Bytes& picture, std::vector<std::string> switches,
                                 const std::string& name = "pic.png") {
    testing::writeBytes(dir_ / name, picture);
    switches.insert(switches.begin(), name);
    return run(switches);
  }
  void write(const std::string& name, const Bytes& bytes) {
    testing::writeBytes(dir_ / name, bytes);
  }
  void write(const std::string& name, std::string_view text) { write(name, bytesOf(text)); }
  Bytes read(const std::string& name) { return testing::readBytes(dir_ / name); }
  VkmImage output(const std::string& name = "pic.vkm") {
    vkm_ = read(name);
    const Result<VkmImage, VkmError> decoded = decodeVkmFile(vkm_);
    EXPECT_TRUE(decoded.ok()) << vkmErrorText(decoded.error());
    return decoded ? *decoded : VkmImage{};
  }
  testing::TempDir dir_;
  Bytes vkm_;
};

const std::string kSettings = "Debug: Disabled\nFull colors: Enabled\n";

TEST_F(GivenPaletteRunTest, BadSwitchValuesAreRefusedBeforeTheInputIsRead) {
  write("pic.vkm", "old");
  const Bytes picture = rgbaPng(1, 1, [](uint32_t, uint32_t) { return Pixel{1, 2, 3}; });
  write("pic.png", picture);
  const std::string kSaveError =
      "Error: --save-palette takes a file name ending in .gpl, .pal, .hex, .act or .png, as in "
      "--save-palette=game.gpl.\n";
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"missing.png", "--palette="},
       "Error: --palette takes a palette file, as in --palette=game.gpl.\n"},
      {{"missing.png", "--palette"},
       "Error: --palette takes a palette file, as in --palette=game.gpl.\n"},
      {{"missing.png", "--save-palette=p.txt"}, kSaveError},
      {{"missing.png", "--save-palette=.gpl"}, kSaveError},
      {{"missing.png", "--save-palette"}, kSaveError},
      {{"pic.png", "--save-palette=./pic.png"},
       "Error: --save-palette=./pic.png would replace the input file.\n"},
  };
  for (const auto& [arguments, error] : cases) {
    const testing::ProgramResult result = run(arguments);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, testing::kBanner + error) << arguments.back();
  }
  EXPECT_EQ(read("pic.vkm"), bytesOf("old"));
  EXPECT_EQ(read("pic.png"), picture);
}

TEST_F(GivenPaletteRunTest, PaletteFileErrorsNameTheFileAndTheProblem) {
  const Bytes picture = rgbaPng(2, 2, [](uint32_t x, uint32_t) { return Pixel{uint8_t(x), 0, 0}; });
  std::string many;
  for (int i = 0; i < 257; ++i) many += "0000" + std::string(i % 2 ? "ff" : "00") + "\n";
  const Bytes manyColours = rgbaPng(300, 1, [](uint32_t x, uint32_t) {
    return Pixel{uint8_t(x), uint8_t(x >> 8), 0};
  });
  struct Case {
    const char* name;
    std::optional<Bytes> file;  // nothing: the file is missing
    std::string error;
  };
  const Case cases[] = {
      {"p.gpl", std::nullopt, "Error: Can't read palette file: p.gpl\n"},
      {"p.gpl", Bytes{}, "Error: Palette file p.gpl holds no colors.\n"},
      {"p.gpl", bytesOf("GIMP Palette\nName: x\n"), "Error: Palette file p.gpl holds no colors.\n"},
      {"p.gpl", bytesOf("GIMP Palette\n1 2 300\n"),
       "Error: Palette file p.gpl, line 2: a color value above 255.\n"},
      {"p.hex", bytesOf("ff0000\nff00zz\n"), "Error: Palette file p.hex, line 2: not a color.\n"},
      {"p.pal", bytesOf("JASC-PAL\n0100\n3\n1 2 3\n"),
       "Error: Palette file p.pal counts 3 colors but holds 1.\n"},
      {"p.pal", bytesOf("JASC-PAL\n0100\nmany\n"),
       "Error: Palette file p.pal, line 3: not a color count.\n"},
      {"p.pal", bytesOf("JASC-PAL\n0200\n1\n1 2 3\n"),
       "Error: Palette file p.pal, line 2: not a JASC palette of version 0100.\n"},
      {"p.hex", bytesOf(many),
       "Error: Palette file p.hex has 257 colors; a palette holds at most "
       "256.\n"},
      {"p.act", Bytes(769, 0),
       "Error: Palette file p.act is not a palette (GIMP, JASC, hex list or Adobe color table) "
       "nor a PNG, BMP or VKM file.\n"},
      {"p.act",
       [] {
         Bytes table(772, 0);
         table[768] = 0x01, table[769] = 0x2C;  // 300 colours
         return table;
       }(),
       "Error: Palette file p.act counts 300 colors; an Adobe color table holds 1 to 256.\n"},
      {"p.png", manyColours,
       "Error: Palette file p.png has more than 256 colors; a palette holds at most 256.\n"},
      {"p.png", bytesOf("\x89PNG\r\n\x1a\n"), ""},  // libpng's reason follows the file name
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    std::filesystem::remove(dir_ / c.name);
    if (c.file) write(c.name, *c.file);
    const testing::ProgramResult result = convert(picture, {"--palette=" + std::string(c.name)});
    EXPECT_EQ(result.status, 1);
    if (c.error.empty()) {
      EXPECT_TRUE(result.out.starts_with(testing::kBanner + kSettings + "Error: Palette file " +
                                         c.name + ": broken PNG file: "))
          << result.out;
    } else {
      EXPECT_EQ(result.out, testing::kBanner + kSettings + c.error);
    }
    EXPECT_FALSE(std::filesystem::exists(dir_ / "pic.vkm"));
  }
}

TEST_F(GivenPaletteRunTest, EveryEntryIsKeptInItsPlace) {
  // Red twice, and green that no pixel takes: the output has all five, in order.
  const std::vector<Rgb8> palette = {kRed, kBlack, kRed, kWhite, kGreen};
  write("p.gpl", gimpText(palette));
  const Rgb8 shown[] = {kRed, kBlack, kWhite};
  const Bytes picture = rgbaPng(6, 3, [&](uint32_t x, uint32_t y) {
    const Rgb8 c = shown[(x + y) % 3];
    return Pixel{c.red, c.green, c.blue};
  });
  const testing::ProgramResult result = convert(picture, {"--palette=p.gpl"});
  ASSERT_EQ(result.status, 0) << result.out;
  EXPECT_NE(result.out.find("BMP palette:\n---------------------------------\n"
                            "Given palette: p.gpl (GIMP palette, 5 colors)\n"
                            "Reduced colors: 3 in the picture, 5 in the palette, mean error 0.00, "
                            "dither none (exact colors)\n"
                            "BMP use calculated colors: 5\n"),
            std::string::npos)
      << result.out;
  const VkmImage image = output();
  EXPECT_EQ(image.colours, wordsOf(palette));
  EXPECT_EQ(image.pixelFormat, 1);
  const uint8_t expected[] = {0, 1, 3};  // the first red
  for (uint32_t y = 0; y < 3; ++y) {
    for (uint32_t x = 0; x < 6; ++x) EXPECT_EQ(image.pixelIndex(x, y), expected[(x + y) % 3]);
  }

  // Seventeen entries take a byte a pixel.
  std::vector<Rgb8> seventeen = palette;
  while (seventeen.size() < 17) seventeen.push_back(kBlue);
  write("p.gpl", gimpText(seventeen));
  ASSERT_EQ(convert(picture, {"--palette=p.gpl"}).status, 0);
  EXPECT_EQ(output().pixelFormat, 2);
  EXPECT_EQ(output().colours, wordsOf(seventeen));
}

TEST_F(GivenPaletteRunTest, PalettePicturesKeepTheirOwnIndexAmongTwins) {
  // Entries 0 and 2 are both black; the picture uses both, and entry 1 is white.
  const std::vector<Rgb8> table = {kBlack, kWhite, kBlack, {128, 128, 128}};
  auto index = [](uint32_t x, uint32_t y) { return static_cast<uint8_t>((x + 2 * y) % 4); };
  write("p.gpl", gimpText(table));
  BmpBuilder bmp;
  bmp.width = 4, bmp.height = -2;  // stored top row first
  for (const Rgb8& c : table) bmp.colours.push_back({c.red, c.green, c.blue});
  for (uint32_t y = 0; y < 2; ++y) {
    std::vector<uint8_t> row;
    for (uint32_t x = 0; x < 4; ++x) row.push_back(index(x, y));
    bmp.storedRows.push_back(row);
  }
  const std::pair<std::string, Bytes> inputs[] = {
      {"pic.bmp", bmp.build()},
      {"pic.png", palettePng(4, 2, table, {}, index)},
  };
  for (const auto& [name, file] : inputs) {
    SCOPED_TRACE(name);
    ASSERT_EQ(convert(file, {"--palette=p.gpl"}, name).status, 0);
    const VkmImage image = output();
    for (uint32_t y = 0; y < 2; ++y) {
      for (uint32_t x = 0; x < 4; ++x) EXPECT_EQ(image.pixelIndex(x, y), index(x, y));
    }
  }
  // Where the picture's own index holds another colour, the first entry of its colour.
  const Bytes swapped = palettePng(4, 2, {kWhite, kBlack, {128, 128, 128}, kBlack}, {}, index);
  ASSERT_EQ(convert(swapped, {"--palette=p.gpl"}).status, 0);
  const VkmImage image = output();
  const uint8_t expected[] = {1, 0, 3, 0};  // white, black, grey, black
  for (uint32_t y = 0; y < 2; ++y) {
    for (uint32_t x = 0; x < 4; ++x) {
      EXPECT_EQ(image.pixelIndex(x, y), expected[index(x, y)]) << x << "," << y;
    }
  }
  // A true-colour picture's black takes the first black.
  const Bytes rgba = rgbaPng(2, 1, [](uint32_t, uint32_t) { return Pixel{0, 0, 0}; });
  ASSERT_EQ(convert(rgba, {"--palette=p.gpl"}).status, 0);
  EXPECT_EQ(output().pixelIndex(1, 0), 0);
}

TEST_F(GivenPaletteRunTest, ColoursThePaletteLacksAreDithered) {
  write("bw.hex", "000000\nffffff\n");
  // A horizontal ramp from black to white.
  const Bytes ramp = rgbaPng(64, 16, [](uint32_t x, uint32_t) {
    const uint8_t v = static_cast<uint8_t>(x * 255 / 63);
    return Pixel{v, v, v};
  });
  for (const char* dither : {"--dither=none", "--dither=ordered", "--dither=diffusion"}) {
    SCOPED_TRACE(dither);
    const testing::ProgramResult result = convert(ramp, {"--palette=bw.hex", dither});
    ASSERT_EQ(result.status, 0);
    EXPECT_NE(result.out.find(std::string("mean error ")), std::string::npos);
    const VkmImage image = output();
    // Ends keep their own colour; undithered, the ramp splits half way; dithered, the share of
    // white grows along it, each quarter between the ends a mix.
    double whiteShare[4] = {};
    for (uint32_t y = 0; y < 16; ++y) {
      for (uint32_t x = 0; x < 64; ++x) whiteShare[x / 16] += image.pixelIndex(x, y) / 256.0;
    }
    EXPECT_EQ(image.pixelIndex(0, 0), 0);
    EXPECT_EQ(image.pixelIndex(63, 15), 1);
    if (std::string(dither) == "--dither=none") {
      for (uint32_t x = 1; x < 64; ++x)
        EXPECT_GE(image.pixelIndex(x, 3), image.pixelIndex(x - 1, 3));
      EXPECT_NE(result.out.find("dither none\n"), std::string::npos);
    } else {
      EXPECT_GT(whiteShare[1], 0.0);
      EXPECT_LT(whiteShare[1], whiteShare[2]);
      EXPECT_LT(whiteShare[2], 1.0);
    }
  }
}

TEST_F(GivenPaletteRunTest, TransparentPixelsTakeTheBackgroundIndex) {
  // Red is in the palette at the transparent index 2 too: opaque red must take entry 1.
  const std::vector<Rgb8> colours = {kBlack, kRed, kRed, kWhite};
  Bytes adobe(772, 0);
  for (size_t i = 0; i < colours.size(); ++i) {
    adobe[3 * i] = colours[i].red, adobe[3 * i + 1] = colours[i].green;
    adobe[3 * i + 2] = colours[i].blue;
  }
  adobe[769] = 4, adobe[771] = 2;
  write("p.act", adobe);
  write("p.gpl", gimpText(colours));
  write("p.png", palettePng(1, 1, colours, {255, 255, 0}, [](uint32_t, uint32_t) { return 0; }));
  auto at = [](uint32_t x, uint32_t y) {
    if ((x + y) % 3 == 0) return Pixel{0, 0, 0, 20};
    return (x + y) % 3 == 1 ? Pixel{255, 0, 0} : Pixel{255, 255, 255};
  };
  const Bytes sprite = rgbaPng(6, 4, at);
  struct Case {
    std::vector<std::string> switches;
    uint8_t background;
  };
  const Case cases[] = {
      {{"--palette=p.act"}, 2},
      {{"--palette=p.png"}, 2},  // the first fully transparent entry
      {{"--palette=p.gpl"}, 0},
      {{"--palette=p.act", "--bg", "0"}, 0},
      {{"--palette=p.gpl", "--bg", "1"}, 1},  // opaque red then takes its twin
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.switches.back());
    ASSERT_EQ(convert(sprite, c.switches).status, 0);
    const VkmImage image = output();
    EXPECT_EQ(image.backgroundIndex, c.background);
    for (uint32_t y = 0; y < 4; ++y) {
      for (uint32_t x = 0; x < 6; ++x) {
        const bool transparent = (x + y) % 3 == 0;
        EXPECT_EQ(image.pixelIndex(x, y) == c.background, transparent) << x << "," << y;
        if (transparent) continue;
        EXPECT_EQ(colourLevels(image.colours[image.pixelIndex(x, y)]),
                  testing::levelsOfPixel(at(x, y)));
      }
    }
  }
  std::filesystem::remove(dir_ / "pic.vkm");
  const testing::ProgramResult refused = convert(sprite, {"--palette=p.gpl", "--bg", "4"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_TRUE(
      refused.out.ends_with("Error: The picture has transparent pixels, which take the "
                            "background index 4, but the palette of p.gpl has 4 "
                            "colors.\n"))
      << refused.out;
  EXPECT_FALSE(std::filesystem::exists(dir_ / "pic.vkm"));
  // Without transparent pixels the index is only written in the header.
  const Bytes opaque = rgbaPng(2, 2, [](uint32_t, uint32_t) { return Pixel{255, 0, 0}; });
  ASSERT_EQ(convert(opaque, {"--palette=p.act"}).status, 0);
  EXPECT_EQ(output().backgroundIndex, 2);
  EXPECT_EQ(output().pixelIndex(0, 0), 1);
}

TEST_F(GivenPaletteRunTest, ColoursAreBuiltBesideTheFixedOnes) {
  const std::vector<Rgb8> fixed = {kBlack, kWhite, kRed};
  write("f.gpl", gimpText(fixed));
  EXPECT_EQ(convert(rgbaPng(1, 1,
                            [](uint32_t, uint32_t) {
                              return Pixel{1, 1, 1};
                            }),
                    {"--palette=f.gpl", "--colors=3"})
                .out,
            testing::kBanner + kSettings +
                "Error: --colors=3 leaves no room beside the 3 colors of f.gpl.\n");

  // Colours that fit are added as they are, after the fixed ones.
  const Pixel art[] = {{0, 0, 0}, {0, 0, 255}, {255, 255, 255}, {0, 255, 0}, {255, 255, 0}};
  const Bytes pixelArt = rgbaPng(5, 5, [&](uint32_t x, uint32_t y) { return art[(x + y) % 5]; });
  const testing::ProgramResult result = convert(pixelArt, {"--palette=f.gpl", "--colors=8"});
  ASSERT_EQ(result.status, 0) << result.out;
  EXPECT_NE(result.out.find("Given palette: f.gpl (GIMP palette, 3 colors), 3 more built from the "
                            "picture\nReduced colors: 5 in the picture, 6 in the palette, mean "
                            "error 0.00, dither none (exact colors)\n"),
            std::string::npos)
      << result.out;
  VkmImage image = output();
  EXPECT_EQ(image.colours, wordsOf({kBlack, kWhite, kRed, kBlue, kGreen, kYellow}));
  EXPECT_EQ(image.pixelFormat, 1);

  // A photo-like picture: the built colours differ from the fixed ones and from each other, and
  // bring the error down.
  const Bytes smooth = rgbaPng(48, 32, [](uint32_t x, uint32_t y) {
    return Pixel{uint8_t(40 + x * 4), uint8_t(90 + y * 3), uint8_t(200 - x * 2 - y)};
  });
  auto meanError = [](const std::string& out) {
    const size_t at = out.find("mean error ");
    return at == std::string::npos ? -1.0 : std::stod(out.substr(at + 11));
  };
  const testing::ProgramResult fixedOnly = convert(smooth, {"--palette=f.gpl"});
  const testing::ProgramResult built = convert(smooth, {"--palette=f.gpl", "--colors=16"});
  ASSERT_EQ(built.status, 0) << built.out;
  EXPECT_LT(meanError(built.out), meanError(fixedOnly.out) / 3) << built.out;
  image = output();
  ASSERT_GT(image.colours.size(), 8u);
  ASSERT_LE(image.colours.size(), 16u);
  EXPECT_EQ(std::vector<uint16_t>(image.colours.begin(), image.colours.begin() + 3),
            wordsOf(fixed));
  EXPECT_EQ(std::set<uint16_t>(image.colours.begin(), image.colours.end()).size(),
            image.colours.size());

  // A background index past the fixed entries gets an entry of its own.
  const Bytes sprite = rgbaPng(6, 6, [](uint32_t x, uint32_t y) {
    return x == y ? Pixel{0, 0, 0, 0} : Pixel{uint8_t(x * 40), 200, uint8_t(y * 40)};
  });
  ASSERT_EQ(convert(sprite, {"--palette=f.gpl", "--colors=10", "--bg", "7"}).status, 0);
  image = output();
  EXPECT_EQ(image.backgroundIndex, 7);
  ASSERT_GE(image.colours.size(), 8u);
  for (uint32_t y = 0; y < 6; ++y) {
    for (uint32_t x = 0; x < 6; ++x) EXPECT_EQ(image.pixelIndex(x, y) == 7, x == y);
  }
  const testing::ProgramResult refused =
      convert(sprite, {"--palette=f.gpl", "--colors=10", "--bg", "10"});
  EXPECT_TRUE(
      refused.out.ends_with("background index 10, but --colors=10 keeps indices below "
                            "10.\n"))
      << refused.out;
}

TEST_F(GivenPaletteRunTest, SixtyFourColourModeCutsEveryEntry) {
  const std::vector<Rgb8> palette = {{100, 100, 100}, {250, 10, 130}};
  write("p.gpl", gimpText(palette));
  const Bytes picture = rgbaPng(2, 1, [](uint32_t x, uint32_t) {
    return x == 0 ? Pixel{100, 100, 100} : Pixel{250, 10, 130};
  });
  const testing::ProgramResult result = convert(picture, {"--palette=p.gpl", "--64", "--debug"});
  ASSERT_EQ(result.status, 0);
  const VkmImage image = output();
  EXPECT_EQ(image.colours,
            (std::vector<uint16_t>{wordOf(palette[0], false), wordOf(palette[1], false)}));
  // --debug lists every entry.
  EXPECT_NE(result.out.find("BMP color   0[#00] [#64,#64,#64]"), std::string::npos);
  EXPECT_NE(result.out.find("BMP color   1[#01] [#FA,#0A,#82]"), std::string::npos);
}

// A pixel whose levels are an entry's stays on it, undithered, only in a picture of at most 256
// colours (pixel art, sprites); a picture of more colours (a photo) is dithered at full
// precision, those pixels too. A grey ramp over a palette of five greys: the columns from 124 to
// 130 have the middle grey's levels; kept on it they make a flat band across the ramp, dithered
// they mix with the greys beside it as the rest of the ramp does. The photo's ramp is the same
// with blue one step up on every other row, which makes it 512 colours.
TEST_F(GivenPaletteRunTest, OwnLevelsStayUnditheredOnlyInPicturesOfFewColours) {
  write("greys.hex", "000000\n404040\n808080\nbfbfbf\nffffff\n");
  struct Case {
    const char* name;
    const char* dither;
    bool manyColours;
    bool flat;  // every pixel of the middle grey's columns takes that entry
  };
  // Ordered dithering mixes a colour this near an entry from that entry alone in any picture
  // (its pattern price), so only diffusion shows the photo dithered there.
  const Case cases[] = {{"sprite", "--dither=diffusion", false, true},
                        {"sprite", "--dither=ordered", false, true},
                        {"photo", "--dither=diffusion", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.dither);
    const Bytes ramp = rgbaPng(256, 16, [&](uint32_t x, uint32_t y) {
      const uint8_t v = static_cast<uint8_t>(x);
      return Pixel{v, v, uint8_t(c.manyColours ? std::min(255u, x + y % 2) : x)};
    });
    ASSERT_EQ(convert(ramp, {"--palette=greys.hex", c.dither}).status, 0);
    const VkmImage image = output();
    int others = 0;
    for (uint32_t y = 0; y < 16; ++y) {
      for (uint32_t x = 124; x <= 130; ++x) others += image.pixelIndex(x, y) != 2;
    }
    if (c.flat) {
      EXPECT_EQ(others, 0);
    } else {
      EXPECT_GT(others, 0);
    }
  }
}

// The first run saves its palette, the second maps onto it: the files are the same, and the
// same as a run that saves nothing writes. The photo has more than 256 colours, the sprite
// fewer: both ways of mapping onto a palette are gone through.
TEST_F(GivenPaletteRunTest, SavedPaletteGivesTheSameFileInEveryFormat) {
  const Bytes photo = rgbaPng(40, 30, [](uint32_t x, uint32_t y) {
    return Pixel{uint8_t(x * 6 + y), uint8_t(250 - y * 7), uint8_t((x * y) % 200 + 30)};
  });
  const Bytes sprite = rgbaPng(12, 10, [](uint32_t x, uint32_t y) {
    if ((x * y) % 7 == 0) return Pixel{9, 9, 9, 0};
    return Pixel{uint8_t(x * 20), uint8_t(y * 25), 128};
  });
  BmpBuilder paletteBmp;
  paletteBmp.bitCount = 4, paletteBmp.width = 7, paletteBmp.height = 3;
  paletteBmp.colours = testing::greyRamp(16);
  paletteBmp.storedRows = {
      {0x01, 0x23, 0x45, 0x60}, {0x89, 0xAB, 0xCD, 0xE0}, {0xFF, 0, 0x5A, 0x50}};
  write("given.gpl", gimpText({kBlack, kWhite, {200, 60, 20}}));
  struct Case {
    const char* name;
    std::string input;
    Bytes picture;
    std::vector<std::string> first;   // the switches of the run that saves the palette
    std::vector<std::string> second;  // and of the run that gives it back
  };
  const Case cases[] = {
      {"dithered photo", "pic.png", photo, {"--colors=16"}, {}},
      {"ordered, 40 colours",
       "pic.png",
       photo,
       {"--colors=40", "--dither=ordered"},
       {"--dither=ordered"}},
      {"64-colour limit", "pic.png", photo, {"--colors=12", "--64"}, {"--64"}},
      {"transparent sprite", "pic.png", sprite, {"--colors=8"}, {}},
      {"palette BMP as it is", "pic.bmp", paletteBmp.build(), {}, {}},
      {"fixed and built", "pic.png", photo, {"--palette=given.gpl", "--colors=12"}, {}},
  };
  for (const Case& c : cases) {
    const std::string output = c.input.substr(0, c.input.size() - 4) + ".vkm";
    ASSERT_EQ(convert(c.picture, c.first, c.input).status, 0) << c.name;
    const Bytes unsaved = read(output);
    for (const char* extension : {"gpl", "pal", "hex", "act", "png"}) {
      SCOPED_TRACE(std::string(c.name) + " ." + extension);
      const std::string saved = std::string("saved.") + extension;
      std::vector<std::string> first = c.first;
      first.push_back("--save-palette=" + saved);
      ASSERT_EQ(convert(c.picture, first, c.input).status, 0);
      // Saving the palette changes nothing in the file.
      const Bytes firstFile = read(output);
      EXPECT_EQ(firstFile, unsaved);
      std::vector<std::string> second = c.second;
      second.push_back("--palette=" + saved);
      const testing::ProgramResult again = convert(c.picture, second, c.input);
      ASSERT_EQ(again.status, 0) << again.out;
      EXPECT_EQ(read(output), firstFile);
    }
  }
}

TEST_F(GivenPaletteRunTest, FailedWriteChangesNeitherFile) {
  const Bytes picture = rgbaPng(3, 3, [](uint32_t x, uint32_t y) {
    return Pixel{uint8_t(x * 80), uint8_t(y * 80), 0};
  });
  write("pic.vkm", "old");
  testing::ProgramResult result = convert(picture, {"--colors=4", "--save-palette=no/p.gpl"});
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(result.out.ends_with("Error: Can't write file: no/p.gpl")) << result.out;
  EXPECT_EQ(read("pic.vkm"), bytesOf("old"));

  // The output file cannot be replaced (a folder has its name): the palette is not written.
  std::filesystem::remove(dir_ / "pic.vkm");
  std::filesystem::create_directory(dir_ / "pic.vkm");
  write("p.gpl", "old");
  result = convert(picture, {"--colors=4", "--save-palette=p.gpl"});
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(result.out.ends_with("Error: Can't write file: pic.vkm")) << result.out;
  EXPECT_EQ(read("p.gpl"), bytesOf("old"));
  // Nothing else is left behind.
  EXPECT_EQ(dir_.entries(), (std::vector<std::string>{"p.gpl", "pic.png", "pic.vkm"}));
}

}  // namespace
}  // namespace quillpix
