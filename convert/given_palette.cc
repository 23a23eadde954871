#include "convert/given_palette.h"

#include <algorithm>
#include <unordered_set>

#include "base/input_file.h"
#include "bmp/bmp_image.h"
#include "bmp/colour_table.h"
#include "bmp/true_colour_rows.h"
#include "png/png_codec.h"
#include "png/png_image.h"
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

GivenPaletteResult failure(GivenPaletteError error, size_t count = 0, std::string detail = "") {
  GivenPaletteResult result;
  result.error = error;
  result.count = count;
  result.detail = std::move(detail);
  return result;
}

GivenPaletteResult success(PaletteSource source, std::vector<Rgb8> colours,
                           std::optional<uint8_t> transparentIndex = std::nullopt) {
  GivenPaletteResult result;
  result.palette = GivenPalette{source, std::move(colours), transparentIndex};
  return result;
}

// The distinct colours of the opaque pixels, in reading order.
GivenPaletteResult distinctColours(const RgbaPicture& picture, PaletteSource source) {
  std::vector<Rgb8> colours;
  std::unordered_set<uint32_t> seen;
  for (uint32_t y = 0; y < picture.height(); ++y) {
    const uint8_t* pixel = picture.row(y);
    for (uint32_t x = 0; x < picture.width(); ++x, pixel += 4) {
      if (pixel[3] < kOpaqueAlpha) continue;
      const uint32_t rgb = uint32_t{pixel[0]} << 16 | uint32_t{pixel[1]} << 8 | pixel[2];
      if (!seen.insert(rgb).second) continue;
      if (colours.size() == kMaxPaletteFileColours) {
        return failure(GivenPaletteError::kTooManyColours, kMaxPaletteFileColours + 1);
      }
      colours.push_back({pixel[0], pixel[1], pixel[2]});
    }
  }
  if (colours.empty()) return failure(GivenPaletteError::kNoColours);
  return success(source, std::move(colours));
}

GivenPaletteResult readPngPalette(std::span<const uint8_t> bytes) {
  PngReader reader(bytes);
  if (!reader.readFormat()) return failure(GivenPaletteError::kBrokenPng, 0, reader.error());
  const PngFormat& format = reader.format();
  if (hasIndexSamples(format)) {
    std::vector<Rgb8> colours = indexedColours(format);
    if (colours.empty()) return failure(GivenPaletteError::kNoColours);
    return success(PaletteSource::kPng, std::move(colours), transparentIndex(format));
  }
  if (uint64_t{format.width} * format.height > kMaxSwatchPixels) {
    return failure(GivenPaletteError::kPictureTooLarge);
  }
  std::optional<RgbaPicture> picture = RgbaPicture::allocate(format.width, format.height);
  if (!picture) return failure(GivenPaletteError::kNoMemory);
  std::vector<uint8_t*> rows(format.height);
  for (uint32_t y = 0; y < format.height; ++y) rows[y] = picture->row(y);
  if (!reader.readRgbaRows(rows)) {
    return failure(GivenPaletteError::kBrokenPng, 0, reader.error());
  }
  return distinctColours(*picture, PaletteSource::kPng);
}

// Nothing when the bytes are no BMP this program reads, so that they can be tried as a palette
// file.
std::optional<GivenPaletteResult> readBmpPalette(std::span<const uint8_t> bytes) {
  std::optional<ByteBuffer> fileImage = makeFileImage(bytes);
  if (!fileImage) return failure(GivenPaletteError::kNoMemory);
  const BmpHeaders headers = decodeBmpHeaders(std::move(*fileImage), true);
  if (headers.error != BmpHeaderError::kNone) return std::nullopt;
  const BmpImage& image = headers.image;
  const uint16_t bits = image.biBitCount;
  if (bits == 1 || bits == 2 || bits == 4 || bits == 8) {
    std::optional<std::vector<Rgb8>> table = readColourTable(image);
    if (!table) return failure(GivenPaletteError::kBrokenBmp);
    if (table->size() > kMaxPaletteFileColours) table->resize(kMaxPaletteFileColours);
    return success(PaletteSource::kBmp, std::move(*table));
  }
  if (bits != 16 && bits != 24 && bits != 32) return failure(GivenPaletteError::kBrokenBmp);
  // An empty picture has no colour to give, however many rows of nothing it claims; a large one
  // is refused as a PNG is.
  const uint64_t rows = static_cast<uint64_t>(image.biHeight < 0 ? -int64_t{image.biHeight}
                                                                 : int64_t{image.biHeight});
  if (image.biWidth == 0 || rows == 0) return failure(GivenPaletteError::kNoColours);
  if (uint64_t{image.biWidth} * rows > kMaxSwatchPixels) {
    return failure(GivenPaletteError::kPictureTooLarge);
  }
  std::optional<RgbaPicture> picture;
  switch (decodeTrueColourPicture(image, picture)) {
    case TrueColourStatus::kDecoded:
      break;
    case TrueColourStatus::kBeyondFile:
      return failure(GivenPaletteError::kBrokenBmp);
    case TrueColourStatus::kNoMemory:
      return failure(GivenPaletteError::kNoMemory);
  }
  return distinctColours(*picture, PaletteSource::kBmp);
}

GivenPaletteResult readVkmPalette(std::span<const uint8_t> bytes) {
  const VkmDecodeResult decoded = decodeVkmFile(bytes);
  if (!decoded.ok) return failure(GivenPaletteError::kBrokenVkm, 0, decoded.error);
  std::vector<Rgb8> colours;
  for (uint16_t word : decoded.image.colours) colours.push_back(expandLevels(colourLevels(word)));
  return success(PaletteSource::kVkm, std::move(colours));
}

bool startsWith(std::span<const uint8_t> bytes, std::initializer_list<uint8_t> prefix) {
  return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

bool hasAdobeLength(std::span<const uint8_t> bytes) {
  return bytes.size() == 768 || bytes.size() == 772;
}

PaletteSource sourceOf(PaletteFormat format) {
  switch (format) {
    case PaletteFormat::kGimp:
      return PaletteSource::kGimp;
    case PaletteFormat::kJasc:
      return PaletteSource::kJasc;
    case PaletteFormat::kHex:
      return PaletteSource::kHex;
    case PaletteFormat::kAdobe:
      return PaletteSource::kAdobe;
  }
  return PaletteSource::kGimp;
}

}  // namespace

GivenPaletteResult readGivenPalette(std::span<const uint8_t> bytes) {
  if (hasPngSignature(bytes)) return readPngPalette(bytes);
  // An Adobe table is any 768 or 772 bytes, and may begin like a picture: it is a table when
  // it reads as no picture.
  if (startsWith(bytes, {'B', 'M'})) {
    std::optional<GivenPaletteResult> read = readBmpPalette(bytes);
    if (read && (read->palette || !hasAdobeLength(bytes))) return *read;
    if (!hasAdobeLength(bytes)) return failure(GivenPaletteError::kBrokenBmp);
  }
  if (startsWith(bytes, {0x7F, 'V', 'K', 'M'})) {
    GivenPaletteResult read = readVkmPalette(bytes);
    if (read.palette || !hasAdobeLength(bytes)) return read;
  }
  const PaletteReadResult read = readPaletteFile(bytes);
  GivenPaletteResult result;
  if (!read.palette) {
    result.error = GivenPaletteError::kPaletteFile;
    result.fileError = read.error;
    result.line = read.line;
    result.count = read.count;
    return result;
  }
  return success(sourceOf(read.palette->format), read.palette->colours,
                 read.palette->transparentIndex);
}

const char* paletteSourceName(PaletteSource source) {
  switch (source) {
    case PaletteSource::kGimp:
      return "GIMP palette";
    case PaletteSource::kJasc:
      return "JASC palette";
    case PaletteSource::kHex:
      return "hex list";
    case PaletteSource::kAdobe:
      return "Adobe color table";
    case PaletteSource::kPng:
      return "PNG picture";
    case PaletteSource::kBmp:
      return "BMP picture";
    case PaletteSource::kVkm:
      return "VKM file";
  }
  return "";
}

const char* paletteOutputName(PaletteOutput output) {
  switch (output) {
    case PaletteOutput::kGimp:
      return paletteSourceName(PaletteSource::kGimp);
    case PaletteOutput::kJasc:
      return paletteSourceName(PaletteSource::kJasc);
    case PaletteOutput::kHex:
      return paletteSourceName(PaletteSource::kHex);
    case PaletteOutput::kAdobe:
      return paletteSourceName(PaletteSource::kAdobe);
    case PaletteOutput::kPng:
      return "PNG swatch picture";
  }
  return "";
}

std::optional<PaletteOutput> paletteOutputForName(std::string_view fileName) {
  if (const std::optional<PaletteFormat> format = paletteFormatForName(fileName)) {
    switch (*format) {
      case PaletteFormat::kGimp:
        return PaletteOutput::kGimp;
      case PaletteFormat::kJasc:
        return PaletteOutput::kJasc;
      case PaletteFormat::kHex:
        return PaletteOutput::kHex;
      case PaletteFormat::kAdobe:
        return PaletteOutput::kAdobe;
    }
  }
  const size_t dot = fileName.rfind('.');
  const size_t slash = fileName.rfind('/');
  if (dot == std::string_view::npos || dot == 0 ||
      (slash != std::string_view::npos && dot <= slash + 1)) {
    return std::nullopt;
  }
  std::string extension(fileName.substr(dot + 1));
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(c | 0x20); });
  if (extension == "png") return PaletteOutput::kPng;
  return std::nullopt;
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

std::optional<std::vector<uint8_t>> encodePaletteFile(PaletteOutput output,
                                                      std::span<const Rgb8> colours,
                                                      std::optional<uint8_t> transparentIndex,
                                                      std::string_view name) {
  if (colours.empty()) return std::nullopt;
  colours = colours.first(std::min(colours.size(), kMaxPaletteFileColours));
  switch (output) {
    case PaletteOutput::kGimp:
      return writeGimpPalette(colours, name);
    case PaletteOutput::kJasc:
      return writeJascPalette(colours);
    case PaletteOutput::kHex:
      return writeHexPalette(colours);
    case PaletteOutput::kAdobe:
      return writeAdobePalette(colours, transparentIndex);
    case PaletteOutput::kPng:
      return encodeSwatchPng(colours, transparentIndex);
  }
  return std::nullopt;
}

}  // namespace quillpix
