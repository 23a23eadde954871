// A BMP's colour table: how many entries it has and their colours.
#ifndef QUILLPIX_BMP_COLOUR_TABLE_H_
#define QUILLPIX_BMP_COLOUR_TABLE_H_

#include <optional>
#include <vector>

#include "bmp/bmp_headers.h"
#include "image/colour.h"

namespace quillpix {

// How many palette entries the image gets; 0 when it can have none.
int decideColourCount(const BmpImage& image);

// The image's colour-table entries, as many as decideColourCount gives; nothing when that is 0
// or the table does not fit in the file.
std::optional<std::vector<Rgb8>> readColourTable(const BmpImage& image);

}  // namespace quillpix

#endif  // QUILLPIX_BMP_COLOUR_TABLE_H_
