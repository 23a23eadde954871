#include "bmp/bmp_headers.h"

#include <gtest/gtest.h>

#include "convert/report.h"
#include "tests/bmp_builder.h"
#include "tests/test_support.h"

namespace quillpix {
namespace {

using testing::BmpBuilder;

std::string decodeReport(const std::vector<uint8_t>& file, bool* accepted = nullptr) {
  return testing::captureOutput([&](std::FILE* out) {
    const ConversionSettings settings;
    const bool ok = printHeaderStage(testing::convertFixture(file), {"pic.bmp", settings}, out);
    if (accepted != nullptr) *accepted = ok;
  });
}

TEST(DecodeBmpImageTest, ReportsFortyByteHeader) {
  BmpBuilder bmp;
  bmp.width = 3;
  bmp.height = 2;
  bmp.colours = testing::greyRamp(4);
  bool accepted = false;
  EXPECT_EQ(decodeReport(bmp.build(), &accepted),
            "File analizing... BMP format detected!\n"
            "\nBMP header:\n"
            "---------------------------------\n"
            "  file size: 78 bytes\n"
            "  image width: 3 px\n"
            "  image heigth: 2 px\n"
            "  image planes: 1\n"
            "  bits/pixel: 8\n"
            "  compress type: 0 (none)\n"
            "  image size: 8 bytes\n"
            "  x pixels per meter: 2835\n"
            "  y pixels per meter: 2835\n"
            "  colors in color table: 4\n"
            "  important color count: 0\n\n");
  EXPECT_TRUE(accepted);
}

TEST(DecodeBmpImageTest, ReportsLargeHeaderAndKeepsTableBehindIt) {
  BmpBuilder bmp;
  bmp.bitCount = 4;
  bmp.width = 5;
  bmp.height = 1;
  bmp.infoHeaderSize = 124;
  bmp.colours = testing::greyRamp(16);
  bmp.biXPelsPerMeter = -1;
  bmp.biYPelsPerMeter = 0;
  bmp.biClrImportant = 16;
  EXPECT_EQ(decodeReport(bmp.build()),
            "File analizing... BMP format detected!\n"
            "\nBMP header:\n"
            "---------------------------------\n"
            "  file size: 206 bytes\n"
            "  image width: 5 px\n"
            "  image heigth: 1 px\n"
            "  image planes: 1\n"
            "  bits/pixel: 4\n"
            "  compress type: 0 (none)\n"
            "  image size: 4 bytes\n"
            "  x pixels per meter: -1\n"
            "  y pixels per meter: 0\n"
            "  colors in color table: 16\n"
            "  important color count: 16\n\n");

  const BmpImage image = testing::decodeFixture(bmp.build());
  EXPECT_EQ(image.colourTableOffset, 138u);
  EXPECT_EQ(image.bfOffBits, 202u);
}

TEST(DecodeBmpImageTest, ReportsTopDownHeightAsNegative) {
  BmpBuilder bmp;
  bmp.width = 1;
  bmp.height = -200;
  bmp.colours = testing::greyRamp(2);
  bmp.biPlanes = 3;  // printed, never refused
  EXPECT_EQ(decodeReport(bmp.build()),
            "File analizing... BMP format detected!\n"
            "\nBMP header:\n"
            "---------------------------------\n"
            "  file size: 862 bytes\n"
            "  image width: 1 px\n"
            "  image heigth: -200 px\n"
            "  image planes: 3\n"
            "  bits/pixel: 8\n"
            "  compress type: 0 (none)\n"
            "  image size: 800 bytes\n"
            "  x pixels per meter: 2835\n"
            "  y pixels per meter: 2835\n"
            "  colors in color table: 2\n"
            "  important color count: 0\n\n");
}

TEST(DecodeBmpImageTest, ReportsCompressedFileInFullBeforeRefusing) {
  BmpBuilder bmp;
  bmp.width = 256;
  bmp.height = 256;
  bmp.colours = testing::greyRamp(256);
  bmp.biCompression = 2;  // run-length encoding for 4 bits, in an 8-bit file
  bmp.biSizeImage = 0x80000000u;
  bmp.biClrImportant = 0xFFFFFFFFu;
  bool accepted = true;
  EXPECT_EQ(decodeReport(bmp.build(), &accepted),
            "File analizing... BMP format detected!\n"
            "\nBMP header:\n"
            "---------------------------------\n"
            "  file size: 66614 bytes\n"
            "  image width: 256 px\n"
            "  image heigth: 256 px\n"
            "  image planes: 1\n"
            "  bits/pixel: 8\n"
            "  compress type: 2 (RLE 4-bit/pixel)\n"
            "  image size: -2147483648 bytes\n"
            "  x pixels per meter: 2835\n"
            "  y pixels per meter: 2835\n"
            "  colors in color table: 256\n"
            "  important color count: -1\n\n"
            "Error: Compressed file not supported yet.\n");
  EXPECT_FALSE(accepted);
}

TEST(DecodeBmpImageTest, NamesEveryCompressionType) {
  // Each value is refused: run-length encoding only goes with the bit depth it is defined for.
  struct Case {
    uint32_t compression;
    uint16_t bitCount;
    const char* line;
  };
  const Case cases[] = {
      {1, 4, "  compress type: 1 (RLE 8-bit/pixel)\n"},
      {2, 8, "  compress type: 2 (RLE 4-bit/pixel)\n"},
      {1, 1, "  compress type: 1 (RLE 8-bit/pixel)\n"},
      {2, 2, "  compress type: 2 (RLE 4-bit/pixel)\n"},
      {3, 8, "  compress type: 3 (Bit field or Huffman 1D compression for BITMAPCOREHEADER2)\n"},
      {4, 8, "  compress type: 4 (JPEG or RLE-24 compression for BITMAPCOREHEADER2)\n"},
      {5, 8, "  compress type: 5 (PNG)\n"},
      {6, 8, "  compress type: 6 (Bit field)\n"},
      {7, 8, "  compress type: 7 (unknown)\n"},
      {0xFFFFFFFFu, 8, "  compress type: -1 (unknown)\n"},
  };
  for (const Case& c : cases) {
    BmpBuilder bmp;
    bmp.biCompression = c.compression;
    bmp.bitCount = c.bitCount;
    bmp.colours = testing::greyRamp(2);
    const std::string report = decodeReport(bmp.build());
    EXPECT_NE(report.find(c.line), std::string::npos) << report;
    EXPECT_TRUE(report.ends_with("\n\nError: Compressed file not supported yet.\n")) << report;
  }
}

}  // namespace
}  // namespace quillpix
