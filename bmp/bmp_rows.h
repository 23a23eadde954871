// A BMP's palette-index rows, uncompressed or run-length encoded, decoded into top-down output
// rows of even length.
#ifndef QUILLPIX_BMP_BMP_ROWS_H_
#define QUILLPIX_BMP_BMP_ROWS_H_

#include <cstdint>
#include <optional>

#include "base/result.h"
#include "bmp/bmp_headers.h"
#include "bmp/stored_rows.h"
#include "image/pixel_block.h"

namespace quillpix {

// The row geometry of an image; meaningful once its bit depth is 1, 2, 4 or 8. Output rows hold
// one pixel a byte for 8 bits, one a nibble for fewer.
RowLayout computeRowLayout(const BmpImage& image);

// Where the uncompressed rows of an image lie, by its header and `layout`.
StoredRows storedRowsOf(const BmpImage& image, const RowLayout& layout);

// Why an image's rows could not be decoded.
enum class RowsError {
  kRowsBeyondFile,  // uncompressed rows end beyond the file
  kNoMemory,
  kRunLengthTopDown,        // run-length data stored top row first
  kRunLengthCutShort,       // run-length data without its end-of-bitmap code
  kUndecodableCompression,  // a compression isDecodableCompression refuses for index rows
};

// The output rows of a 1-, 2-, 4- or 8-bit image of a size the output can hold, uncompressed or
// run-length encoded. 4- and 8-bit uncompressed rows are read in place from the image's bytes.
// Pixels a run-length stream never sets take `backgroundIndex` when it fits the pixel size,
// else 0.
Result<PixelBlock, RowsError> decodeIndexRows(const BmpImage& image, const RowLayout& layout,
                                              uint8_t backgroundIndex);

}  // namespace quillpix

#endif  // QUILLPIX_BMP_BMP_ROWS_H_
