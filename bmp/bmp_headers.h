// Decoding a BMP file's headers from the loaded file: the file header and the information
// header in either layout (the OS/2 core header, or the Windows and OS/2 2.x one).
#ifndef QUILLPIX_BMP_BMP_HEADERS_H_
#define QUILLPIX_BMP_BMP_HEADERS_H_

#include <cstdint>
#include <span>

#include "base/byte_buffer.h"
#include "base/result.h"

namespace quillpix {

// Size of the 14-byte file header plus the 40-byte information header; files with the 12-byte
// OS/2 core header need only their 26 bytes.
inline constexpr int64_t kMinBmpLength = 54;
inline constexpr int64_t kMinCoreBmpLength = 26;
inline constexpr uint32_t kFileHeaderSize = 14;
// The OS/2 1.x core header: 16-bit dimensions and 3-byte colour-table entries.
inline constexpr uint32_t kCoreHeaderSize = 12;
// The shortest header in the Windows/OS/2 2.x layout; shorter ones end before the bit count.
inline constexpr uint32_t kMinInfoHeaderSize = 16;

// biCompression values that are decoded rather than refused.
inline constexpr uint32_t kCompressionNone = 0;
inline constexpr uint32_t kCompressionRle8 = 1;
inline constexpr uint32_t kCompressionRle4 = 2;
inline constexpr uint32_t kCompressionBitFields = 3;
inline constexpr uint32_t kCompressionAlphaBitFields = 6;

// The whole input file and its decoded header fields. Later steps read the colour table and the
// pixel rows in place, through offsets into `data`.
struct BmpImage {
  ByteBuffer data;     // length + 1 bytes; the last one is always 0
  int64_t length = 0;  // the file's length in bytes, never 0 once loaded

  uint32_t bfSize = 0;
  uint32_t bfOffBits = 0;
  uint32_t biSize = 0;
  uint32_t biWidth = 0;
  int32_t biHeight = 0;
  uint16_t biPlanes = 0;
  uint16_t biBitCount = 0;
  uint32_t biCompression = 0;
  uint32_t biSizeImage = 0;
  int32_t biXPelsPerMeter = 0;
  int32_t biYPelsPerMeter = 0;
  uint32_t biClrUsed = 0;
  uint32_t biClrImportant = 0;

  // Where the colour table starts: right behind the information header, whatever its size.
  uint64_t colourTableOffset = 0;
  uint32_t colourEntrySize = 4;  // 3 (blue, green, red) behind the OS/2 core header
  // False when the header ends before biClrUsed: the table then holds 2^bits entries, as many
  // as fit before the pixel data.
  bool hasColourCountField = true;

  bool isRunLengthEncoded() const {
    return biCompression == kCompressionRle8 || biCompression == kCompressionRle4;
  }
  // A 16- or 32-bit image whose channels are given by bit-field masks.
  bool hasBitFields() const {
    return (biCompression == kCompressionBitFields ||
            biCompression == kCompressionAlphaBitFields) &&
           (biBitCount == 16 || biBitCount == 32);
  }

  // The file's bytes, without the trailing zero.
  std::span<const uint8_t> bytes() const { return {data.data(), static_cast<size_t>(length)}; }
};

// Why a file's headers were refused, in the order the tests are made.
enum class BmpHeaderErrorKind {
  kNotBmp,                 // the signature is not 'B' 'M'
  kTooShort,               // the file ends before its headers do
  kUnsupportedHeaderSize,  // an information header of 13 to 15 bytes, or of 11 or fewer
};
struct BmpHeaderError {
  BmpHeaderErrorKind kind = BmpHeaderErrorKind::kNotBmp;
  uint32_t headerSize = 0;  // biSize, once it was read
};

// Checks the signature and decodes the headers of a file image (the file's bytes followed by
// one 0). The image takes the file image.
Result<BmpImage, BmpHeaderError> decodeBmpHeaders(ByteBuffer fileImage);

// True when the image's compression is one its rows are decoded from: none, or run-length
// encoding of its own bit depth; with `acceptBitFields`, also the bit-field masks of a 16- or
// 32-bit image.
bool isDecodableCompression(const BmpImage& image, bool acceptBitFields);

}  // namespace quillpix

#endif  // QUILLPIX_BMP_BMP_HEADERS_H_
