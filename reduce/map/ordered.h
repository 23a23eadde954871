// Ordered dithering: each colour gets a plan of palette entries whose mix comes nearest to it,
// and an 8 x 8 threshold matrix picks one of them at each place, so that the same colour gives
// the same pattern wherever it sits.
#ifndef QUILLPIX_REDUCE_MAP_ORDERED_H_
#define QUILLPIX_REDUCE_MAP_ORDERED_H_

#include "reduce/map/map_common.h"
#include "reduce/map/nearest_colour.h"

namespace quillpix {

// Maps the rows: every opaque pixel takes the candidate of its colour's plan that the threshold
// matrix picks at its place.
void mapOrdered(const PaletteColours& colours, const RowsToMap& rows);

}  // namespace quillpix

#endif  // QUILLPIX_REDUCE_MAP_ORDERED_H_
