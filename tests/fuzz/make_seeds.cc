// Writes starting points for the fuzz targets into a folder per kind: small BMP fixtures of the
// kinds the tests build (bmp/), PNG files of every colour type and bit depth (png/), the VKM files
// the BMP fixtures convert to (vkm/), and a palette file of each format (palette/).
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/input_file.h"
#include "convert/conversion.h"
#include "png/png_codec.h"
#include "tests/bmp_builder.h"

using quillpix::testing::BmpBuilder;

namespace {

bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() ||
      std::fclose(file) != 0) {
    std::perror(path.c_str());
    return false;
  }
  return true;
}

std::vector<uint8_t> bytesOf(std::string_view text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

// The VKM file a BMP converts to without switches; nothing when it is refused.
std::optional<std::vector<uint8_t>> vkmOf(const std::vector<uint8_t>& bmp) {
  std::optional<quillpix::ByteBuffer> image = quillpix::makeFileImage(bmp);
  if (!image) return std::nullopt;
  const quillpix::Conversion conversion =
      quillpix::decodeConversion(std::move(*image), quillpix::ConversionSettings{});
  if (conversion.failure) return std::nullopt;
  return quillpix::encodeVkmFile(conversion.image);
}

// A 5 x 3 PNG of `type` and `depth`, its samples a pattern, with transparency where asked.
std::optional<std::vector<uint8_t>> pngSeed(quillpix::PngColourType type, int depth,
                                            bool interlaced, bool transparency) {
  using quillpix::PngColourType;
  quillpix::PngFormat format;
  format.width = 5, format.height = 3;
  format.colourType = type, format.bitDepth = depth, format.interlaced = interlaced;
  // A palette of 20 entries leaves room for 8-bit indices beyond it, which the fuzzer may try
  // (libpng writes none).
  const size_t entries = depth < 8 ? size_t{1} << depth : 20;
  if (type == PngColourType::kPalette) {
    for (size_t i = 0; i < entries; ++i) {
      format.palette.push_back({static_cast<uint8_t>(i * 13), static_cast<uint8_t>(255 - i * 7),
                                static_cast<uint8_t>(i * 29)});
    }
    if (transparency) format.paletteAlpha = {0, 128};
  } else if (transparency && (type == PngColourType::kGrey || type == PngColourType::kRgb)) {
    format.transparentSamples = {{1, 1, 1}};
  }
  if (interlaced) format.text = {{"Comment", "seed"}};
  const uint64_t rowBytes = format.rowBytes();
  return quillpix::encodePng(format, [&](uint32_t y, uint8_t* row) {
    for (uint64_t i = 0; i < rowBytes; ++i) {
      const uint64_t value = i * 37 + y * 11 + 1;
      row[i] =
          static_cast<uint8_t>(type == PngColourType::kPalette && depth == 8 ? value % 20 : value);
    }
  });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds <directory>\n");
    return 2;
  }
  const std::string root = argv[1];
  for (const char* kind : {"bmp", "png", "vkm", "palette"}) {
    std::error_code error;
    std::filesystem::create_directories(root + "/" + kind, error);
    if (error) {
      std::fprintf(stderr, "%s/%s: %s\n", root.c_str(), kind, error.message().c_str());
      return 1;
    }
  }
  std::vector<BmpBuilder> seeds(13);
  seeds[0].width = 3, seeds[0].height = 2, seeds[0].colours = quillpix::testing::greyRamp(4);
  seeds[0].storedRows = {{1, 2, 3}, {10, 11, 12}};
  seeds[1].bitCount = 4, seeds[1].width = 5, seeds[1].colours = quillpix::testing::greyRamp(16);
  seeds[2] = seeds[1], seeds[2].infoHeaderSize = 124;
  seeds[3] = seeds[0], seeds[3].height = -2;
  seeds[4].width = 7, seeds[4].height = 3, seeds[4].colours = quillpix::testing::greyRamp(256);
  seeds[4].biClrUsed = 0, seeds[4].fillByte = 0x5A;
  seeds[5].bitCount = 4, seeds[5].width = 1, seeds[5].height = 4, seeds[5].biClrUsed = 0;
  seeds[5].colours = quillpix::testing::greyRamp(16);
  seeds[6].bitCount = 24, seeds[6].width = 2, seeds[6].height = 2;
  seeds[7] = seeds[0], seeds[7].biCompression = 1;
  seeds[7].pixelData = {0x02, 0x01, 0x00, 0x00, 0x00, 0x03, 0x01, 0x02, 0x03, 0x00, 0x00, 0x01};
  seeds[8] = seeds[1], seeds[8].biCompression = 2, seeds[8].height = 3;
  seeds[8].pixelData = {0x07, 0x12, 0x00, 0x02, 0x01, 0x01, 0x00, 0x03, 0x12, 0x30, 0x00, 0x01};
  seeds[9].bitCount = 1, seeds[9].width = 11, seeds[9].height = 2;
  seeds[9].colours = quillpix::testing::greyRamp(2), seeds[9].fillByte = 0xA5;
  seeds[10] = seeds[9], seeds[10].bitCount = 2, seeds[10].colours = quillpix::testing::greyRamp(4);
  seeds[11] = seeds[1], seeds[11].infoHeaderSize = 12;
  seeds[12] = seeds[0], seeds[12].infoHeaderSize = 16, seeds[12].height = 3;
  for (size_t i = 0; i < seeds.size(); ++i) {
    const std::string name = "fixture" + std::to_string(i);
    const std::vector<uint8_t> bmp = seeds[i].build();
    if (!writeFile(root + "/bmp/" + name + ".bmp", bmp)) return 1;
    const std::optional<std::vector<uint8_t>> vkm = vkmOf(bmp);
    if (vkm && !writeFile(root + "/vkm/" + name + ".vkm", *vkm)) return 1;
  }
  using quillpix::PngColourType;
  struct PngSeed {
    const char* name;
    PngColourType type;
    int depth;
    bool interlaced, transparency;
  };
  const PngSeed pngs[] = {
      {"grey1", PngColourType::kGrey, 1, false, false},
      {"grey2", PngColourType::kGrey, 2, false, true},
      {"grey4", PngColourType::kGrey, 4, true, true},
      {"grey8", PngColourType::kGrey, 8, false, false},
      {"grey16", PngColourType::kGrey, 16, false, true},
      {"palette1", PngColourType::kPalette, 1, false, false},
      {"palette2", PngColourType::kPalette, 2, false, true},
      {"palette4", PngColourType::kPalette, 4, false, false},
      {"palette8", PngColourType::kPalette, 8, true, true},
      {"rgb8", PngColourType::kRgb, 8, false, true},
      {"rgb16", PngColourType::kRgb, 16, false, false},
      {"grey-alpha8", PngColourType::kGreyAlpha, 8, false, false},
      {"rgba8", PngColourType::kRgba, 8, true, false},
      {"rgba16", PngColourType::kRgba, 16, false, false},
  };
  for (const PngSeed& seed : pngs) {
    const std::optional<std::vector<uint8_t>> png =
        pngSeed(seed.type, seed.depth, seed.interlaced, seed.transparency);
    if (!png) {
      std::fprintf(stderr, "%s: libpng refused the format\n", seed.name);
      return 1;
    }
    if (!writeFile(root + "/png/" + seed.name + ".png", *png)) return 1;
  }
  // Palette files of each text format and an Adobe table, for the palette readers.
  std::vector<uint8_t> adobe(772, 0);
  for (size_t i = 0; i < 768; ++i) adobe[i] = static_cast<uint8_t>(i * 7);
  adobe[769] = 20, adobe[771] = 3;
  const std::pair<std::string, std::vector<uint8_t>> palettes[] = {
      {"palette.gpl", bytesOf("GIMP Palette\nName: seed\nColumns: 4\n#\n  0   0   0\tblack\n"
                              "255 255 255\twhite\n200 100  50\n")},
      {"palette.pal", bytesOf("JASC-PAL\r\n0100\r\n3\r\n0 0 0\r\n255 0 0\r\n0 0 255\r\n")},
      {"palette.hex", bytesOf("#000000\nff8800\n\n00ff88\n")},
      {"palette.act", adobe},
  };
  for (const auto& [name, bytes] : palettes) {
    if (!writeFile(root + "/palette/" + name, bytes)) return 1;
  }
  return 0;
}
