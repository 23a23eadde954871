// Ordered dithering: each colour gets a plan of two palette entries near it and a share of each,
// and an 8 x 8 threshold matrix picks one of them at each place, so that the same colour gives
// the same pattern wherever it sits. A pair far apart pays a price for the pattern it makes, so
// flat areas mix their neighbours in lightness instead of dots of distant entries.
#ifndef QUILLPIX_REDUCE_MAP_ORDERED_H_
#define QUILLPIX_REDUCE_MAP_ORDERED_H_

#include "reduce/map/map_common.h"
#include "reduce/map/nearest_colour.h"

namespace quillpix {

// Maps the rows: every opaque pixel takes the entry of its colour's plan that the threshold
// matrix picks at its place.
void mapOrdered(const PaletteColours& colours, const RowsToMap& rows);

}  // namespace quillpix

#endif  // QUILLPIX_REDUCE_MAP_ORDERED_H_
