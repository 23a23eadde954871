// quillpal: one palette for a set of pictures (exact when the colours fit, every picture counted
// alike otherwise, transparency, fixed entries, the 64-colour limit), palette files listed and
// converted, the 64 colours written, and its errors.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "convert/given_palette.h"
#include "tests/png_builder.h"
#include "tests/test_support.h"
#include "vkm/colour_word.h"
#include "vkm/vkm_reader.h"

namespace quillpix {
namespace {

using Bytes = std::vector<uint8_t>;
using testing::Pixel;
using testing::rgbaPng;

class QuillpalTest : public ::testing::Test {
 protected:
  testing::ProgramResult quillpal(std::vector<std::string> arguments) {
    testing::RunOptions options = testing::inDirectory(dir_.path());
    options.program = QUILLPAL_BINARY;
    return testing::runProgram(arguments, options);
  }
  testing::ProgramResult quillpix(std::vector<std::string> arguments) {
    return testing::runProgram(arguments, testing::inDirectory(dir_.path()));
  }
  void write(const std::string& name, const Bytes& bytes) {
    testing::writeBytes(dir_ / name, bytes);
  }
  void write(const std::string& name, std::string_view text) {
    write(name, Bytes(text.begin(), text.end()));
  }
  // The palette a file holds, as quillpix reads it.
  std::vector<Rgb8> paletteIn(const std::string& name,
                              std::optional<uint8_t>* transparent = nullptr) {
    const Result<GivenPalette, GivenPaletteError> read =
        readGivenPalette(testing::readBytes(dir_ / name));
    EXPECT_TRUE(read.ok()) << name;
    if (!read) return {};
    if (transparent) *transparent = read->transparentIndex;
    return read->colours;
  }
  VkmImage vkm(const std::string& name) {
    vkmBytes_ = testing::readBytes(dir_ / name);
    const Result<VkmImage, VkmError> decoded = decodeVkmFile(vkmBytes_);
    EXPECT_TRUE(decoded.ok()) << vkmErrorText(decoded.error());
    return decoded ? *decoded : VkmImage{};
  }
  testing::TempDir dir_;
  Bytes vkmBytes_;
};

std::vector<ColourLevels> levelsOfAll(const std::vector<Rgb8>& colours) {
  std::vector<ColourLevels> levels;
  for (const Rgb8& colour : colours) levels.push_back(levelsOf(colour));
  return levels;
}

TEST_F(QuillpalTest, ArgumentsItDoesNotTakeAreOneErrorAndNothingIsWritten) {
  write("pic.png", rgbaPng(2, 2, [](uint32_t, uint32_t) { return Pixel{1, 2, 3}; }));
  write("p.gpl", "GIMP Palette\n1 2 3\n");
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--colors=16", "pic.png"}, "Error: --colors=N needs -o OUT, as in -o game.gpl.\n"},
      {{"--colors=16", "-o", "out.gpl"}, "Error: --colors=N needs the pictures to build for.\n"},
      {{"--colors=1", "-o", "out.gpl", "pic.png"},
       "Error: --colors takes a number of colors from 2 to 256, as in --colors=16.\n"},
      {{"--colors=16", "-o", "out.txt", "pic.png"},
       "Error: -o takes a file name ending in .gpl, .pal, .hex, .act or .png, as in -o "
       "game.gpl.\n"},
      {{"--colors=16", "pic.png", "-o"}, "Error: -o takes the file to write, as in -o game.gpl.\n"},
      {{"--colors=16", "--bg", "256", "-o", "out.gpl", "pic.png"},
       "Error: --bg takes an index from 0 to 255, as in --bg 0.\n"},
      {{"--colors=16", "--dither=fast", "-o", "out.gpl", "pic.png"},
       "Error: --dither takes none, ordered or diffusion, as in --dither=ordered.\n"},
      {{"--colors=16", "--palette=", "-o", "out.gpl", "pic.png"},
       "Error: --palette takes a palette file, as in --palette=game.gpl.\n"},
      {{"--colours=16", "-o", "out.gpl", "pic.png"}, "Error: Unknown switch --colours=16.\n"},
      {{"pic.png", "p.gpl", "-o", "out.gpl"},
       "Error: One palette for several pictures needs --colors=N, as in --colors=16.\n"},
      {{"--bg", "0", "p.gpl"}, "Error: --bg and --palette go with --colors=N.\n"},
      {{"-o", "out.gpl"},
       "Error: Nothing to do: give pictures with --colors=N, a palette file, or --64 -o OUT.\n"},
      {{"--colors=4", "-o", "./pic.png", "pic.png"},
       "Error: -o ./pic.png would replace the input file pic.png.\n"},
  };
  for (const auto& [arguments, error] : cases) {
    const testing::ProgramResult result = quillpal(arguments);
    EXPECT_EQ(result.status, 1) << error;
    EXPECT_EQ(result.out, error);
    EXPECT_EQ(result.err, "");
  }
  EXPECT_EQ(dir_.entries(), (std::vector<std::string>{"p.gpl", "pic.png"}));
  const testing::ProgramResult usage = quillpal({});
  EXPECT_EQ(usage.status, 0);
  EXPECT_TRUE(usage.out.starts_with("Usage:     quillpal --colors=N")) << usage.out;
}

TEST_F(QuillpalTest, SetWhoseColoursFitComesOutExactInEveryPicture) {
  const Pixel red{220, 30, 30}, green{30, 200, 60}, blue{20, 40, 230}, white{255, 255, 255},
      grey{128, 128, 128};
  write("a.png", rgbaPng(4, 2, [&](uint32_t x, uint32_t) { return x < 2 ? red : green; }));
  write("b.png", rgbaPng(3, 3, [&](uint32_t x, uint32_t y) { return (x + y) % 2 ? blue : green; }));
  write("c.png", rgbaPng(5, 1, [&](uint32_t x, uint32_t) { return x % 2 ? white : grey; }));
  const testing::ProgramResult result =
      quillpal({"--colors=8", "-o", "set.gpl", "a.png", "b.png", "c.png"});
  ASSERT_EQ(result.status, 0) << result.out;
  EXPECT_EQ(result.out,
            "One palette of at most 8 colors for 3 pictures\n"
            "Picture 1 of 3: a.png (4 x 2 px, 2 colors)\n"
            "Picture 2 of 3: b.png (3 x 3 px, 2 colors)\n"
            "Picture 3 of 3: c.png (5 x 1 px, 2 colors)\n"
            "Palette: 5 colors, the pictures' own (exact)\n"
            "Mapped 1 of 3: a.png, mean error 0.64\n"
            "Mapped 2 of 3: b.png, mean error 0.71\n"
            "Mapped 3 of 3: c.png, mean error 0.00\n"
            "Error per picture: mean 0.45, worst 0.71 (b.png)\n"
            "Palette written: set.gpl (GIMP palette, 5 colors)\n");
  // The colours in the order they first appear, pictures in turn.
  EXPECT_EQ(levelsOfAll(paletteIn("set.gpl")),
            (std::vector<ColourLevels>{testing::levelsOfPixel(red), testing::levelsOfPixel(green),
                                       testing::levelsOfPixel(blue), testing::levelsOfPixel(grey),
                                       testing::levelsOfPixel(white)}));
  // quillpix maps every picture onto it without dithering, with the error quillpal reported.
  for (const char* picture : {"a.png", "b.png", "c.png"}) {
    const testing::ProgramResult mapped = quillpix({picture, "--palette=set.gpl"});
    ASSERT_EQ(mapped.status, 0) << mapped.out;
    const size_t line = result.out.find(std::string(picture) + ", mean error ");
    ASSERT_NE(line, std::string::npos);
    const std::string error = result.out.substr(line + std::strlen(picture) + 2, 15);
    EXPECT_NE(mapped.out.find(error + ", dither none (exact colors)"), std::string::npos)
        << picture << ": " << error << "\n"
        << mapped.out;
  }
}

TEST_F(QuillpalTest, TransparentPixelsKeepTheBackgroundIndexForAll) {
  write("opaque.png", rgbaPng(2, 2, [](uint32_t x, uint32_t) {
          return x ? Pixel{255, 0, 0} : Pixel{0, 0, 255};
        }));
  write("sprite.png", rgbaPng(3, 3, [](uint32_t x, uint32_t y) {
          return x == y ? Pixel{0, 0, 0, 0} : Pixel{0, 255, 0};
        }));
  const testing::ProgramResult result =
      quillpal({"--colors=6", "--bg", "2", "-o", "set.act", "opaque.png", "sprite.png"});
  ASSERT_EQ(result.status, 0) << result.out;
  EXPECT_NE(result.out.find("Palette: 4 colors, the pictures' own (exact)\n"
                            "Background index 2 kept for transparent pixels\n"),
            std::string::npos)
      << result.out;
  std::optional<uint8_t> transparent;
  const std::vector<Rgb8> palette = paletteIn("set.act", &transparent);
  EXPECT_EQ(transparent, 2);
  EXPECT_EQ(palette, (std::vector<Rgb8>{{0, 0, 255}, {255, 0, 0}, {0, 0, 0}, {0, 255, 0}}));
  ASSERT_EQ(quillpix({"sprite.png", "--palette=set.act"}).status, 0);
  const VkmImage image = vkm("sprite.vkm");
  EXPECT_EQ(image.backgroundIndex, 2);
  for (uint32_t y = 0; y < 3; ++y) {
    for (uint32_t x = 0; x < 3; ++x) EXPECT_EQ(image.pixelIndex(x, y), x == y ? 2 : 3);
  }
  // The background index must lie inside the palette.
  const testing::ProgramResult refused =
      quillpal({"--colors=4", "--bg", "4", "-o", "x.gpl", "opaque.png", "sprite.png"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_TRUE(
      refused.out.ends_with("Error: The pictures have transparent pixels, which take the "
                            "background index 4, but --colors=4 keeps indices below "
                            "4.\n"))
      << refused.out;
  EXPECT_FALSE(testing::fs::exists(dir_ / "x.gpl"));
}

// A large picture of many greens beside a small sprite of three colours of its own: each picture
// counts alike, so the sprite keeps its colours.
TEST_F(QuillpalTest, SmallPictureIsNotDrownedByALargeOne) {
  write("field.png", rgbaPng(128, 128, [](uint32_t x, uint32_t y) {
          return Pixel{uint8_t(20 + x / 4), uint8_t(90 + (x + y) / 2), uint8_t(30 + y / 3)};
        }));
  const Pixel sprite[] = {{230, 20, 20}, {250, 220, 0}, {40, 40, 220}};
  write("sprite.png",
        rgbaPng(8, 8, [&](uint32_t x, uint32_t y) { return sprite[(x / 3 + y) % 3]; }));
  const testing::ProgramResult result =
      quillpal({"--colors=8", "-o", "set.gpl", "field.png", "sprite.png"});
  ASSERT_EQ(result.status, 0) << result.out;
  const std::vector<ColourLevels> palette = levelsOfAll(paletteIn("set.gpl"));
  ASSERT_LE(palette.size(), 8u);
  for (const Pixel& colour : sprite) {
    const ColourLevels want = testing::levelsOfPixel(colour);
    int nearest = 1000;
    for (const ColourLevels& entry : palette) {
      nearest =
          std::min(nearest, std::abs(entry.red - want.red) + std::abs(entry.green - want.green) +
                                std::abs(entry.blue - want.blue));
    }
    EXPECT_LE(nearest, 4) << int(want.red) << "," << int(want.green) << "," << int(want.blue);
  }
  EXPECT_NE(result.out.find("Palette: 8 colors, built for the pictures together\n"),
            std::string::npos);
  EXPECT_NE(result.out.find("Error per picture: mean "), std::string::npos);
}

TEST_F(QuillpalTest, FixedEntriesComeFirstAndTheLimitCutsEveryColour) {
  write("fixed.gpl", "GIMP Palette\n0 0 0\n255 255 255\n");
  write("pic.png", rgbaPng(16, 16, [](uint32_t x, uint32_t y) {
          return Pixel{uint8_t(x * 16), uint8_t(y * 16), uint8_t(128)};
        }));
  testing::ProgramResult result =
      quillpal({"--colors=2", "--palette=fixed.gpl", "-o", "set.gpl", "pic.png"});
  EXPECT_EQ(result.out, "Error: --colors=2 leaves no room beside the 2 colors of fixed.gpl.\n");
  result = quillpal({"--colors=6", "--palette=fixed.gpl", "--64", "-o", "set.hex", "pic.png"});
  ASSERT_EQ(result.status, 0) << result.out;
  EXPECT_NE(result.out.find("Palette: 6 colors, built for the pictures together, the first 2 from "
                            "fixed.gpl\n"),
            std::string::npos)
      << result.out;
  const std::vector<ColourLevels> palette = levelsOfAll(paletteIn("set.hex"));
  ASSERT_EQ(palette.size(), 6u);
  EXPECT_EQ(palette[0], (ColourLevels{0, 0, 0}));
  EXPECT_EQ(palette[1], (ColourLevels{24, 24, 24}));
  for (const ColourLevels& entry : palette) EXPECT_TRUE(isCutColour(entry));
}

TEST_F(QuillpalTest, PaletteFileIsListedAndConverted) {
  write("p.gpl", "GIMP Palette\n0 0 0\n100 150 200\n255 255 255\n");
  testing::ProgramResult result = quillpal({"p.gpl"});
  ASSERT_EQ(result.status, 0);
  EXPECT_EQ(result.out,
            "Palette file: p.gpl (GIMP palette, 3 colors)\n"
            "   #  color    levels    word\n"
            "   0  #000000   0  0  0  #0000\n"
            "   1  #6496C8   9 14 19  #25D3\n"
            "   2  #FFFFFF  24 24 24  #6318\n");
  result = quillpal({"p.gpl", "-o", "p.act"});
  ASSERT_EQ(result.status, 0);
  EXPECT_TRUE(result.out.ends_with("Palette written: p.act (Adobe color table, 3 colors)\n"));
  EXPECT_EQ(paletteIn("p.act"), (std::vector<Rgb8>{{0, 0, 0}, {100, 150, 200}, {255, 255, 255}}));
  // With --64, each colour cut to the limit.
  result = quillpal({"p.gpl", "--64", "-o", "cut.pal"});
  ASSERT_EQ(result.status, 0);
  EXPECT_NE(result.out.find("   1  #6496C8   8  8 16  #2110\n"), std::string::npos) << result.out;
  EXPECT_EQ(paletteIn("cut.pal"), (std::vector<Rgb8>{{0, 0, 0}, {85, 85, 170}, {255, 255, 255}}));
  // A file that holds no palette.
  result = quillpal({"missing.gpl"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "Error: Can't read palette file: missing.gpl\n");
}

TEST_F(QuillpalTest, SixtyFourColoursInTheDocumentedOrder) {
  const testing::ProgramResult result = quillpal({"--64", "-o", "limit.png"});
  ASSERT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "Palette written: limit.png (PNG swatch picture, 64 colors)\n");
  const std::vector<Rgb8> palette = paletteIn("limit.png");
  ASSERT_EQ(palette.size(), 64u);
  for (int r = 0; r < 4; ++r) {
    for (int g = 0; g < 4; ++g) {
      for (int b = 0; b < 4; ++b) {
        EXPECT_EQ(levelsOf(palette[16 * r + 4 * g + b]),
                  (ColourLevels{uint8_t(8 * r), uint8_t(8 * g), uint8_t(8 * b)}));
      }
    }
  }
}

TEST_F(QuillpalTest, PictureThatCannotBeReadEndsTheRunAndNothingIsWritten) {
  write("good.png", rgbaPng(2, 2, [](uint32_t, uint32_t) { return Pixel{9, 9, 9}; }));
  write("bad.png", "not a picture");
  write("set.gpl", "old");
  testing::ProgramResult result = quillpal({"--colors=4", "-o", "set.gpl", "good.png", "bad.png"});
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(
      result.out.ends_with("Picture 2 of 2: bad.png Error: Wrong format of file - "
                           "bad.png\n"))
      << result.out;
  EXPECT_EQ(testing::readText(dir_ / "set.gpl"), "old");
  result = quillpal({"--colors=4", "-o", "set.gpl", "good.png", "gone.png"});
  EXPECT_TRUE(result.out.ends_with("Picture 2 of 2: gone.png Error: Can't read file - gone.png\n"))
      << result.out;
  // The output cannot be written: one error line, status 1.
  result = quillpal({"--colors=4", "-o", "no/set.gpl", "good.png"});
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(result.out.ends_with("Error: Can't write file - no/set.gpl\n")) << result.out;
  EXPECT_EQ(dir_.entries(), (std::vector<std::string>{"bad.png", "good.png", "set.gpl"}));
}

}  // namespace
}  // namespace quillpix
