// Every file written by other programs, through the program: each converts or is refused with
// the one message a user would expect from what the file is. Each file is a test case of its
// own, so that one file's failure does not hide another's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <set>

#include "base/byte_order.h"
#include "png/png_codec.h"
#include "tests/test_support.h"
#include "vkm/colour_word.h"
#include "vkm/vkm_reader.h"

namespace quillpix {
namespace {

using testing::fs::path;

const path kCorpusDir = QUILLPIX_CORPUS_DIR;

struct Expected {
  std::string file;
  std::string error;         // empty when the file converts
  int colourCount = 0;       // of a converted file
  size_t vkmLength = 0;      // of a converted file
  std::string picture = "";  // files made from the same picture must show the same colours
};

// BMP files, one row each, derived from each folder's INDEX.md: a file under 54 bytes (26 with
// the OS/2 core header) is too short; a header of 11 bytes or fewer, or of 13 to 15, is
// unsupported; compression other than run-length encoding for its own bit depth is refused; an
// 8-bit table without a usable count has 256 entries, a 1- or 2-bit one 2^bits, a header without
// a count field the entries that fit before the pixels; depths other than 1, 2, 4 and 8 are
// refused after their palette; run-length data without an end-of-bitmap code, or stored
// top-down, is refused. The tools folder names the picture each file was made from ("= grad16");
// BMP Suite's pal8, pal4 and pal1 variants (other headers, encodings, row orders and broken
// header fields) hold their standard picture. PngSuite's broken files (its x files) are listed
// here too; the other folders follow the rules below.
const Expected kListed[] = {
    {"bmpsuite/g/pal1.bmp", "", 2, 4116, "bmpsuite-pal1"},
    {"bmpsuite/g/pal1bg.bmp", "", 2, 4116},
    {"bmpsuite/g/pal1wb.bmp", "", 2, 4116, "bmpsuite-pal1"},
    {"bmpsuite/g/pal4.bmp", "", 12, 4136, "bmpsuite-pal4"},
    {"bmpsuite/g/pal4gs.bmp", "", 12, 4136},
    {"bmpsuite/g/pal4rle.bmp", "", 12, 4136, "bmpsuite-pal4"},
    {"bmpsuite/g/pal8-0.bmp", "", 256, 8720, "bmpsuite-pal8"},
    {"bmpsuite/g/pal8.bmp", "", 252, 8712, "bmpsuite-pal8"},
    {"bmpsuite/g/pal8gs.bmp", "", 252, 8712},
    {"bmpsuite/g/pal8nonsquare.bmp", "", 252, 4616},
    {"bmpsuite/g/pal8os2.bmp", "", 256, 8720, "bmpsuite-pal8"},
    {"bmpsuite/g/pal8rle.bmp", "", 252, 8712, "bmpsuite-pal8"},
    {"bmpsuite/g/pal8topdown.bmp", "", 252, 8712, "bmpsuite-pal8"},
    {"bmpsuite/g/pal8v4.bmp", "", 252, 8712, "bmpsuite-pal8"},
    {"bmpsuite/g/pal8v5.bmp", "", 252, 8712, "bmpsuite-pal8"},
    {"bmpsuite/g/pal8w124.bmp", "", 252, 8084},
    {"bmpsuite/g/pal8w125.bmp", "", 252, 8332},
    {"bmpsuite/g/pal8w126.bmp", "", 252, 8458},
    {"bmpsuite/g/rgb16-565.bmp", "Error: Compressed file not supported yet."},
    {"bmpsuite/g/rgb16-565pal.bmp", "Error: Compressed file not supported yet."},
    {"bmpsuite/g/rgb16.bmp", "Error: Wrong BMP palette."},
    {"bmpsuite/g/rgb16bfdef.bmp", "Error: Compressed file not supported yet."},
    {"bmpsuite/g/rgb24.bmp", "Error: support only 16 & 256 colors bmp!"},
    {"bmpsuite/g/rgb24pal.bmp", "Error: support only 16 & 256 colors bmp!"},
    {"bmpsuite/g/rgb32.bmp", "Error: Wrong BMP palette."},
    {"bmpsuite/g/rgb32bf.bmp", "Error: Compressed file not supported yet."},
    {"bmpsuite/g/rgb32bfdef.bmp", "Error: Compressed file not supported yet."},
    {"bmpsuite/q/pal1huffmsb.bmp", "Error: Compressed file not supported yet."},
    {"bmpsuite/q/pal1p1.bmp", "", 1, 4114},
    {"bmpsuite/q/pal2.bmp", "", 4, 4120},
    {"bmpsuite/q/pal2color.bmp", "", 4, 4120},
    {"bmpsuite/q/pal4rlecut.bmp", "", 13, 4138},
    {"bmpsuite/q/pal4rletrns.bmp", "", 13, 4138},
    {"bmpsuite/q/pal8offs.bmp", "", 252, 8712, "bmpsuite-pal8"},
    {"bmpsuite/q/pal8os2-hs.bmp", "", 256, 8720, "bmpsuite-pal8"},
    {"bmpsuite/q/pal8os2-sz.bmp", "", 256, 8720, "bmpsuite-pal8"},
    {"bmpsuite/q/pal8os2sp.bmp", "", 252, 8712, "bmpsuite-pal8"},
    {"bmpsuite/q/pal8os2v2-16.bmp", "", 256, 8720, "bmpsuite-pal8"},
    {"bmpsuite/q/pal8os2v2-40sz.bmp", "", 252, 8712, "bmpsuite-pal8"},
    {"bmpsuite/q/pal8os2v2-sz.bmp", "", 252, 8712, "bmpsuite-pal8"},
    {"bmpsuite/q/pal8os2v2.bmp", "", 252, 8712, "bmpsuite-pal8"},
    {"bmpsuite/q/pal8oversizepal.bmp", "", 256, 8720, "bmpsuite-pal8"},
    {"bmpsuite/q/pal8rlecut.bmp", "", 253, 8714},
    {"bmpsuite/q/pal8rletrns.bmp", "", 253, 8714},
    {"bmpsuite/q/rgb16-231.bmp", "Error: Compressed file not supported yet."},
    {"bmpsuite/q/rgb16-3103.bmp", "Error: Compressed file not supported yet."},
    {"bmpsuite/q/rgb16faketrns.bmp", "Error: Wrong BMP palette."},
    {"bmpsuite/q/rgb24jpeg.bmp", "Error: Compressed file not supported yet."},
    {"bmpsuite/q/rgb24largepal.bmp", "Error: support only 16 & 256 colors bmp!"},
    {"bmpsuite/q/rgb24lprof.bmp", "Error: support only 16 & 256 colors bmp!"},
    {"bmpsuite/q/rgb24png.bmp", "Error: Compressed file not supported yet."},
    {"bmpsuite/q/rgb24prof.bmp", "Error: support only 16 & 256 colors bmp!"},
    {"bmpsuite/q/rgb24prof2.bmp", "Error: support only 16 & 256 colors bmp!"},
    {"bmpsuite/q/rgb24rle24.bmp", "Error: Compressed file not supported yet."},
    {"bmpsuite/q/rgb32-111110.bmp", "Error: Compressed file not supported yet."},
    {"bmpsuite/q/rgb32-7187.bmp", "Error: Compressed file not supported yet."},
    {"bmpsuite/q/rgb32-xbgr.bmp", "Error: Compressed file not supported yet."},
    {"bmpsuite/q/rgb32fakealpha.bmp", "Error: Wrong BMP palette."},
    {"bmpsuite/q/rgb32h52.bmp", "Error: Compressed file not supported yet."},
    {"bmpsuite/q/rgba16-1924.bmp", "Error: Compressed file not supported yet."},
    {"bmpsuite/q/rgba16-4444.bmp", "Error: Compressed file not supported yet."},
    {"bmpsuite/q/rgba16-5551.bmp", "Error: Compressed file not supported yet."},
    {"bmpsuite/q/rgba32-1.bmp", "Error: Compressed file not supported yet."},
    {"bmpsuite/q/rgba32-1010102.bmp", "Error: Compressed file not supported yet."},
    {"bmpsuite/q/rgba32-2.bmp", "Error: Compressed file not supported yet."},
    {"bmpsuite/q/rgba32-61754.bmp", "Error: Compressed file not supported yet."},
    {"bmpsuite/q/rgba32-81284.bmp", "Error: Compressed file not supported yet."},
    {"bmpsuite/q/rgba32abf.bmp", "Error: Compressed file not supported yet."},
    {"bmpsuite/q/rgba32h56.bmp", "Error: Compressed file not supported yet."},
    {"bmpsuite/q/rgba64.bmp", "Error: Wrong BMP palette."},
    {"bmpsuite/b/badbitcount.bmp", "Error: support only 16 & 256 colors bmp!"},
    {"bmpsuite/b/badbitssize.bmp", "", 2, 4116, "bmpsuite-pal1"},
    {"bmpsuite/b/baddens1.bmp", "", 2, 4116, "bmpsuite-pal1"},
    {"bmpsuite/b/baddens2.bmp", "", 2, 4116, "bmpsuite-pal1"},
    {"bmpsuite/b/badfilesize.bmp", "", 2, 4116, "bmpsuite-pal1"},
    {"bmpsuite/b/badheadersize.bmp", "", 2, 4116, "bmpsuite-pal1"},
    {"bmpsuite/b/badpalettesize.bmp", "", 256, 8720, "bmpsuite-pal8"},
    {"bmpsuite/b/badplanes.bmp", "", 2, 4116, "bmpsuite-pal1"},
    {"bmpsuite/b/badrle.bmp", "", 253, 8714},
    {"bmpsuite/b/badrle4.bmp", "", 13, 4138},
    {"bmpsuite/b/badrle4bis.bmp", "", 13, 4138},
    {"bmpsuite/b/badrle4ter.bmp", "", 13, 4138},
    {"bmpsuite/b/badrlebis.bmp", "", 253, 8714},
    {"bmpsuite/b/badrleter.bmp", "", 253, 8714},
    {"bmpsuite/b/badwidth.bmp", "Error: Bitmap too large, max 65535 x 65535 px!"},
    {"bmpsuite/b/pal8badindex.bmp", "", 101, 8410},
    {"bmpsuite/b/reallybig.bmp", "Error: support only 16 & 256 colors bmp!"},
    {"bmpsuite/b/rgb16-880.bmp", "Error: Compressed file not supported yet."},
    {"bmpsuite/b/rletopdown.bmp", "Error: RLE bitmap stored top-down is not allowed."},
    {"bmpsuite/b/shortfile.bmp", "Error: Wrong bitmap legth!"},
    {"tools/im-bmp-colors16-gray256.bmp", "", 16, 176},
    {"tools/im-bmp-colors16-pic208.bmp", "", 16, 1328},
    {"tools/im-bmp-gray-grad16.bmp", "Error: support only 16 & 256 colors bmp!"},
    {"tools/im-bmp-gray-gray256.bmp", "Error: support only 16 & 256 colors bmp!"},
    {"tools/im-bmp-palette-col5.bmp", "", 16, 58, "col5"},
    {"tools/im-bmp-palette-grad16.bmp", "", 16, 508, "grad16"},
    {"tools/im-bmp-palette-gray256.bmp", "", 256, 784},
    {"tools/im-bmp-palette-none-gray256.bmp", "", 256, 784},
    {"tools/im-bmp-palette-none-pic208.bmp", "", 256, 3088, "pic208"},
    {"tools/im-bmp-palette-pic208.bmp", "", 256, 3088, "pic208"},
    {"tools/im-bmp-palette-px1.bmp", "", 2, 22, "px1"},
    {"tools/im-bmp-palette-rle-col5.bmp", "", 256, 538, "col5"},
    {"tools/im-bmp-palette-rle-grad16.bmp", "", 256, 1402, "grad16"},
    {"tools/im-bmp-palette-rle-px1.bmp", "", 256, 530, "px1"},
    {"tools/im-bmp-palette-rle-row5.bmp", "", 256, 534, "row5"},
    {"tools/im-bmp-palette-rle-two2c.bmp", "", 256, 690, "two2c"},
    {"tools/im-bmp-palette-row5.bmp", "", 16, 52, "row5"},
    {"tools/im-bmp-palette-two2c.bmp", "", 2, 110, "two2c"},
    {"tools/im-bmp-palettealpha-grad16.bmp", "Error: Compressed file not supported yet."},
    {"tools/im-bmp-rgb565-grad16.bmp", "Error: Compressed file not supported yet."},
    {"tools/im-bmp-truecolor-grad16.bmp", "Error: support only 16 & 256 colors bmp!"},
    {"tools/im-bmp-truecolor-px1.bmp", "Error: Wrong BMP palette."},
    {"tools/im-bmp2-palette-col5.bmp", "", 16, 58, "col5"},
    {"tools/im-bmp2-palette-grad16.bmp", "", 16, 508, "grad16"},
    {"tools/im-bmp2-palette-gray256.bmp", "", 256, 784},
    {"tools/im-bmp2-palette-pic208.bmp", "", 256, 3088, "pic208"},
    {"tools/im-bmp2-palette-px1.bmp", "", 2, 22, "px1"},
    {"tools/im-bmp2-palette-row5.bmp", "", 16, 52, "row5"},
    {"tools/im-bmp2-palette-two2c.bmp", "", 2, 110, "two2c"},
    {"tools/im-bmp3-alpha-grad16.bmp", "Error: Wrong BMP palette."},
    {"tools/im-bmp3-bilevel-grad16.bmp", "", 2, 480},
    {"tools/im-bmp3-colors16-gray256.bmp", "", 16, 176},
    {"tools/im-bmp3-colors16-pic208.bmp", "", 16, 1328},
    {"tools/im-bmp3-gray-grad16.bmp", "Error: support only 16 & 256 colors bmp!"},
    {"tools/im-bmp3-gray-gray256.bmp", "Error: support only 16 & 256 colors bmp!"},
    {"tools/im-bmp3-palette-col5.bmp", "", 16, 58, "col5"},
    {"tools/im-bmp3-palette-grad16.bmp", "", 16, 508, "grad16"},
    {"tools/im-bmp3-palette-gray256.bmp", "", 256, 784},
    {"tools/im-bmp3-palette-none-gray256.bmp", "", 256, 784},
    {"tools/im-bmp3-palette-none-pic208.bmp", "", 256, 3088, "pic208"},
    {"tools/im-bmp3-palette-pic208.bmp", "", 256, 3088, "pic208"},
    {"tools/im-bmp3-palette-px1.bmp", "", 2, 22, "px1"},
    {"tools/im-bmp3-palette-rle-col5.bmp", "", 256, 538, "col5"},
    {"tools/im-bmp3-palette-rle-grad16.bmp", "", 256, 1402, "grad16"},
    {"tools/im-bmp3-palette-rle-px1.bmp", "", 256, 530, "px1"},
    {"tools/im-bmp3-palette-rle-row5.bmp", "", 256, 534, "row5"},
    {"tools/im-bmp3-palette-rle-two2c.bmp", "", 256, 690, "two2c"},
    {"tools/im-bmp3-palette-row5.bmp", "", 16, 52, "row5"},
    {"tools/im-bmp3-palette-two2c.bmp", "", 2, 110, "two2c"},
    {"tools/im-bmp3-truecolor-grad16.bmp", "Error: support only 16 & 256 colors bmp!"},
    {"tools/im-bmp3-truecolor-px1.bmp", "Error: Wrong BMP palette."},
    {"tools/pil-1-grad16.bmp", "", 2, 480},
    {"tools/pil-1-px1.bmp", "", 2, 22},
    {"tools/pil-l-col5.bmp", "", 256, 538},
    {"tools/pil-l-grad16.bmp", "", 256, 1402},
    {"tools/pil-l-gray256.bmp", "", 256, 784, "gray256"},
    {"tools/pil-l-pic208.bmp", "", 256, 3088},
    {"tools/pil-l-px1.bmp", "", 256, 530},
    {"tools/pil-l-row5.bmp", "", 256, 534},
    {"tools/pil-l-two2c.bmp", "", 256, 690},
    {"tools/pil-p-quant16-col5.bmp", "", 256, 538, "col5"},
    {"tools/pil-p-quant16-grad16.bmp", "", 256, 1402, "grad16"},
    {"tools/pil-p-quant16-gray256.bmp", "", 256, 784},
    {"tools/pil-p-quant16-pic208.bmp", "", 256, 3088},
    {"tools/pil-p-quant16-px1.bmp", "", 256, 530, "px1"},
    {"tools/pil-p-quant16-row5.bmp", "", 256, 534, "row5"},
    {"tools/pil-p-quant16-two2c.bmp", "", 256, 690, "two2c"},
    {"tools/pil-p-quant256-gray256.bmp", "", 256, 784, "gray256"},
    {"tools/pil-p-quant256-pic208.bmp", "", 256, 3088, "pic208"},
    {"tools/pil-p-short16-col5.bmp", "", 16, 58, "col5"},
    {"tools/pil-p-short16-grad16.bmp", "", 16, 922, "grad16"},
    {"tools/pil-p-short16-gray256.bmp", "", 16, 304},
    {"tools/pil-p-short16-pic208.bmp", "", 16, 2608},
    {"tools/pil-p-short16-px1.bmp", "", 16, 50, "px1"},
    {"tools/pil-p-short16-row5.bmp", "", 16, 54, "row5"},
    {"tools/pil-p-short16-two2c.bmp", "", 16, 210, "two2c"},
    {"tools/pil-p-web-col5.bmp", "", 256, 538, "col5"},
    {"tools/pil-p-web-grad16.bmp", "", 256, 1402},
    {"tools/pil-p-web-gray256.bmp", "", 256, 784},
    {"tools/pil-p-web-pic208.bmp", "", 256, 3088},
    {"tools/pil-p-web-px1.bmp", "", 256, 530},
    {"tools/pil-p-web-row5.bmp", "", 256, 534, "row5"},
    {"tools/pil-p-web-two2c.bmp", "", 256, 690},
    {"tools/pil-rgb-grad16.bmp", "Error: support only 16 & 256 colors bmp!"},
    {"tools/pil-rgb-px1.bmp", "Error: Wrong BMP palette."},
    {"tools/pil-rgba-grad16.bmp", "Error: Wrong BMP palette."},
    {"tools/pil-rgba-px1.bmp", "Error: Wrong BMP palette."},
    {"tools/pnm-os2-auto-col5.bmp", "", 16, 58, "col5"},
    {"tools/pnm-os2-auto-grad16.bmp", "", 16, 508, "grad16"},
    {"tools/pnm-os2-auto-gray256.bmp", "", 256, 784, "gray256"},
    {"tools/pnm-os2-auto-pic208.bmp", "", 256, 3088, "pic208"},
    {"tools/pnm-os2-auto-row5.bmp", "", 16, 52, "row5"},
    {"tools/pnm-os2-auto-two2c.bmp", "", 2, 110, "two2c"},
    {"tools/pnm-os2-bpp24-grad16.bmp", "Error: Wrong BMP palette."},
    {"tools/pnm-os2-bpp4-px1.bmp", "", 16, 50, "px1"},
    {"tools/pnm-os2-bpp4-two2c.bmp", "", 16, 138, "two2c"},
    {"tools/pnm-os2-bpp8-col5.bmp", "", 256, 538, "col5"},
    {"tools/pnm-os2-bpp8-grad16.bmp", "", 256, 1402, "grad16"},
    {"tools/pnm-os2-bpp8-px1.bmp", "", 256, 530, "px1"},
    {"tools/pnm-os2-bpp8-row5.bmp", "", 256, 534, "row5"},
    {"tools/pnm-os2-bpp8-two2c.bmp", "", 256, 690, "two2c"},
    {"tools/pnm-quant16-win-bpp4-pic208.bmp", "", 16, 1328},
    {"tools/pnm-win-auto-col5.bmp", "", 16, 58, "col5"},
    {"tools/pnm-win-auto-grad16.bmp", "", 16, 508, "grad16"},
    {"tools/pnm-win-auto-gray256.bmp", "", 256, 784, "gray256"},
    {"tools/pnm-win-auto-pic208.bmp", "", 256, 3088, "pic208"},
    {"tools/pnm-win-auto-px1.bmp", "", 2, 22, "px1"},
    {"tools/pnm-win-auto-row5.bmp", "", 16, 52, "row5"},
    {"tools/pnm-win-auto-two2c.bmp", "", 2, 110, "two2c"},
    {"tools/pnm-win-bpp24-grad16.bmp", "Error: support only 16 & 256 colors bmp!"},
    {"tools/pnm-win-bpp4-px1.bmp", "", 16, 50, "px1"},
    {"tools/pnm-win-bpp4-two2c.bmp", "", 16, 138, "two2c"},
    {"tools/pnm-win-bpp8-col5.bmp", "", 256, 538, "col5"},
    {"tools/pnm-win-bpp8-grad16.bmp", "", 256, 1402, "grad16"},
    {"tools/pnm-win-bpp8-px1.bmp", "", 256, 530, "px1"},
    {"tools/pnm-win-bpp8-row5.bmp", "", 256, 534, "row5"},
    {"tools/pnm-win-bpp8-two2c.bmp", "", 256, 690, "two2c"},
    {"pngsuite/xc1n0g08.png", "Error: Broken PNG file: Invalid IHDR data."},
    {"pngsuite/xc9n2c08.png", "Error: Broken PNG file: Invalid IHDR data."},
    {"pngsuite/xcrn0g04.png", "Error: Wrong format of file - in.png"},
    {"pngsuite/xcsn0g01.png", "Error: Broken PNG file: IDAT: CRC error."},
    {"pngsuite/xd0n2c08.png", "Error: Broken PNG file: Invalid IHDR data."},
    {"pngsuite/xd3n2c08.png", "Error: Broken PNG file: Invalid IHDR data."},
    {"pngsuite/xd9n2c08.png", "Error: Broken PNG file: Invalid IHDR data."},
    {"pngsuite/xdtn0g01.png", "Error: Broken PNG file: IEND: out of place."},
    {"pngsuite/xhdn0g08.png", "Error: Broken PNG file: IHDR: CRC error."},
    {"pngsuite/xlfn0g04.png", "Error: Wrong format of file - in.png"},
    {"pngsuite/xs1n0g01.png", "Error: Wrong format of file - in.png"},
    {"pngsuite/xs2n0g01.png", "Error: Wrong format of file - in.png"},
    {"pngsuite/xs4n0g01.png", "Error: Wrong format of file - in.png"},
    {"pngsuite/xs7n0g01.png", "Error: Wrong format of file - in.png"},
};

std::optional<Expected> listedOutcome(const std::string& file) {
  for (const Expected& expected : kListed) {
    if (expected.file == file) return expected;
  }
  return std::nullopt;
}

uint32_t readBe32(const std::vector<uint8_t>& bytes, size_t at) {
  if (at + 4 > bytes.size()) return 0;
  return uint32_t{bytes[at]} << 24 | uint32_t{bytes[at + 1]} << 16 | uint32_t{bytes[at + 2]} << 8 |
         bytes[at + 3];
}

// The entries of a PNG's PLTE chunk, found by walking its chunks.
int paletteEntries(const std::vector<uint8_t>& png) {
  for (size_t at = 8; at + 8 <= png.size();) {
    const uint32_t length = readBe32(png, at);
    if (std::equal(png.begin() + at + 4, png.begin() + at + 8, "PLTE")) {
      return static_cast<int>(length / 3);
    }
    at += uint64_t{length} + 12;
  }
  return 0;
}

// What a PngSuite file gives, by its header: palette pictures, and grey ones of up to 8 bits,
// convert with their palette or a ramp of 2^depth greys; every other colour type and depth
// needs a palette built.
Expected pngOutcome(const std::string& file, const std::vector<uint8_t>& png) {
  const uint32_t width = readBe32(png, 16), height = readBe32(png, 20);
  const int depth = png.size() > 25 ? png[24] : 0, colourType = png.size() > 25 ? png[25] : 0;
  Expected expected;
  expected.file = file;
  if (colourType != 3 && !(colourType == 0 && depth <= 8)) {
    static const std::map<int, std::string> kTypeNames = {
        {0, "grayscale"}, {2, "RGB"}, {4, "grayscale + alpha"}, {6, "RGBA"}};
    expected.error = "Error: " + std::to_string(depth) + "-bit " + kTypeNames.at(colourType) +
                     " PNG needs a palette built; palette and grayscale PNGs up to 8 bits "
                     "convert as they are.";
    return expected;
  }
  expected.colourCount = colourType == 3 ? paletteEntries(png) : 1 << depth;
  const size_t workWidth = depth < 8 ? (width + 1) / 2 : width;
  expected.vkmLength = 16 + 2 * size_t(expected.colourCount) + height * (workWidth + workWidth % 2);
  return expected;
}

// The outcome of each file: its row in the table above, or its folder's rule. Nothing for a
// file that neither gives.
std::optional<Expected> expectedOutcome(const std::string& file) {
  if (std::optional<Expected> listed = listedOutcome(file)) return listed;
  // Paint.NET writes its BMPs with bit-field compression.
  if (file.starts_with("paintnet/")) {
    return Expected{file, "Error: Compressed file not supported yet."};
  }
  if (file.starts_with("pngsuite/")) return pngOutcome(file, testing::readBytes(kCorpusDir / file));
  return std::nullopt;
}

// Every BMP and PNG file of the corpus, by its path under the corpus folder; none when the
// folder is absent.
std::vector<std::string> corpusFiles() {
  std::vector<std::string> files;
  if (!testing::fs::is_directory(kCorpusDir)) return files;
  for (const auto& entry : testing::fs::recursive_directory_iterator(kCorpusDir)) {
    const std::string extension = entry.path().extension().string();
    if (extension != ".bmp" && extension != ".png") continue;
    files.push_back(testing::fs::relative(entry.path(), kCorpusDir).generic_string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::string caseName(const ::testing::TestParamInfo<std::string>& info) {
  std::string name = info.param;
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

// The colour words a PNG shows, read through libpng's own expansion to RGBA rather than the
// index path the conversion takes.
std::vector<uint16_t> pngColours(const std::vector<uint8_t>& file) {
  PngReader reader(file);
  const Outcome<PngError> started = reader.readFormat();
  EXPECT_TRUE(started.ok()) << pngErrorText(started.error());
  const PngFormat& format = reader.format();
  std::vector<std::vector<uint8_t>> rows(format.height,
                                         std::vector<uint8_t>(4 * size_t{format.width}));
  std::vector<uint8_t*> pointers;
  for (std::vector<uint8_t>& row : rows) pointers.push_back(row.data());
  const Outcome<PngError> read = reader.readRgbaRows(pointers);
  EXPECT_TRUE(read.ok()) << pngErrorText(read.error());
  std::vector<uint16_t> colours;
  for (const std::vector<uint8_t>& row : rows) {
    for (size_t at = 0; at < row.size(); at += 4) {
      colours.push_back(packColourWord(scaleComponent(row[at]), scaleComponent(row[at + 1]),
                                       scaleComponent(row[at + 2]), true));
    }
  }
  return colours;
}

// The picture a VKM file shows: each pixel's colour word, or 0xFFFF for an index beyond the
// palette.
std::vector<uint16_t> shownColours(const std::vector<uint8_t>& vkm) {
  const Result<VkmImage, VkmError> decoded = decodeVkmFile(vkm);
  EXPECT_TRUE(decoded.ok()) << vkmErrorText(decoded.error());
  std::vector<uint16_t> colours;
  if (!decoded) return colours;
  const VkmImage& image = *decoded;
  for (uint32_t y = 0; y < image.height; ++y) {
    for (uint32_t x = 0; x < image.width; ++x) {
      const uint8_t index = image.pixelIndex(x, y);
      colours.push_back(index < image.colours.size() ? image.colours[index] : 0xFFFF);
    }
  }
  return colours;
}

std::vector<std::string> errorLines(const std::string& report) {
  std::vector<std::string> lines;
  size_t start = 0;
  while ((start = report.find("Error: ", start)) != std::string::npos) {
    const size_t end = report.find('\n', start);
    lines.push_back(report.substr(start, end == std::string::npos ? end : end - start));
    start = end == std::string::npos ? report.size() : end;
  }
  return lines;
}

// One corpus file converted in a folder of its own, as "in.bmp" or "in.png".
struct CorpusRun {
  testing::TempDir dir;
  std::string input;
  testing::ProgramResult result;

  CorpusRun(const std::string& file, std::vector<std::string> switches) {
    const path source = kCorpusDir / file;
    input = "in" + source.extension().string();
    testing::fs::copy_file(source, dir / input);
    switches.insert(switches.begin(), input);
    result = testing::runProgram(switches, testing::inDirectory(dir.path()));
  }
  std::vector<uint8_t> vkm() const { return testing::readBytes(dir / "in.vkm"); }
};

TEST(CorpusTest, EveryListedFileExists) {
  if (!testing::fs::is_directory(kCorpusDir))
    QUILLPIX_SKIP_OUTSIDE_CI("no corpus at " << kCorpusDir);
  for (const Expected& expected : kListed) {
    EXPECT_TRUE(testing::fs::exists(kCorpusDir / expected.file)) << expected.file;
  }
}

class CorpusFileTest : public ::testing::TestWithParam<std::string> {};
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CorpusFileTest);

TEST_P(CorpusFileTest, EndsAsExpected) {
  const std::optional<Expected> outcome = expectedOutcome(GetParam());
  ASSERT_TRUE(outcome) << GetParam() << " has no expected outcome";
  const Expected& expected = *outcome;
  const CorpusRun run(expected.file, {"--debug"});
  const testing::ProgramResult& result = run.result;
  EXPECT_EQ(result.err, "");
  const std::vector<std::string> errors = errorLines(result.out);
  if (!expected.error.empty()) {
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(errors, std::vector<std::string>{expected.error});
    EXPECT_EQ(run.dir.entries(), std::vector<std::string>{run.input});
    return;
  }
  EXPECT_EQ(result.status, 0);
  EXPECT_TRUE(errors.empty()) << errors.front();
  const std::vector<uint8_t> vkm = run.vkm();
  ASSERT_EQ(vkm.size(), expected.vkmLength);
  EXPECT_EQ(std::vector<uint8_t>(vkm.begin(), vkm.begin() + 5),
            (std::vector<uint8_t>{0x7F, 'V', 'K', 'M', 3}));
  EXPECT_EQ(readLe16(vkm, 14), 2 * expected.colourCount);
  const std::vector<uint8_t> source = testing::readBytes(kCorpusDir / expected.file);
  if (run.input == "in.png") {
    const uint8_t depth = source[24];  // IHDR: width and height big-endian at 16 and 20
    EXPECT_EQ(vkm[7], depth <= 4 ? 1 : 2);
    EXPECT_EQ(readLe16(vkm, 8), source[18] << 8 | source[19]);
    EXPECT_EQ(readLe16(vkm, 10), source[22] << 8 | source[23]);
    EXPECT_TRUE(shownColours(vkm) == pngColours(source)) << "the pixels differ from libpng's";
    return;
  }
  const bool coreHeader = readLe32(source, 14) == 12;
  const uint16_t bitCount = readLe16(source, coreHeader ? 24 : 28);
  EXPECT_EQ(vkm[7], bitCount <= 4 ? 1 : 2);
  EXPECT_EQ(readLe16(vkm, 8), coreHeader ? readLe16(source, 18) : readLe32(source, 18));
  EXPECT_EQ(readLe16(vkm, 10), coreHeader ? readLe16(source, 20)
                                          : std::abs(static_cast<int32_t>(readLe32(source, 22))));
  if (expected.picture.empty()) return;
  // The first file listed with the same picture is the one all others must look like.
  for (const Expected& first : kListed) {
    if (first.picture != expected.picture) continue;
    if (first.file != expected.file) {
      const CorpusRun reference(first.file, {});
      EXPECT_TRUE(shownColours(reference.vkm()) == shownColours(vkm))
          << "shows another picture than " << first.file;
    }
    break;
  }
}

// With --colors=256 every file that holds a readable picture converts, true-colour ones too;
// refused are only the broken files, compressions other than run-length and bit fields (JPEG,
// PNG, Huffman, RLE24), the 64-bit image, and sizes the output header cannot hold.
const std::map<std::string, std::string> kRefusedWithColours = {
    {"bmpsuite/b/badbitcount.bmp", "Error: support only 16 & 256 colors bmp!"},
    {"bmpsuite/b/badwidth.bmp", "Error: Bitmap too large, max 65535 x 65535 px!"},
    {"bmpsuite/b/reallybig.bmp", "Error: Bitmap too large, max 65535 x 65535 px!"},
    {"bmpsuite/b/rletopdown.bmp", "Error: RLE bitmap stored top-down is not allowed."},
    {"bmpsuite/b/shortfile.bmp", "Error: Wrong bitmap legth!"},
    {"bmpsuite/q/pal1huffmsb.bmp", "Error: Compressed file not supported yet."},
    {"bmpsuite/q/rgb24jpeg.bmp", "Error: Compressed file not supported yet."},
    {"bmpsuite/q/rgb24png.bmp", "Error: Compressed file not supported yet."},
    {"bmpsuite/q/rgb24rle24.bmp", "Error: Compressed file not supported yet."},
    {"bmpsuite/q/rgba64.bmp", "Error: support only 16 & 256 colors bmp!"},
    {"pngsuite/xc1n0g08.png", "Error: Broken PNG file: Invalid IHDR data."},
    {"pngsuite/xc9n2c08.png", "Error: Broken PNG file: Invalid IHDR data."},
    {"pngsuite/xcrn0g04.png", "Error: Wrong format of file - in.png"},
    {"pngsuite/xcsn0g01.png", "Error: Broken PNG file: IDAT: CRC error."},
    {"pngsuite/xd0n2c08.png", "Error: Broken PNG file: Invalid IHDR data."},
    {"pngsuite/xd3n2c08.png", "Error: Broken PNG file: Invalid IHDR data."},
    {"pngsuite/xd9n2c08.png", "Error: Broken PNG file: Invalid IHDR data."},
    {"pngsuite/xdtn0g01.png", "Error: Broken PNG file: IEND: out of place."},
    {"pngsuite/xhdn0g08.png", "Error: Broken PNG file: IHDR: CRC error."},
    {"pngsuite/xlfn0g04.png", "Error: Wrong format of file - in.png"},
    {"pngsuite/xs1n0g01.png", "Error: Wrong format of file - in.png"},
    {"pngsuite/xs2n0g01.png", "Error: Wrong format of file - in.png"},
    {"pngsuite/xs4n0g01.png", "Error: Wrong format of file - in.png"},
    {"pngsuite/xs7n0g01.png", "Error: Wrong format of file - in.png"},
};

TEST_P(CorpusFileTest, ConvertsWithColoursUnlessBroken) {
  const std::string& file = GetParam();
  const CorpusRun run(file, {"--colors=256"});
  const std::vector<std::string> errors = errorLines(run.result.out);
  const auto refused = kRefusedWithColours.find(file);
  if (refused != kRefusedWithColours.end()) {
    EXPECT_EQ(run.result.status, 1);
    EXPECT_EQ(errors, std::vector<std::string>{refused->second});
    return;
  }
  ASSERT_EQ(run.result.status, 0) << run.result.out;
  const std::vector<uint16_t> colours = shownColours(run.vkm());
  EXPECT_EQ(std::count(colours.begin(), colours.end(), 0xFFFF), 0) << "index beyond the palette";
  // Paint.NET's copies of PngSuite's pictures with samples of 8 bits or fewer hold the same
  // pixels (it reduces 16-bit samples to 8 its own way).
  if (!file.starts_with("paintnet/") || file.ends_with("16.bmp")) return;
  const std::string twin = "pngsuite/" + file.substr(9, file.size() - 13) + ".png";
  const CorpusRun twinRun(twin, {"--colors=256"});
  ASSERT_EQ(twinRun.result.status, 0) << twin;
  EXPECT_TRUE(colours == shownColours(twinRun.vkm())) << "shows another picture than " << twin;
}

// Which pixels of a corpus file are opaque: a PNG's by its alpha as libpng expands it (tRNS
// included), every BMP pixel that converts without --colors.
std::vector<bool> opaquePixels(const std::string& file, size_t pixels) {
  if (!file.ends_with(".png")) return std::vector<bool>(pixels, true);
  const std::vector<uint8_t> bytes = testing::readBytes(kCorpusDir / file);
  PngReader reader(bytes);
  EXPECT_TRUE(reader.readFormat());
  const PngFormat& format = reader.format();
  std::vector<std::vector<uint8_t>> rows(format.height,
                                         std::vector<uint8_t>(4 * size_t{format.width}));
  std::vector<uint8_t*> pointers;
  for (std::vector<uint8_t>& row : rows) pointers.push_back(row.data());
  EXPECT_TRUE(reader.readRgbaRows(pointers));
  std::vector<bool> opaque;
  for (const std::vector<uint8_t>& row : rows) {
    for (size_t at = 3; at < row.size(); at += 4) opaque.push_back(row[at] >= 128);
  }
  return opaque;
}

// A picture that converts as it is shows the same levels with --colors=256, and with
// --colors=N for N its own number of colours (one more with transparent pixels): the palette
// is then its colours, each pixel takes its own.
TEST_P(CorpusFileTest, ColoursThatFitKeepTheirLevels) {
  const std::optional<Expected> outcome = expectedOutcome(GetParam());
  ASSERT_TRUE(outcome);
  if (!outcome->error.empty()) return;
  const CorpusRun plain(GetParam(), {});
  ASSERT_EQ(plain.result.status, 0);
  const std::vector<uint16_t> levels = shownColours(plain.vkm());
  const std::vector<bool> opaque = opaquePixels(GetParam(), levels.size());
  ASSERT_EQ(opaque.size(), levels.size());
  std::set<uint16_t> distinct;
  bool transparent = false;
  for (size_t i = 0; i < levels.size(); ++i) {
    if (!opaque[i]) transparent = true;
    // An index beyond the palette has no levels to keep.
    if (opaque[i] && levels[i] != 0xFFFF) distinct.insert(levels[i]);
  }
  const int fitting = static_cast<int>(distinct.size()) + (transparent ? 1 : 0);
  for (int colours : {256, std::max(2, fitting)}) {
    if (fitting > colours) continue;
    const CorpusRun reduced(GetParam(), {"--colors=" + std::to_string(colours)});
    ASSERT_EQ(reduced.result.status, 0) << reduced.result.out;
    EXPECT_NE(reduced.result.out.find("dither none (exact colors)"), std::string::npos)
        << "--colors=" << colours;
    const std::vector<uint16_t> shown = shownColours(reduced.vkm());
    ASSERT_EQ(shown.size(), levels.size());
    size_t differing = 0;
    for (size_t i = 0; i < levels.size(); ++i) {
      if (opaque[i] && levels[i] != 0xFFFF && shown[i] != levels[i]) ++differing;
    }
    EXPECT_EQ(differing, 0u) << "pixels off their levels with --colors=" << colours;
  }
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusFileTest, ::testing::ValuesIn(corpusFiles()), caseName);

}  // namespace
}  // namespace quillpix
