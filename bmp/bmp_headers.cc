#include "bmp/bmp_headers.h"

#include "base/byte_order.h"

namespace quillpix {
namespace {

// The 12-byte core header: 16-bit dimensions and nothing after the bit count.
void decodeCoreHeader(std::span<const uint8_t> bytes, BmpImage& image) {
  image.biWidth = readLe16(bytes, 18);
  image.biHeight = readLe16(bytes, 20);
  image.biPlanes = readLe16(bytes, 22);
  image.biBitCount = readLe16(bytes, 24);
  image.colourEntrySize = 3;
  image.hasColourCountField = false;
}

// The information header of 16 bytes or more. One cut short (OS/2 2.x writers may stop after any
// field) holds only the fields that end inside it; the others count as 0.
void decodeInfoHeader(std::span<const uint8_t> bytes, BmpImage& image) {
  const std::span<const uint8_t> header = bytes.first(static_cast<size_t>(image.colourTableOffset));
  image.biWidth = readLe32(header, 18);
  image.biHeight = static_cast<int32_t>(readLe32(header, 22));
  image.biPlanes = readLe16(header, 26);
  image.biBitCount = readLe16(header, 28);
  image.biCompression = readLe32(header, 30);
  image.biSizeImage = readLe32(header, 34);
  image.biXPelsPerMeter = static_cast<int32_t>(readLe32(header, 38));
  image.biYPelsPerMeter = static_cast<int32_t>(readLe32(header, 42));
  image.biClrUsed = readLe32(header, 46);
  image.biClrImportant = readLe32(header, 50);
  image.hasColourCountField = image.colourTableOffset >= 50;
}

}  // namespace

Result<BmpImage, BmpHeaderError> decodeBmpHeaders(ByteBuffer fileImage) {
  BmpImage image;
  image.length = fileImage.size() == 0 ? 0 : static_cast<int64_t>(fileImage.size() - 1);
  image.data = std::move(fileImage);
  const std::span<const uint8_t> bytes = image.bytes();
  auto refuse = [&](BmpHeaderErrorKind kind) {
    return failure(BmpHeaderError{kind, image.biSize});
  };

  // A one-byte file compares its second signature byte with the trailing zero, never beyond.
  if (image.data.size() < 2 || image.data.data()[0] != 'B' || image.data.data()[1] != 'M') {
    return refuse(BmpHeaderErrorKind::kNotBmp);
  }
  image.biSize = readLe32(bytes, 14);
  const bool coreHeader = image.biSize == kCoreHeaderSize;
  if (image.length < (coreHeader ? kMinCoreBmpLength : kMinBmpLength)) {
    return refuse(BmpHeaderErrorKind::kTooShort);
  }
  if (!coreHeader && image.biSize < kMinInfoHeaderSize) {
    return refuse(BmpHeaderErrorKind::kUnsupportedHeaderSize);
  }
  image.colourTableOffset = uint64_t{kFileHeaderSize} + image.biSize;
  if (static_cast<uint64_t>(image.length) < image.colourTableOffset) {
    return refuse(BmpHeaderErrorKind::kTooShort);
  }
  image.bfSize = readLe32(bytes, 2);
  image.bfOffBits = readLe32(bytes, 10);
  if (coreHeader) {
    decodeCoreHeader(bytes, image);
  } else {
    decodeInfoHeader(bytes, image);
  }
  return image;
}

// Run-length encoding is decoded for the bit depth it is defined for; everything else that is
// compressed stays refused.
bool isDecodableCompression(const BmpImage& image, bool acceptBitFields) {
  return image.biCompression == kCompressionNone ||
         (image.biCompression == kCompressionRle8 && image.biBitCount == 8) ||
         (image.biCompression == kCompressionRle4 && image.biBitCount == 4) ||
         (acceptBitFields && image.hasBitFields());
}

}  // namespace quillpix
