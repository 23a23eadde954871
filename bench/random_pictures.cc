// Writes a seeded set of random pictures and palette files for bench/compare_runs.sh: PNG of
// every colour type and bit depth, palette and true-colour BMP in most header layouts, RLE among
// them, with and without transparency, 1x1, odd widths, tall and wide; palette files of every
// kind the converter reads, a few broken ones among them.
//   random_pictures <picture folder> <palette folder> <count> [seed]
// The same seed gives the same files byte for byte. The writers here are deliberately separate
// from the project's own, so that a change in the project cannot change its inputs.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// splitmix64: every picture draws from its own stream, so adding pictures keeps the others.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  uint32_t below(uint32_t n) { return static_cast<uint32_t>(next() % n); }
  bool chance(uint32_t percent) { return below(100) < percent; }
  uint16_t sample() { return static_cast<uint16_t>(next() >> 48); }

 private:
  uint64_t state_;
};

struct Rgba16 {
  uint16_t red = 0, green = 0, blue = 0, alpha = 0xFFFF;
};

struct Rgb8 {
  uint8_t red = 0, green = 0, blue = 0;
};

// A picture of 16-bit samples: 8-bit files keep the high bytes.
struct Picture {
  uint32_t width = 0, height = 0;
  std::vector<Rgba16> pixels;
  Rgba16& at(uint32_t x, uint32_t y) { return pixels[size_t{y} * width + x]; }
};

// A palette picture: indices into `colours`; `alphas` (when not empty) per entry.
struct Indexed {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> indices;
  std::vector<Rgb8> colours;
  std::vector<uint8_t> alphas;
};

uint16_t wide(uint8_t sample) {
  return static_cast<uint16_t>(sample * 257);
}

// An 8-bit component that lies exactly on one of the target's 25 levels.
uint8_t levelComponent(Random& random) {
  return static_cast<uint8_t>((random.below(25) * 255 + 12) / 24);
}

Rgb8 randomColour(Random& random, bool onLevels) {
  if (onLevels) return {levelComponent(random), levelComponent(random), levelComponent(random)};
  const uint64_t bits = random.next();
  return {static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8),
          static_cast<uint8_t>(bits >> 16)};
}

// ---- byte helpers

void appendBe16(Bytes& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value));
}
void appendBe32(Bytes& out, uint32_t value) {
  appendBe16(out, value >> 16);
  appendBe16(out, value & 0xFFFF);
}
void appendLe16(Bytes& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}
void appendLe32(Bytes& out, uint32_t value) {
  appendLe16(out, value & 0xFFFF);
  appendLe16(out, value >> 16);
}
void appendText(Bytes& out, const std::string& text) {
  out.insert(out.end(), text.begin(), text.end());
}
Bytes textBytes(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

bool writeFile(const std::string& path, const Bytes& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    std::perror(path.c_str());
    return false;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  if (std::fclose(file) != 0 || !written) {
    std::perror(path.c_str());
    return false;
  }
  return true;
}

// ---- PNG, with stored (uncompressed) deflate blocks: no compressor whose output could change

uint32_t crc32(const uint8_t* data, size_t size, uint32_t crc = 0) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> entries{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      entries[n] = c;
    }
    return entries;
  }();
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

void appendChunk(Bytes& png, const char* type, const Bytes& data) {
  appendBe32(png, static_cast<uint32_t>(data.size()));
  Bytes body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  png.insert(png.end(), body.begin(), body.end());
  appendBe32(png, crc32(body.data(), body.size()));
}

Bytes storedZlib(const Bytes& raw) {
  Bytes out = {0x78, 0x01};
  size_t done = 0;
  do {
    const size_t size = std::min<size_t>(65535, raw.size() - done);
    out.push_back(done + size == raw.size() ? 1 : 0);
    appendLe16(out, static_cast<uint32_t>(size));
    appendLe16(out, static_cast<uint32_t>(~size & 0xFFFF));
    out.insert(out.end(), raw.begin() + done, raw.begin() + done + size);
    done += size;
  } while (done < raw.size());
  uint32_t a = 1, b = 0;
  for (uint8_t byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  appendBe32(out, (b << 16) | a);
  return out;
}

struct PngLayout {
  uint8_t colourType = 2;  // 0 grey, 2 RGB, 3 palette, 4 grey + alpha, 6 RGBA
  uint8_t bitDepth = 8;
};

// Packs samples of `bits` bits into a row, high bits first, as PNG and BMP both store them.
class BitPacker {
 public:
  BitPacker(Bytes& out, uint32_t bits) : out_(out), bits_(bits) {}
  void put(uint32_t value) {
    if (bits_ == 16) {
      appendBe16(out_, value);
      return;
    }
    if (used_ == 0) out_.push_back(0);
    used_ += bits_;
    out_.back() |= static_cast<uint8_t>(value << (8 - used_));
    if (used_ == 8) used_ = 0;
  }
  void finish() { used_ = 0; }

 private:
  Bytes& out_;
  uint32_t bits_;
  uint32_t used_ = 0;
};

Bytes pngFile(uint32_t width, uint32_t height, PngLayout layout, const Bytes& raw,
              const std::vector<Rgb8>& palette, const Bytes& transparency) {
  Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  Bytes header;
  appendBe32(header, width);
  appendBe32(header, height);
  header.insert(header.end(), {layout.bitDepth, layout.colourType, 0, 0, 0});
  appendChunk(png, "IHDR", header);
  if (!palette.empty()) {
    Bytes entries;
    for (const Rgb8& colour : palette)
      entries.insert(entries.end(), {colour.red, colour.green, colour.blue});
    appendChunk(png, "PLTE", entries);
  }
  if (!transparency.empty()) appendChunk(png, "tRNS", transparency);
  appendChunk(png, "IDAT", storedZlib(raw));
  appendChunk(png, "IEND", {});
  return png;
}

// A true-colour or grey PNG of `picture`; `keyed` adds a tRNS colour key taken from a pixel.
Bytes directPng(const Picture& picture, PngLayout layout, bool keyed) {
  const uint32_t depth = layout.bitDepth;
  auto scale = [&](uint16_t sample) { return depth == 16 ? sample : sample >> (16 - depth); };
  auto grey = [&](const Rgba16& p) {
    return static_cast<uint16_t>((uint32_t{p.red} * 3 + uint32_t{p.green} * 4 + p.blue) / 8);
  };
  Bytes raw;
  for (uint32_t y = 0; y < picture.height; ++y) {
    raw.push_back(0);
    BitPacker packer(raw, depth);
    for (uint32_t x = 0; x < picture.width; ++x) {
      const Rgba16& p = picture.pixels[size_t{y} * picture.width + x];
      if (layout.colourType == 0 || layout.colourType == 4) {
        packer.put(scale(grey(p)));
      } else {
        packer.put(scale(p.red));
        packer.put(scale(p.green));
        packer.put(scale(p.blue));
      }
      if (layout.colourType == 4 || layout.colourType == 6) packer.put(scale(p.alpha));
    }
    packer.finish();
  }
  Bytes transparency;
  if (keyed) {
    const Rgba16& p = picture.pixels[picture.pixels.size() / 2];
    if (layout.colourType == 0) {
      appendBe16(transparency, scale(grey(p)));
    } else {
      appendBe16(transparency, scale(p.red));
      appendBe16(transparency, scale(p.green));
      appendBe16(transparency, scale(p.blue));
    }
  }
  return pngFile(picture.width, picture.height, layout, raw, {}, transparency);
}

Bytes palettePng(const Indexed& picture, uint8_t bitDepth) {
  Bytes raw;
  for (uint32_t y = 0; y < picture.height; ++y) {
    raw.push_back(0);
    BitPacker packer(raw, bitDepth);
    for (uint32_t x = 0; x < picture.width; ++x)
      packer.put(picture.indices[size_t{y} * picture.width + x]);
    packer.finish();
  }
  return pngFile(picture.width, picture.height, {3, bitDepth}, raw, picture.colours,
                 picture.alphas);
}

// ---- BMP

struct BmpLayout {
  uint32_t infoSize = 40;  // 12 (OS/2 core), 40, 108 or 124
  uint16_t bitCount = 8;
  uint32_t compression = 0;  // 0 none, 1 RLE8, 2 RLE4, 3 bit fields
  bool topDown = false;
  std::array<uint32_t, 4> masks{};  // red, green, blue, alpha with bit fields
};

Bytes bmpFile(uint32_t width, uint32_t height, const BmpLayout& layout,
              const std::vector<Rgb8>& table, uint32_t clrUsed, const Bytes& pixels) {
  const bool core = layout.infoSize == 12;
  const bool masksAfterHeader = layout.compression == 3 && layout.infoSize == 40;
  const uint32_t tableOffset = 14 + layout.infoSize + (masksAfterHeader ? 12 : 0);
  const uint32_t pixelOffset = tableOffset + (core ? 3 : 4) * static_cast<uint32_t>(table.size());
  Bytes bmp = {'B', 'M'};
  appendLe32(bmp, pixelOffset + static_cast<uint32_t>(pixels.size()));
  appendLe32(bmp, 0);
  appendLe32(bmp, pixelOffset);
  appendLe32(bmp, layout.infoSize);
  if (core) {
    appendLe16(bmp, width);
    appendLe16(bmp, height);
    appendLe16(bmp, 1);
    appendLe16(bmp, layout.bitCount);
  } else {
    appendLe32(bmp, width);
    appendLe32(bmp, layout.topDown ? static_cast<uint32_t>(-static_cast<int64_t>(height)) : height);
    appendLe16(bmp, 1);
    appendLe16(bmp, layout.bitCount);
    appendLe32(bmp, layout.compression);
    appendLe32(bmp, static_cast<uint32_t>(pixels.size()));
    appendLe32(bmp, 2835);
    appendLe32(bmp, 2835);
    appendLe32(bmp, clrUsed);
    appendLe32(bmp, 0);
    if (layout.infoSize >= 108 || masksAfterHeader) {
      for (int i = 0; i < (masksAfterHeader ? 3 : 4); ++i) appendLe32(bmp, layout.masks[i]);
    }
    if (layout.infoSize >= 108) {
      appendLe32(bmp, 0x73524742);        // 'sRGB'
      bmp.insert(bmp.end(), 36 + 12, 0);  // end points and gamma, unused with sRGB
    }
    if (layout.infoSize == 124) bmp.insert(bmp.end(), 16, 0);  // intent, profile, reserved
  }
  for (const Rgb8& colour : table) {
    bmp.insert(bmp.end(), {colour.blue, colour.green, colour.red});
    if (!core) bmp.push_back(0);
  }
  bmp.insert(bmp.end(), pixels.begin(), pixels.end());
  return bmp;
}

// File row order: bottom row first unless top-down.
uint32_t sourceRow(const BmpLayout& layout, uint32_t height, uint32_t fileRow) {
  return layout.topDown ? fileRow : height - 1 - fileRow;
}

Bytes storedIndexRows(const Indexed& picture, const BmpLayout& layout) {
  Bytes pixels;
  for (uint32_t r = 0; r < picture.height; ++r) {
    const size_t start = pixels.size();
    BitPacker packer(pixels, layout.bitCount);
    const uint32_t y = sourceRow(layout, picture.height, r);
    for (uint32_t x = 0; x < picture.width; ++x)
      packer.put(picture.indices[size_t{y} * picture.width + x]);
    while ((pixels.size() - start) % 4 != 0) pixels.push_back(0);
  }
  return pixels;
}

// Run-length rows: runs of one index, literal stretches of three or more and, now and then, a
// delta that skips pixels (they take the background index).
Bytes runLengthRows(const Indexed& picture, bool fourBits, Random& random) {
  Bytes out;
  const uint32_t width = picture.width;
  for (uint32_t r = 0; r < picture.height; ++r) {
    const uint8_t* row = &picture.indices[size_t{picture.height - 1 - r} * width];
    uint32_t x = 0;
    while (x < width) {
      uint32_t run = 1;
      while (x + run < width && run < 255 && row[x + run] == row[x]) ++run;
      if (run >= 2 || width - x < 3) {
        run = std::min(run, width - x);
        out.push_back(static_cast<uint8_t>(run));
        out.push_back(fourBits ? static_cast<uint8_t>(row[x] << 4 | row[x]) : row[x]);
        x += run;
      } else if (x > 0 && width - x > 4 && random.chance(5)) {
        const uint32_t skip = 1 + random.below(std::min<uint32_t>(width - x - 1, 8));
        out.insert(out.end(), {0, 2, static_cast<uint8_t>(skip), 0});
        x += skip;
      } else {
        uint32_t literal = 3;
        while (x + literal < width && literal < 255 && row[x + literal] != row[x + literal - 1])
          ++literal;
        out.push_back(0);
        out.push_back(static_cast<uint8_t>(literal));
        if (fourBits) {
          for (uint32_t i = 0; i < literal; i += 2) {
            const uint8_t second = i + 1 < literal ? row[x + i + 1] : 0;
            out.push_back(static_cast<uint8_t>(row[x + i] << 4 | second));
          }
          if (((literal + 1) / 2) % 2 != 0) out.push_back(0);
        } else {
          out.insert(out.end(), row + x, row + x + literal);
          if (literal % 2 != 0) out.push_back(0);
        }
        x += literal;
      }
    }
    out.insert(out.end(), {0, 0});
  }
  out.insert(out.end(), {0, 1});
  return out;
}

// A true-colour BMP of 16, 24 or 32 bits; with bit fields, the masks of `layout`.
Bytes trueColourBmp(const Picture& picture, const BmpLayout& layout) {
  auto field = [](uint16_t sample, uint32_t mask) {
    if (mask == 0) return 0u;
    int shift = 0;
    while (((mask >> shift) & 1) == 0) ++shift;
    const uint32_t top = mask >> shift;
    return ((uint32_t{sample} * top + 32767) / 65535) << shift;
  };
  std::array<uint32_t, 4> masks = layout.masks;
  if (layout.compression == 0) {
    masks = layout.bitCount == 16 ? std::array<uint32_t, 4>{0x7C00, 0x03E0, 0x001F, 0}
                                  : std::array<uint32_t, 4>{0xFF0000, 0xFF00, 0xFF, 0};
  }
  Bytes pixels;
  for (uint32_t r = 0; r < picture.height; ++r) {
    const size_t start = pixels.size();
    const uint32_t y = sourceRow(layout, picture.height, r);
    for (uint32_t x = 0; x < picture.width; ++x) {
      const Rgba16& p = picture.pixels[size_t{y} * picture.width + x];
      const uint32_t value = field(p.red, masks[0]) | field(p.green, masks[1]) |
                             field(p.blue, masks[2]) | field(p.alpha, masks[3]);
      for (uint32_t i = 0; i < layout.bitCount / 8u; ++i)
        pixels.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
    while ((pixels.size() - start) % 4 != 0) pixels.push_back(0);
  }
  return bmpFile(picture.width, picture.height, layout, {}, 0, pixels);
}

// ---- VKM

uint16_t colourWord(const Rgb8& colour) {
  auto level = [](uint8_t c) { return static_cast<uint16_t>((10 * c + 53) / 106); };
  return static_cast<uint16_t>(level(colour.red) << 10 | level(colour.green) << 5 |
                               level(colour.blue));
}

Bytes vkmFile(const std::vector<Rgb8>& colours, uint32_t width, uint32_t height) {
  const bool nibbles = colours.size() <= 16;
  Bytes vkm = {0x7F, 'V', 'K', 'M', 3, 0, 0, static_cast<uint8_t>(nibbles ? 1 : 2)};
  appendLe16(vkm, width);
  appendLe16(vkm, height);
  appendLe16(vkm, 2);
  appendLe16(vkm, 2 * static_cast<uint32_t>(colours.size()));
  for (const Rgb8& colour : colours) appendLe16(vkm, colourWord(colour));
  const uint32_t work = nibbles ? (width + 1) / 2 : width;
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t i = 0; i < work + work % 2; ++i) {
      const uint32_t index = (y * work + i) % colours.size();
      vkm.push_back(
          static_cast<uint8_t>(i < work ? (nibbles ? (index << 4 | index) & 0xFF : index) : 0));
    }
  }
  return vkm;
}

// ---- what the pictures show

enum class Pattern { kNoise, kGradient, kBlocks, kLevels, kSprite, kCount };

const char* patternName(Pattern pattern) {
  switch (pattern) {
    case Pattern::kNoise:
      return "noise";
    case Pattern::kGradient:
      return "gradient";
    case Pattern::kBlocks:
      return "blocks";
    case Pattern::kLevels:
      return "levels";
    case Pattern::kSprite:
      return "sprite";
    case Pattern::kCount:
      break;
  }
  return "";
}

// Index of a pixel into `count` entries: noise, smooth ramps, rectangles or an ellipse.
std::vector<uint8_t> indexField(uint32_t width, uint32_t height, uint32_t count, Pattern pattern,
                                Random& random) {
  std::vector<uint8_t> indices(size_t{width} * height);
  const uint32_t blocks = 1 + random.below(6);
  std::vector<std::array<uint32_t, 5>> rects;
  for (uint32_t b = 0; b < blocks; ++b) {
    const uint32_t x0 = random.below(width), y0 = random.below(height);
    rects.push_back(
        {x0, y0, x0 + 1 + random.below(width), y0 + 1 + random.below(height), random.below(count)});
  }
  const double cx = width / 2.0, cy = height / 2.0, rx = 0.2 + width * 0.35,
               ry = 0.2 + height * 0.35;
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      uint32_t index = 0;
      if (pattern == Pattern::kNoise) {
        index = random.below(count);
      } else if (pattern == Pattern::kGradient) {
        index =
            static_cast<uint32_t>((uint64_t{x} * count / width + uint64_t{y} * count / height) / 2);
      } else if (pattern == Pattern::kSprite) {
        const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
        index = dx * dx + dy * dy <= 1 ? 1 + (x / 3 + y / 2) % std::max<uint32_t>(1, count - 1) : 0;
      } else {
        for (const auto& rect : rects) {
          if (x >= rect[0] && x < rect[2] && y >= rect[1] && y < rect[3]) index = rect[4];
        }
      }
      indices[size_t{y} * width + x] = static_cast<uint8_t>(std::min(index, count - 1));
    }
  }
  return indices;
}

Indexed indexedPicture(uint32_t width, uint32_t height, uint32_t maxColours, Pattern pattern,
                       bool transparent, Random& random) {
  Indexed picture;
  picture.width = width;
  picture.height = height;
  const uint32_t count = 1 + random.below(maxColours);
  const bool onLevels = pattern == Pattern::kLevels || random.chance(30);
  for (uint32_t i = 0; i < count; ++i) picture.colours.push_back(randomColour(random, onLevels));
  if (count > 2 && random.chance(20)) picture.colours[count - 1] = picture.colours[0];  // duplicate
  picture.indices = indexField(width, height, count, pattern, random);
  if (transparent) {
    // Entry 0 clear (a sprite's background), some later ones partly or fully transparent.
    picture.alphas.assign(std::min<uint32_t>(count, 1 + random.below(count)), 255);
    picture.alphas[0] = 0;
    for (size_t i = 1; i < picture.alphas.size(); ++i) {
      if (random.chance(30)) picture.alphas[i] = static_cast<uint8_t>(random.below(256));
    }
  }
  return picture;
}

Picture directPicture(uint32_t width, uint32_t height, Pattern pattern, uint32_t alphaKind,
                      Random& random) {
  Picture picture;
  picture.width = width;
  picture.height = height;
  picture.pixels.resize(size_t{width} * height);
  if (pattern == Pattern::kNoise) {
    for (Rgba16& p : picture.pixels)
      p = {random.sample(), random.sample(), random.sample(), 0xFFFF};
  } else if (pattern == Pattern::kGradient) {
    const Rgb8 a = randomColour(random, false), b = randomColour(random, false),
               c = randomColour(random, false);
    for (uint32_t y = 0; y < height; ++y) {
      for (uint32_t x = 0; x < width; ++x) {
        const double u = width > 1 ? double(x) / (width - 1) : 0,
                     v = height > 1 ? double(y) / (height - 1) : 0;
        auto mix = [&](uint8_t pa, uint8_t pb, uint8_t pc) {
          const double value = pa * (1 - u) * (1 - v) + pb * u + pc * v * (1 - u);
          return static_cast<uint16_t>(std::clamp(value, 0.0, 255.0) * 257);
        };
        picture.at(x, y) = {mix(a.red, b.red, c.red), mix(a.green, b.green, c.green),
                            mix(a.blue, b.blue, c.blue), 0xFFFF};
      }
    }
  } else {
    const uint32_t count = 2 + random.below(pattern == Pattern::kBlocks ? 40 : 12);
    const Indexed indexed = indexedPicture(width, height, count, pattern, false, random);
    for (size_t i = 0; i < picture.pixels.size(); ++i) {
      const Rgb8& colour = indexed.colours[indexed.indices[i]];
      picture.pixels[i] = {wide(colour.red), wide(colour.green), wide(colour.blue), 0xFFFF};
      if (pattern == Pattern::kSprite && indexed.indices[i] == 0) picture.pixels[i].alpha = 0;
    }
  }
  // 1: alpha 0 or full; 2: any alpha, a fifth of the pixels see-through in some measure.
  for (Rgba16& p : picture.pixels) {
    if (alphaKind == 1 && random.chance(15)) p.alpha = 0;
    if (alphaKind == 2 && random.chance(20)) p.alpha = random.sample();
  }
  return picture;
}

// ---- one picture

std::array<uint32_t, 2> randomSize(Random& random) {
  static const std::array<std::array<uint32_t, 2>, 16> kSizes = {{{1, 1},
                                                                  {1, 7},
                                                                  {7, 1},
                                                                  {2, 2},
                                                                  {3, 5},
                                                                  {13, 11},
                                                                  {31, 17},
                                                                  {33, 33},
                                                                  {64, 48},
                                                                  {63, 40},
                                                                  {4, 301},
                                                                  {301, 3},
                                                                  {97, 61},
                                                                  {16, 16},
                                                                  {120, 90},
                                                                  {5, 128}}};
  return kSizes[random.below(static_cast<uint32_t>(kSizes.size()))];
}

struct Made {
  std::string kind;  // part of the file name: format, layout, "t" when some pixels are clear
  std::string extension;
  Bytes bytes;
};

Made makePng(Random& random, uint32_t width, uint32_t height, Pattern pattern) {
  static const std::array<PngLayout, 14> kLayouts = {{{0, 1},
                                                      {0, 2},
                                                      {0, 4},
                                                      {0, 8},
                                                      {0, 16},
                                                      {2, 8},
                                                      {2, 16},
                                                      {3, 1},
                                                      {3, 2},
                                                      {3, 4},
                                                      {3, 8},
                                                      {4, 8},
                                                      {4, 16},
                                                      {6, 8}}};
  const PngLayout layout = random.chance(8)
                               ? PngLayout{6, 16}
                               : kLayouts[random.below(static_cast<uint32_t>(kLayouts.size()))];
  const std::string name =
      "png-c" + std::to_string(layout.colourType) + "d" + std::to_string(layout.bitDepth);
  if (layout.colourType == 3) {
    const bool transparent = pattern == Pattern::kSprite || random.chance(25);
    const Indexed picture =
        indexedPicture(width, height, 1u << layout.bitDepth, pattern, transparent, random);
    return {name + (transparent ? "-t" : ""), "png", palettePng(picture, layout.bitDepth)};
  }
  const bool alpha = layout.colourType >= 4;
  const uint32_t alphaKind = alpha ? random.below(3) : 0;
  const Picture picture = directPicture(width, height, pattern, alphaKind, random);
  const bool keyed = !alpha && random.chance(20);
  const bool clear = keyed || (alpha && (alphaKind > 0 || pattern == Pattern::kSprite));
  return {name + (keyed ? "-key" : "") + (clear ? "-t" : ""), "png",
          directPng(picture, layout, keyed)};
}

Made makeBmp(Random& random, uint32_t width, uint32_t height, Pattern pattern) {
  BmpLayout layout;
  const uint32_t choice = random.below(12);
  static const std::array<uint32_t, 4> kInfoSizes = {12, 40, 108, 124};
  if (choice < 6) {  // palette: 1, 2, 4, 8 bits, stored or RLE
    static const std::array<uint16_t, 4> kBits = {1, 2, 4, 8};
    layout.bitCount = kBits[random.below(4)];
    layout.infoSize = kInfoSizes[random.below(4)];
    if (layout.infoSize == 12 && layout.bitCount == 2) layout.infoSize = 40;
    if (layout.infoSize != 12 && layout.bitCount >= 4 && random.chance(40)) {
      layout.compression = layout.bitCount == 8 ? 1 : 2;
    }
    layout.topDown = layout.infoSize != 12 && layout.compression == 0 && random.chance(25);
    const Indexed picture =
        indexedPicture(width, height, 1u << layout.bitCount, pattern, false, random);
    std::vector<Rgb8> table = picture.colours;
    uint32_t clrUsed = static_cast<uint32_t>(table.size());
    if (layout.infoSize == 12 || random.chance(40)) {  // the full table, biClrUsed 0
      table.resize(size_t{1} << layout.bitCount);
      clrUsed = 0;
    }
    const Bytes pixels = layout.compression != 0
                             ? runLengthRows(picture, layout.compression == 2, random)
                             : storedIndexRows(picture, layout);
    std::string kind =
        "bmp-h" + std::to_string(layout.infoSize) + "-p" + std::to_string(layout.bitCount);
    if (layout.compression != 0) kind += "-rle";
    if (layout.topDown) kind += "-td";
    return {kind, "bmp", bmpFile(width, height, layout, table, clrUsed, pixels)};
  }
  // True colour: 24 and 32 bits plain, 16 bits 5-5-5, bit fields 5-6-5 and 32-bit with alpha.
  layout.infoSize = random.chance(50) ? 40 : 124;
  layout.topDown = random.chance(25);
  uint32_t alphaKind = 0;
  std::string kind;
  switch (choice % 6) {
    case 0:
    case 1:
      layout.bitCount = 24;
      kind = "rgb24";
      break;
    case 2:
      layout.bitCount = 32;
      kind = "rgb32";
      break;
    case 3:
      layout.bitCount = 16;
      kind = "rgb555";
      break;
    case 4:
      layout.bitCount = 16;
      layout.compression = 3;
      layout.masks = {0xF800, 0x07E0, 0x001F, 0};
      kind = "bf565";
      break;
    default:
      layout.bitCount = 32;
      layout.compression = 3;
      layout.infoSize = random.chance(50) ? 108 : 124;
      layout.masks = random.chance(50)
                         ? std::array<uint32_t, 4>{0xFF0000, 0xFF00, 0xFF, 0xFF000000}
                         : std::array<uint32_t, 4>{0xFF000000, 0xFF0000, 0xFF00, 0xFF};
      alphaKind = random.below(3);
      kind = "bf32a";
      break;
  }
  const Picture picture = directPicture(width, height, pattern, alphaKind, random);
  const bool clear = alphaKind > 0 || (layout.masks[3] != 0 && pattern == Pattern::kSprite);
  kind = "bmp-h" + std::to_string(layout.infoSize) + "-" + kind + (layout.topDown ? "-td" : "") +
         (clear ? "-t" : "");
  return {kind, "bmp", trueColourBmp(picture, layout)};
}

bool writePicture(const std::string& folder, uint32_t number, uint64_t seed) {
  Random random(seed ^ (0xD1B54A32D192ED03ull * (number + 1)));
  const auto [width, height] = randomSize(random);
  const Pattern pattern =
      static_cast<Pattern>(random.below(static_cast<uint32_t>(Pattern::kCount)));
  const Made made = random.chance(55) ? makePng(random, width, height, pattern)
                                      : makeBmp(random, width, height, pattern);
  char name[32];
  std::snprintf(name, sizeof name, "r%03u-", number);
  return writeFile(folder + "/" + name + made.kind + "-" + patternName(pattern) + "-" +
                       std::to_string(width) + "x" + std::to_string(height) + "." + made.extension,
                   made.bytes);
}

// ---- palette files

std::string decimal3(uint8_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "%3u", value);
  return text;
}

std::string hex6(const Rgb8& colour, bool upper) {
  char text[8];
  std::snprintf(text, sizeof text, upper ? "%02X%02X%02X" : "%02x%02x%02x", colour.red,
                colour.green, colour.blue);
  return text;
}

std::vector<Rgb8> randomColours(Random& random, uint32_t count, bool onLevels) {
  std::vector<Rgb8> colours;
  for (uint32_t i = 0; i < count; ++i) colours.push_back(randomColour(random, onLevels));
  return colours;
}

Bytes gimpPalette(const std::vector<Rgb8>& colours, const std::string& name) {
  Bytes out;
  appendText(out, "GIMP Palette\nName: " + name + "\nColumns: 4\n# made by random_pictures\n");
  for (size_t i = 0; i < colours.size(); ++i) {
    const Rgb8& c = colours[i];
    appendText(out, decimal3(c.red) + " " + decimal3(c.green) + " " + decimal3(c.blue) +
                        (i % 3 == 0 ? "\tcolour " + std::to_string(i) : "") + "\n");
  }
  return out;
}

Bytes jascPalette(const std::vector<Rgb8>& colours) {
  Bytes out;
  appendText(out, "JASC-PAL\r\n0100\r\n" + std::to_string(colours.size()) + "\r\n");
  for (const Rgb8& c : colours) {
    appendText(out, std::to_string(c.red) + " " + std::to_string(c.green) + " " +
                        std::to_string(c.blue) + "\r\n");
  }
  return out;
}

Bytes hexList(const std::vector<Rgb8>& colours, bool hash) {
  Bytes out;
  for (const Rgb8& c : colours) {
    if (hash) out.push_back('#');
    appendText(out, hex6(c, hash));
    out.push_back('\n');
  }
  return out;
}

Bytes adobeTable(const std::vector<Rgb8>& colours, bool withCount, uint32_t transparent) {
  Bytes out;
  for (size_t i = 0; i < 256; ++i) {
    const Rgb8 c = i < colours.size() ? colours[i] : Rgb8{};
    out.insert(out.end(), {c.red, c.green, c.blue});
  }
  if (withCount) {
    appendBe16(out, static_cast<uint32_t>(colours.size()));
    appendBe16(out, transparent);
  }
  return out;
}

bool writePalettes(const std::string& folder, uint64_t seed) {
  Random random(seed ^ 0x5DEECE66Dull);
  const std::vector<Rgb8> c16 = randomColours(random, 16, true),
                          c5 = randomColours(random, 5, false),
                          c40 = randomColours(random, 40, false),
                          c256 = randomColours(random, 256, false),
                          c8 = randomColours(random, 8, true),
                          c64 = randomColours(random, 64, false),
                          c12 = randomColours(random, 12, false),
                          c3 = randomColours(random, 3, true);
  std::vector<Rgb8> c16dup = c16;
  c16dup[9] = c16dup[2];

  Indexed swatch;  // a palette PNG whose entry 2 is fully transparent
  swatch.width = 5;
  swatch.height = 3;
  swatch.colours = c12;
  swatch.alphas = {255, 255, 0};
  for (uint32_t i = 0; i < 15; ++i) swatch.indices.push_back(static_cast<uint8_t>(i % 12));
  Picture colours;  // a true-colour PNG: its opaque colours in reading order
  colours.width = 7;
  colours.height = 3;
  for (uint32_t i = 0; i < 21; ++i) {
    const Rgb8 c = c40[(i * 7) % 24];
    colours.pixels.push_back(
        {wide(c.red), wide(c.green), wide(c.blue), uint16_t(i == 4 ? 0 : 0xFFFF)});
  }
  Indexed table;  // an 8-bit BMP: its colour table
  table.width = 4;
  table.height = 4;
  table.colours = c40;
  table.indices.assign(16, 3);
  BmpLayout bmpLayout;

  std::vector<Rgb8> c300 = c256;
  c300.insert(c300.end(), c40.begin(), c40.end());
  Bytes badLine = gimpPalette(c8, "bad line");
  appendText(badLine, "12 34\n");
  Bytes badHex = hexList(c5, true);
  appendText(badHex, "#12345G\n");

  const std::vector<std::pair<std::string, Bytes>> files = {
      {"gimp16-levels.gpl", gimpPalette(c16, "sixteen on levels")},
      {"gimp5.gpl", gimpPalette(c5, "five")},
      {"gimp256.gpl", gimpPalette(c256, "full")},
      {"gimp16-dup.gpl", gimpPalette(c16dup, "a duplicate")},
      {"jasc16.pal", jascPalette(c16)},
      {"jasc40.pal", jascPalette(c40)},
      {"hex8.hex", hexList(c8, true)},
      {"hex64.hex", hexList(c64, false)},
      {"adobe-plain.act", adobeTable(c256, false, 0)},
      {"adobe12-clear3.act", adobeTable(c12, true, 3)},
      {"adobe3.act", adobeTable(c3, true, 0xFFFF)},
      {"swatch12-clear2.png", palettePng(swatch, 4)},
      {"colours-rgba.png", directPng(colours, {6, 8}, false)},
      {"table40.bmp",
       bmpFile(4, 4, bmpLayout, table.colours, 40, storedIndexRows(table, bmpLayout))},
      {"words16.vkm", vkmFile(c16, 5, 3)},
      {"words40.vkm", vkmFile(c40, 4, 2)},
      {"bad-line.gpl", badLine},
      {"bad-digit.hex", badHex},
      {"too-many.hex", hexList(c300, true)},
      {"short.act", Bytes(700, 7)},
      {"empty.gpl", textBytes("GIMP Palette\nName: nothing\n")},
  };
  for (const auto& [name, bytes] : files) {
    if (!writeFile(folder + "/" + name, bytes)) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || argc > 5) {
    std::fprintf(stderr,
                 "usage: random_pictures <picture folder> <palette folder> <count> [seed]\n");
    return 2;
  }
  const uint32_t count = static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10));
  const uint64_t seed = argc > 4 ? std::strtoull(argv[4], nullptr, 10) : 25;
  for (uint32_t number = 0; number < count; ++number) {
    if (!writePicture(argv[1], number, seed)) return 1;
  }
  return writePalettes(argv[2], seed) ? 0 : 1;
}
