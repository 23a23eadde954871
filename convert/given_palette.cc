#include "convert/given_palette.h"

#include <algorithm>
#include <unordered_set>

#include "base/input_file.h"
#include "bmp/bmp_headers.h"
#include "bmp/colour_table.h"
#include "bmp/true_colour_rows.h"
#include "png/png_codec.h"
#include "png/png_image.h"
#include "reduce/grid/level_grid.h"
#include "vkm/colour_word.h"
#include "vkm/vkm_reader.h"

namespace quillpix {
namespace {

// A true-colour picture read for its colours is decoded whole; a swatch strip is small, and a
// picture of more pixels than this is refused rather than allowed to take unbounded memory.
constexpr uint64_t kMaxSwatchPixels = uint64_t{1} << 24;

// The square each entry gets in a swatch picture, and the squares to a row.
constexpr uint32_t kSwatchSide = 16;
constexpr uint32_t kSwatchesPerRow = 16;

using ReadResult = Result<GivenPalette, GivenPaletteError>;

ReadResult refuse(GivenPaletteErrorKind kind) {
  return failure(GivenPaletteError{kind, {}, {}, {}});
}

ReadResult accept(PaletteKind kind, std::vector<Rgb8> colours,
                  std::optional<uint8_t> transparentIndex = std::nullopt) {
  return GivenPalette{kind, std::move(colours), transparentIndex};
}

// The distinct colours of the opaque pixels, in reading order.
ReadResult distinctColours(const RgbaPicture& picture, PaletteKind kind) {
  std::vector<Rgb8> colours;
  std::unordered_set<uint32_t> seen;
  for (uint32_t y = 0; y < picture.height(); ++y) {
    const uint8_t* pixel = picture.row(y);
    for (uint32_t x = 0; x < picture.width(); ++x, pixel += 4) {
      if (pixel[3] < kOpaqueAlpha) continue;
      const uint32_t rgb = colourKey(pixel);
      if (!seen.insert(rgb).second) continue;
      if (colours.size() == kMaxPaletteFileColours) {
        return refuse(GivenPaletteErrorKind::kTooManyColours);
      }
      colours.push_back({pixel[0], pixel[1], pixel[2]});
    }
  }
  if (colours.empty()) return refuse(GivenPaletteErrorKind::kNoColours);
  return accept(kind, std::move(colours));
}

ReadResult brokenPng(const PngError& error) {
  return failure(GivenPaletteError{GivenPaletteErrorKind::kBrokenPng, {}, error, {}});
}

ReadResult readPngPalette(std::span<const uint8_t> bytes) {
  PngReader reader(bytes);
  if (Outcome<PngError> read = reader.readFormat(); !read) return brokenPng(read.error());
  const PngFormat& format = reader.format();
  if (hasIndexSamples(format)) {
    std::vector<Rgb8> colours = indexedColours(format);
    if (colours.empty()) return refuse(GivenPaletteErrorKind::kNoColours);
    return accept(PaletteKind::kPng, std::move(colours), transparentIndex(format));
  }
  if (uint64_t{format.width} * format.height > kMaxSwatchPixels) {
    return refuse(GivenPaletteErrorKind::kPictureTooLarge);
  }
  std::optional<RgbaPicture> picture = RgbaPicture::allocate(format.width, format.height);
  if (!picture) return refuse(GivenPaletteErrorKind::kNoMemory);
  std::vector<uint8_t*> rows(format.height);
  for (uint32_t y = 0; y < format.height; ++y) rows[y] = picture->row(y);
  if (Outcome<PngError> read = reader.readRgbaRows(rows); !read) return brokenPng(read.error());
  return distinctColours(*picture, PaletteKind::kPng);
}

// Nothing when the bytes are no BMP this program reads, so that they can be tried as a palette
// file.
std::optional<ReadResult> readBmpPalette(std::span<const uint8_t> bytes) {
  std::optional<ByteBuffer> fileImage = makeFileImage(bytes);
  if (!fileImage) return refuse(GivenPaletteErrorKind::kNoMemory);
  const Result<BmpImage, BmpHeaderError> headers = decodeBmpHeaders(std::move(*fileImage));
  if (!headers || !isDecodableCompression(*headers, true)) return std::nullopt;
  const BmpImage& image = *headers;
  const uint16_t bits = image.biBitCount;
  if (bits == 1 || bits == 2 || bits == 4 || bits == 8) {
    std::optional<std::vector<Rgb8>> table = readColourTable(image);
    if (!table) return refuse(GivenPaletteErrorKind::kBrokenBmp);
    if (table->size() > kMaxPaletteFileColours) table->resize(kMaxPaletteFileColours);
    return accept(PaletteKind::kBmp, std::move(*table));
  }
  if (bits != 16 && bits != 24 && bits != 32) return refuse(GivenPaletteErrorKind::kBrokenBmp);
  // An empty picture has no colour to give, however many rows of nothing it claims; a large one
  // is refused as a PNG is.
  const uint64_t rows = static_cast<uint64_t>(image.biHeight < 0 ? -int64_t{image.biHeight}
                                                                 : int64_t{image.biHeight});
  if (image.biWidth == 0 || rows == 0) return refuse(GivenPaletteErrorKind::kNoColours);
  if (uint64_t{image.biWidth} * rows > kMaxSwatchPixels) {
    return refuse(GivenPaletteErrorKind::kPictureTooLarge);
  }
  Result<RgbaPicture, TrueColourError> picture = decodeTrueColourPicture(image);
  if (!picture) {
    return refuse(picture.error() == TrueColourError::kBeyondFile
                      ? GivenPaletteErrorKind::kBrokenBmp
                      : GivenPaletteErrorKind::kNoMemory);
  }
  return distinctColours(*picture, PaletteKind::kBmp);
}

ReadResult readVkmPalette(std::span<const uint8_t> bytes) {
  const Result<VkmImage, VkmError> decoded = decodeVkmFile(bytes);
  if (!decoded) {
    return failure(GivenPaletteError{GivenPaletteErrorKind::kBrokenVkm, {}, {}, decoded.error()});
  }
  std::vector<Rgb8> colours;
  for (uint16_t word : decoded->colours) colours.push_back(expandLevels(colourLevels(word)));
  return accept(PaletteKind::kVkm, std::move(colours));
}

bool startsWith(std::span<const uint8_t> bytes, std::initializer_list<uint8_t> prefix) {
  return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

bool hasAdobeLength(std::span<const uint8_t> bytes) {
  return bytes.size() == 768 || bytes.size() == 772;
}

}  // namespace

Result<GivenPalette, GivenPaletteError> readGivenPalette(std::span<const uint8_t> bytes) {
  if (hasPngSignature(bytes)) return readPngPalette(bytes);
  // An Adobe table is any 768 or 772 bytes, and may begin like a picture: it is a table when
  // it reads as no picture.
  if (startsWith(bytes, {'B', 'M'})) {
    std::optional<ReadResult> read = readBmpPalette(bytes);
    if (read && (read->ok() || !hasAdobeLength(bytes))) return *read;
    if (!hasAdobeLength(bytes)) return refuse(GivenPaletteErrorKind::kBrokenBmp);
  }
  if (startsWith(bytes, {0x7F, 'V', 'K', 'M'})) {
    ReadResult read = readVkmPalette(bytes);
    if (read || !hasAdobeLength(bytes)) return read;
  }
  Result<GivenPalette, PaletteFileError> read = readPaletteFile(bytes);
  if (!read)
    return failure(GivenPaletteError{GivenPaletteErrorKind::kPaletteFile, read.error(), {}, {}});
  return std::move(*read);
}

namespace {

std::optional<std::vector<uint8_t>> encodeSwatchPng(std::span<const Rgb8> colours,
                                                    std::optional<uint8_t> transparentIndex) {
  const uint32_t count = static_cast<uint32_t>(colours.size());
  const uint32_t columns = std::min(count, kSwatchesPerRow);
  const uint32_t swatchRows = (count + kSwatchesPerRow - 1) / kSwatchesPerRow;
  PngFormat format;
  format.width = columns * kSwatchSide;
  format.height = swatchRows * kSwatchSide;
  format.bitDepth = 8;
  format.colourType = PngColourType::kPalette;
  format.palette.assign(colours.begin(), colours.end());
  if (transparentIndex && *transparentIndex < count) {
    format.paletteAlpha.assign(*transparentIndex + size_t{1}, 0xFF);
    format.paletteAlpha.back() = 0;
  }
  return encodePng(format, [&](uint32_t y, uint8_t* row) {
    for (uint32_t x = 0; x < format.width; ++x) {
      // Squares past the last entry, on the last row, show the first.
      const uint32_t entry = y / kSwatchSide * kSwatchesPerRow + x / kSwatchSide;
      row[x] = static_cast<uint8_t>(entry < count ? entry : 0);
    }
  });
}

}  // namespace

std::optional<std::vector<uint8_t>> encodePaletteFile(PaletteKind kind,
                                                      std::span<const Rgb8> colours,
                                                      std::optional<uint8_t> transparentIndex,
                                                      std::string_view name) {
  if (colours.empty()) return std::nullopt;
  colours = colours.first(std::min(colours.size(), kMaxPaletteFileColours));
  switch (kind) {
    case PaletteKind::kGimp:
      return writeGimpPalette(colours, name);
    case PaletteKind::kJasc:
      return writeJascPalette(colours);
    case PaletteKind::kHex:
      return writeHexPalette(colours);
    case PaletteKind::kAdobe:
      return writeAdobePalette(colours, transparentIndex);
    case PaletteKind::kPng:
      return encodeSwatchPng(colours, transparentIndex);
    case PaletteKind::kBmp:
    case PaletteKind::kVkm:
      break;
  }
  return std::nullopt;
}

}  // namespace quillpix
