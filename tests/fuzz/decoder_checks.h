// What each decoder floor keeps for any input, checked on that floor alone so that a fuzz target
// per floor runs thousands of inputs a second: BMP headers, colour table and rows; a PNG's format
// and rows; a VKM file; palette files and the reader of palettes from any file. Shared by the fuzz
// targets and the tests that replay their findings. Each check returns what went wrong, or an
// empty string.
#ifndef QUILLPIX_TESTS_FUZZ_DECODER_CHECKS_H_
#define QUILLPIX_TESTS_FUZZ_DECODER_CHECKS_H_

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/byte_order.h"
#include "base/input_file.h"
#include "bmp/bmp_headers.h"
#include "bmp/bmp_rows.h"
#include "bmp/colour_table.h"
#include "bmp/true_colour_rows.h"
#include "convert/given_palette.h"
#include "palettes/palette_file.h"
#include "png/png_codec.h"
#include "png/png_image.h"
#include "vkm/vkm_file.h"
#include "vkm/vkm_preview.h"
#include "vkm/vkm_reader.h"

namespace quillpix::fuzzing {

// A few bytes may claim a picture of 65535 x 65535 pixels (run-length images, PNG), which takes
// memory in proportion; the fuzzer skips claims above this many pixels so that its own memory
// limit does not stop it.
inline constexpr uint64_t kMaxClaimedPixels = uint64_t{1} << 22;

// The number of pixels the input's header claims, as far as it can be read; 0 when it cannot.
inline uint64_t claimedPixels(std::span<const uint8_t> input) {
  if (hasPngSignature(input)) {
    PngReader reader(input);
    return reader.readFormat() ? uint64_t{reader.format().width} * reader.format().height : 0;
  }
  std::optional<ByteBuffer> buffer = makeFileImage(input);
  if (!buffer) return 0;
  const Result<BmpImage, BmpHeaderError> headers = decodeBmpHeaders(std::move(*buffer));
  if (!headers || !isDecodableCompression(*headers, true)) return 0;
  const BmpImage* image = &*headers;
  const int64_t rows = image->biHeight < 0 ? -int64_t{image->biHeight} : image->biHeight;
  return uint64_t{image->biWidth} * static_cast<uint64_t>(rows);
}

// How a fuzz target ends on a broken invariant: the reason on standard error, then abort.
inline void abortIfBroken(const std::string& broken) {
  if (broken.empty()) return;
  std::fprintf(stderr, "invariant broken: %s\n", broken.c_str());
  std::abort();
}

inline std::string atPixel(uint32_t x, uint32_t y) {
  return " at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
}

// Pixel x of a stored row of `bits` (1, 2, 4 or 8) bits a pixel, the leftmost in the highest
// bits: read from the file's bytes, as the BMP and PNG formats describe it.
inline uint8_t packedSample(const uint8_t* row, int bits, uint32_t x) {
  const uint64_t bit = uint64_t{x} * static_cast<uint64_t>(bits);
  const unsigned shift = 8u - static_cast<unsigned>(bits) - static_cast<unsigned>(bit % 8);
  return static_cast<uint8_t>((row[bit / 8] >> shift) & ((1u << bits) - 1));
}

inline uint8_t blockIndex(const PixelBlock& block, bool nibbles, uint32_t x, uint32_t y) {
  return nibbles ? nibbleAt(block.row(y), x) : block.row(y)[x];
}

// ---- BMP

// Whether all `layout.rows` stored rows of `bits` bits a pixel lie inside the file.
inline bool bmpRowsFit(const BmpImage& image, const RowLayout& layout, uint16_t bits) {
  const uint64_t lastRowBytes = (uint64_t{bits} * layout.width + 7) / 8;
  const uint64_t end =
      uint64_t{image.bfOffBits} + uint64_t{layout.rows - 1} * layout.rowSize + lastRowBytes;
  return image.bfOffBits < static_cast<uint64_t>(image.length) &&
         end <= static_cast<uint64_t>(image.length);
}

// The first stored byte of output row y.
inline const uint8_t* bmpStoredRow(const BmpImage& image, const RowLayout& layout, uint32_t y) {
  const uint32_t stored = layout.topDown ? y : layout.rows - 1 - y;
  return image.data.data() + image.bfOffBits + uint64_t{stored} * layout.rowSize;
}

// The colour table: as many entries as decideColourCount says, each the file's bytes at its place.
inline std::string checkBmpColourTable(const BmpImage& image) {
  const int count = decideColourCount(image);
  if (count < 0 || count > 256) return "a colour table of " + std::to_string(count) + " entries";
  const uint64_t end =
      image.colourTableOffset + uint64_t{image.colourEntrySize} * static_cast<uint64_t>(count);
  const std::optional<std::vector<Rgb8>> table = readColourTable(image);
  if (!table) {
    return count != 0 && end <= static_cast<uint64_t>(image.length)
               ? "a colour table inside the file was refused"
               : "";
  }
  if (table->size() != static_cast<size_t>(count))
    return "the colour table's size is not its count";
  if (end > static_cast<uint64_t>(image.length)) return "a colour table past the end of the file";
  for (size_t i = 0; i < table->size(); ++i) {
    const uint8_t* entry = image.data.data() + image.colourTableOffset + i * image.colourEntrySize;
    if ((*table)[i] != Rgb8{entry[2], entry[1], entry[0]}) {
      return "colour-table entry " + std::to_string(i) + " is not the file's";
    }
  }
  return "";
}

// Index rows, stored or run-length encoded: the block the header's size, every stored pixel the
// file's, rows read in place inside the file, the unused last nibble 0 where the rows were made.
inline std::string checkBmpIndexRows(const BmpImage& image, const RowLayout& layout,
                                     uint8_t background) {
  const Result<PixelBlock, RowsError> decoded = decodeIndexRows(image, layout, background);
  const bool runLength = image.isRunLengthEncoded();
  const uint16_t bits = image.biBitCount;
  const bool fits = bmpRowsFit(image, layout, bits);
  if (!decoded) {
    switch (decoded.error()) {
      case RowsError::kRowsBeyondFile:
        return runLength || fits ? "rows inside the file were refused as beyond it" : "";
      case RowsError::kRunLengthTopDown:
        return runLength && layout.topDown ? "" : "refused as top-down run-length data";
      case RowsError::kRunLengthCutShort:
        return runLength ? "" : "stored rows refused as cut-short run-length data";
      case RowsError::kUndecodableCompression:
        return isDecodableCompression(image, false) ? "a decodable compression refused" : "";
      case RowsError::kNoMemory:
        return "";
    }
    return "";
  }
  if (!isDecodableCompression(image, false)) return "rows of an undecodable compression decoded";
  if (!runLength && !fits) return "stored rows read past the end of the file";
  const PixelBlock& block = *decoded;
  if (block.rows() != layout.rows || block.workWidth() != layout.workWidth) {
    return "rows of another size than the header's";
  }
  const bool nibbles = bits != 8;
  const uint8_t* begin = image.data.data();
  const uint8_t* end = begin + image.length;
  const bool padNibbleMade = (bits < 4 || runLength) && nibbles && (layout.width & 1);
  for (uint32_t y = 0; y < layout.rows; ++y) {
    const uint8_t* row = block.row(y);
    if (row >= begin && row < end && row + layout.workWidth > end) {
      return "a row read in place runs past the end of the file";
    }
    if (padNibbleMade && (row[layout.workWidth - 1] & 0x0F) != 0) {
      return "the nibble past the last pixel is not 0" + atPixel(layout.width, y);
    }
    if (runLength) continue;
    const uint8_t* stored = bmpStoredRow(image, layout, y);
    for (uint32_t x = 0; x < layout.width; ++x) {
      if (blockIndex(block, nibbles, x, y) != packedSample(stored, bits, x)) {
        return "a pixel that is not the file's" + atPixel(x, y);
      }
    }
  }
  return "";
}

// True-colour rows: the picture the header's size; with the default masks of 24 and 32 bits each
// pixel the file's bytes; under any mask a channel 0 where its bits are all clear and 255 where
// they are all set; opaque without an alpha mask.
inline std::string checkBmpTrueColour(const BmpImage& image, const RowLayout& layout) {
  const Result<RgbaPicture, TrueColourError> picture = decodeTrueColourPicture(image);
  const uint16_t bits = image.biBitCount;
  const std::optional<ChannelMasks> masks = channelMasks(image);
  const bool fits = bmpRowsFit(image, layout, bits);
  if (!picture && picture.error() == TrueColourError::kNoMemory) return "";
  if (!picture) {
    return fits && masks ? "true-colour rows inside the file were refused as beyond it" : "";
  }
  if (!fits || !masks) return "true-colour rows read past the end of the file or their masks";
  if (picture->width() != layout.width || picture->height() != layout.rows) {
    return "a true-colour picture of another size than the header's";
  }
  const uint32_t bytesPerPixel = bits / 8u;
  const uint32_t maskOf[4] = {masks->red, masks->green, masks->blue, masks->alpha};
  for (uint32_t y = 0; y < layout.rows; ++y) {
    const uint8_t* stored = bmpStoredRow(image, layout, y);
    const uint8_t* out = picture->row(y);
    for (uint32_t x = 0; x < layout.width; ++x, out += 4) {
      const uint8_t* p = stored + uint64_t{x} * bytesPerPixel;
      uint32_t pixel = 0;
      for (uint32_t i = bytesPerPixel; i-- > 0;) pixel = pixel << 8 | p[i];
      if (bits >= 24 && !image.hasBitFields() &&
          (out[0] != p[2] || out[1] != p[1] || out[2] != p[0])) {
        return "a true-colour pixel that is not the file's" + atPixel(x, y);
      }
      for (int c = 0; c < 4; ++c) {
        const uint32_t mask = maskOf[c];
        const uint8_t absent = c == 3 ? 255 : 0;
        const uint8_t expected = mask == 0                ? absent
                                 : (pixel & mask) == 0    ? 0
                                 : (pixel & mask) == mask ? 255
                                                          : out[c];
        if (out[c] != expected) {
          return "channel " + std::to_string(c) + " is " + std::to_string(out[c]) + ", not " +
                 std::to_string(expected) + atPixel(x, y);
        }
      }
    }
  }
  return "";
}

// Any bytes through the BMP floor: headers, the colour table, and the index or true-colour rows
// of a picture the output can hold.
inline std::string checkBmpDecoding(std::span<const uint8_t> input) {
  std::optional<ByteBuffer> fileImage = makeFileImage(input);
  if (!fileImage) return "";
  const Result<BmpImage, BmpHeaderError> headers = decodeBmpHeaders(std::move(*fileImage));
  const bool signature = input.size() >= 2 && input[0] == 'B' && input[1] == 'M';
  if ((!headers && headers.error().kind == BmpHeaderErrorKind::kNotBmp) == signature) {
    return "the signature test disagrees with the first two bytes";
  }
  if (!headers) return "";
  const BmpImage& image = *headers;
  if (image.length != static_cast<int64_t>(input.size()) || image.data.data()[input.size()] != 0) {
    return "the file image is not the file's bytes and one 0";
  }
  if (image.colourTableOffset > static_cast<uint64_t>(image.length)) {
    return "headers accepted that end past the end of the file";
  }
  if (std::string broken = checkBmpColourTable(image); !broken.empty()) return broken;

  const RowLayout layout = computeRowLayout(image);
  const uint64_t pixels = uint64_t{layout.width} * layout.rows;
  if (pixels == 0 || pixels > kMaxClaimedPixels || layout.width > kMaxDimension ||
      layout.rows > kMaxDimension) {
    return "";
  }
  switch (image.biBitCount) {
    case 1:
    case 2:
    case 4:
    case 8:
      return checkBmpIndexRows(image, layout, input.size() >= 2 ? input[input.size() - 2] : 0);
    case 16:
    case 24:
    case 32:
      return checkBmpTrueColour(image, layout);
  }
  return "";
}

// ---- PNG

// Rows of `rowBytes` bytes with a guard byte behind each, to catch a row written past its end.
class GuardedRows {
 public:
  static constexpr uint8_t kGuard = 0xA5;
  GuardedRows(uint32_t rows, uint64_t rowBytes)
      : stride_(rowBytes + 1), bytes_(rows * stride_, kGuard), pointers_(rows) {
    for (uint32_t y = 0; y < rows; ++y) pointers_[y] = bytes_.data() + y * stride_;
  }
  std::span<uint8_t* const> pointers() const { return pointers_; }
  const uint8_t* row(uint32_t y) const { return pointers_[y]; }
  bool guardsKept() const {
    for (size_t y = 0; y < pointers_.size(); ++y) {
      if (bytes_[y * stride_ + stride_ - 1] != kGuard) return false;
    }
    return true;
  }

 private:
  uint64_t stride_;
  std::vector<uint8_t> bytes_;
  std::vector<uint8_t*> pointers_;
};

inline bool validPngDepth(const PngFormat& format) {
  const int depth = format.bitDepth;
  switch (format.colourType) {
    case PngColourType::kGrey:
      return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case PngColourType::kPalette:
      return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case PngColourType::kRgb:
    case PngColourType::kGreyAlpha:
    case PngColourType::kRgba:
      return depth == 8 || depth == 16;
  }
  return false;
}

// Sample `channel` of pixel x of a raw row, 16-bit samples cut to their high byte.
inline uint16_t rawSample(const PngFormat& format, const uint8_t* row, uint32_t x, int channel) {
  const int channels = format.channels();
  if (format.bitDepth < 8) return packedSample(row, format.bitDepth, x);
  const uint64_t index =
      uint64_t{x} * static_cast<uint64_t>(channels) + static_cast<uint64_t>(channel);
  if (format.bitDepth == 8) return row[index];
  return static_cast<uint16_t>(row[2 * index] << 8 | row[2 * index + 1]);
}

// A picture with index samples read as output rows: each index the raw sample, the unused last
// nibble and the pad byte 0.
inline std::string checkPngIndexRows(std::span<const uint8_t> input, const GuardedRows& raw) {
  PngReader reader(input);
  if (!reader.readFormat()) return "a PNG read once refused its format the second time";
  const PngFormat& format = reader.format();
  Result<PixelBlock, PngError> block = readIndexRows(reader);
  if (!block && block.error().kind == PngErrorKind::kNoMemory) return "";
  if (!block) return "index rows refused rows that read as raw rows";
  const bool nibbles = format.bitDepth < 8;
  const uint32_t workWidth = workWidthFor(format.width, nibbles);
  if (block->rows() != format.height || block->workWidth() != workWidth) {
    return "index rows of another size than the header's";
  }
  for (uint32_t y = 0; y < format.height; ++y) {
    uint8_t* row = block->rowToFill(y);
    if ((workWidth & 1) && row[workWidth] != 0) return "a pad byte that is not 0" + atPixel(0, y);
    if (nibbles && (format.width & 1) && (row[workWidth - 1] & 0x0F) != 0) {
      return "the nibble past the last pixel is not 0" + atPixel(format.width, y);
    }
    for (uint32_t x = 0; x < format.width; ++x) {
      if (blockIndex(*block, nibbles, x, y) != rawSample(format, raw.row(y), x, 0)) {
        return "an index that is not the file's sample" + atPixel(x, y);
      }
    }
  }
  return "";
}

// The same picture read as RGBA: where the samples are indices, each pixel the colour and alpha
// the index stands for (indexedColours, indexAlpha); 8-bit RGB and RGBA samples as they stand;
// grey pixels grey; opaque without transparency.
inline std::string checkPngRgbaRows(std::span<const uint8_t> input, const GuardedRows& raw) {
  PngReader reader(input);
  if (!reader.readFormat()) return "a PNG read once refused its format the second time";
  const PngFormat& format = reader.format();
  GuardedRows rgba(format.height, uint64_t{format.width} * 4);
  if (!reader.readRgbaRows(rgba.pointers())) return "RGBA rows refused rows that read as raw rows";
  if (!rgba.guardsKept()) return "an RGBA row written past its end";
  const bool indexed = hasIndexSamples(format);
  const std::vector<Rgb8> colours = indexed ? indexedColours(format) : std::vector<Rgb8>{};
  const std::array<uint8_t, 256> alpha = indexAlpha(format);
  const bool grey =
      format.colourType == PngColourType::kGrey || format.colourType == PngColourType::kGreyAlpha;
  const bool transparency = !format.paletteAlpha.empty() || format.transparentSamples ||
                            format.colourType == PngColourType::kGreyAlpha ||
                            format.colourType == PngColourType::kRgba;
  for (uint32_t y = 0; y < format.height; ++y) {
    const uint8_t* row = raw.row(y);
    for (uint32_t x = 0; x < format.width; ++x) {
      const uint8_t* p = rgba.row(y) + 4 * x;
      if (grey && (p[0] != p[1] || p[1] != p[2])) return "a grey pixel is not grey" + atPixel(x, y);
      if (!transparency && p[3] != 255)
        return "a pixel of an opaque picture is not" + atPixel(x, y);
      if (indexed) {
        const uint16_t index = rawSample(format, row, x, 0);
        if (index >= colours.size()) continue;
        if (Rgb8{p[0], p[1], p[2]} != colours[index] || p[3] != alpha[index]) {
          return "an RGBA pixel that is not what its index stands for" + atPixel(x, y);
        }
      } else if (format.bitDepth == 8 && (format.colourType == PngColourType::kRgb ||
                                          format.colourType == PngColourType::kRgba)) {
        for (int c = 0; c < format.channels(); ++c) {
          if (p[c] != rawSample(format, row, x, c)) {
            return "an RGBA pixel that is not the file's samples" + atPixel(x, y);
          }
        }
      }
    }
  }
  return "";
}

// Any bytes through the PNG floor: the format, then the raw rows, the index rows where the samples
// are indices, and the RGBA rows, each read by its own reader and held against the raw rows.
inline std::string checkPngDecoding(std::span<const uint8_t> input) {
  PngReader reader(input);
  if (!reader.readFormat()) return "";
  const PngFormat& format = reader.format();
  if (format.width == 0 || format.height == 0) return "a PNG of no pixels accepted";
  if (!validPngDepth(format)) {
    return "a PNG of " + std::to_string(format.bitDepth) + "-bit samples accepted";
  }
  if (format.palette.size() > 256) return "a PNG palette of more than 256 entries";
  if (uint64_t{format.width} * format.height > kMaxClaimedPixels) return "";
  GuardedRows raw(format.height, format.rowBytes());
  if (!reader.readRows(raw.pointers())) return "";
  if (!raw.guardsKept()) return "a raw row written past its end";
  if (hasIndexSamples(format)) {
    if (std::string broken = checkPngIndexRows(input, raw); !broken.empty()) return broken;
  }
  return checkPngRgbaRows(input, raw);
}

// ---- VKM

// Any bytes through the VKM reader: an accepted file's fields are its header's, its pixels lie
// inside it and fill it to the end, its colours are colour words; the header the writer makes for
// it is its own; and the preview's census of indices beyond the palette is right.
inline std::string checkVkmDecoding(std::span<const uint8_t> input) {
  const Result<VkmImage, VkmError> decoded = decodeVkmFile(input);
  if (!decoded) return "";
  const VkmImage& image = *decoded;
  if (image.width != readLe16(input, 8) || image.height != readLe16(input, 10) ||
      image.backgroundIndex != input[5] || image.pixelFormat != input[7]) {
    return "fields that are not the header's";
  }
  if (image.width == 0 || image.height == 0 || image.colours.empty() ||
      image.colours.size() > 256) {
    return "an accepted file of " + std::to_string(image.colours.size()) + " colours and " +
           std::to_string(image.width) + " x " + std::to_string(image.height) + " px";
  }
  if (image.rowLength % 2 != 0 || image.rowLength < image.workWidth() ||
      image.rowLength > image.workWidth() + 1) {
    return "a row length that does not fit the width";
  }
  if (image.pixels.data() < input.data() ||
      image.pixels.data() + image.pixels.size() != input.data() + input.size() ||
      image.pixels.size() != size_t{image.rowLength} * image.height) {
    return "pixels that do not fill the file from their offset to its end";
  }
  for (uint16_t word : image.colours) {
    const ColourLevels levels = colourLevels(word);
    if ((word & 0x8000) != 0 || levels.red > 24 || levels.green > 24 || levels.blue > 24) {
      return "a colour word with a level above 24 accepted";
    }
  }
  if (readLe16(input, 12) == 2 && input[6] == 0) {
    const VkmHeader header =
        makeVkmHeader(image.backgroundIndex, image.pixelFormat == 1 ? 4 : 8, image.width,
                      image.height, static_cast<int>(image.colours.size()));
    if (!std::equal(header.begin(), header.end(), input.begin())) {
      return "the writer's header for the file is not the file's";
    }
  }
  uint64_t beyond = 0;
  int highest = 0;
  for (uint32_t y = 0; y < image.height; ++y) {
    const uint8_t* row = image.pixels.data() + size_t{y} * image.rowLength;
    for (uint32_t x = 0; x < image.width; ++x) {
      const uint8_t index = image.pixelFormat == 2 ? row[x] : packedSample(row, 4, x);
      beyond += index >= image.colours.size();
      highest = std::max<int>(highest, index);
    }
  }
  const PixelCensus census = takeCensus(image);
  if (census.beyondPalette != beyond || census.highestIndex != highest) {
    return "the census of the pixels' indices is wrong";
  }
  const std::vector<Rgb8> preview = previewPalette(image, census);
  if (preview.size() != std::max<size_t>(image.colours.size(), size_t(highest) + 1)) {
    return "a preview palette of " + std::to_string(preview.size()) + " colours";
  }
  return "";
}

// ---- Palette files

inline const char* formatName(PaletteKind kind) {
  switch (kind) {
    case PaletteKind::kGimp:
      return "GIMP";
    case PaletteKind::kJasc:
      return "JASC";
    case PaletteKind::kHex:
      return "hex";
    case PaletteKind::kAdobe:
      return "Adobe";
    default:
      return "";
  }
  return "";
}

// An Adobe table's bytes are any bytes: ones that begin with a text format's first line, or read
// whole as a hex list, are that format by the reader's order, which a table's length does not
// overrule.
inline bool readsAsText(const std::vector<uint8_t>& bytes,
                        const Result<GivenPalette, PaletteFileError>& read) {
  if (read && read->kind == PaletteKind::kHex) return true;
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::string_view first = text.substr(0, text.find_first_of("\r\n"));
  while (!first.empty() && (first.front() == ' ' || first.front() == '\t')) first.remove_prefix(1);
  while (!first.empty() && (first.back() == ' ' || first.back() == '\t')) first.remove_suffix(1);
  return first == "GIMP Palette" || first == "JASC-PAL";
}

// A palette read from a file, written in each format and read back: the same colours in the same
// format, and an Adobe table's transparent index (unless its bytes read as text, above).
inline std::string checkPaletteRoundTrips(const GivenPalette& palette, std::string_view name) {
  struct Written {
    PaletteKind kind;
    std::vector<uint8_t> bytes;
  };
  const Written written[] = {
      {PaletteKind::kGimp, writeGimpPalette(palette.colours, name)},
      {PaletteKind::kJasc, writeJascPalette(palette.colours)},
      {PaletteKind::kHex, writeHexPalette(palette.colours)},
      {PaletteKind::kAdobe, writeAdobePalette(palette.colours, palette.transparentIndex)},
  };
  for (const Written& w : written) {
    const Result<GivenPalette, PaletteFileError> back = readPaletteFile(w.bytes);
    if (w.kind == PaletteKind::kAdobe && readsAsText(w.bytes, back)) continue;
    if (!back || back->kind != w.kind || back->colours != palette.colours) {
      return std::string("a palette written as ") + formatName(w.kind) +
             " does not read back as the same colours";
    }
    if (w.kind == PaletteKind::kAdobe && back->transparentIndex != palette.transparentIndex) {
      return "an Adobe table's transparent index does not read back";
    }
  }
  return "";
}

// Any bytes through the palette readers: a palette file of 1 to 256 colours, and a transparent
// index inside it, that each writer's output gives back; and the reader of palettes from any file
// (pictures, VKM files, palette files), which agrees with the palette-file and VKM readers where
// the file is one of those.
inline std::string checkPaletteReading(std::span<const uint8_t> input) {
  const Result<GivenPalette, PaletteFileError> read = readPaletteFile(input);
  if (read) {
    const GivenPalette& palette = *read;
    if (palette.colours.empty() || palette.colours.size() > kMaxPaletteFileColours) {
      return "a palette file of " + std::to_string(palette.colours.size()) + " colours";
    }
    if (palette.transparentIndex && *palette.transparentIndex >= palette.colours.size()) {
      return "a transparent index outside the palette";
    }
    // The name a GIMP palette is written with comes from a file name: any bytes.
    const std::string_view name(reinterpret_cast<const char*>(input.data()),
                                std::min<size_t>(input.size(), 12));
    if (std::string broken = checkPaletteRoundTrips(palette, name); !broken.empty()) return broken;
  }

  if (claimedPixels(input) > kMaxClaimedPixels) return "";
  const Result<GivenPalette, GivenPaletteError> given = readGivenPalette(input);
  if (!given) return "";
  const GivenPalette& palette = *given;
  if (palette.colours.empty() || palette.colours.size() > 256) {
    return "a given palette of " + std::to_string(palette.colours.size()) + " colours";
  }
  if (palette.transparentIndex && *palette.transparentIndex >= palette.colours.size()) {
    return "a given palette's transparent index outside it";
  }
  if (hasPngSignature(input)) {
    return palette.kind == PaletteKind::kPng ? "" : "a PNG read as another kind of palette";
  }
  const Result<VkmImage, VkmError> vkm = decodeVkmFile(input);
  if (vkm) {
    if (palette.kind != PaletteKind::kVkm) return "a VKM file read as another kind of palette";
    std::vector<Rgb8> expanded;
    for (uint16_t word : vkm->colours) expanded.push_back(expandLevels(colourLevels(word)));
    return palette.colours == expanded ? "" : "a VKM file's palette is not its colour words";
  }
  if (palette.kind == PaletteKind::kBmp) return "";
  if (!read) return "a palette from a file that is no picture and no palette file";
  if (palette.colours != read->colours || palette.transparentIndex != read->transparentIndex) {
    return "a palette file given as a palette reads otherwise than on its own";
  }
  return "";
}

}  // namespace quillpix::fuzzing

#endif  // QUILLPIX_TESTS_FUZZ_DECODER_CHECKS_H_
