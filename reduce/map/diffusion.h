// Error diffusion: each pixel's error, in linear light, goes to the neighbours not yet mapped,
// row by row in both directions.
#ifndef QUILLPIX_REDUCE_MAP_DIFFUSION_H_
#define QUILLPIX_REDUCE_MAP_DIFFUSION_H_

#include "reduce/map/map_common.h"
#include "reduce/map/mapping.h"
#include "reduce/map/nearest_colour.h"

namespace quillpix {

// Maps the rows by serpentine error diffusion: Floyd and Steinberg's weights, or Sierra's
// three-neighbour filter for lightness-priced matching. The error a pixel hands on is clamped,
// and a neighbour takes less of it the farther its own colour lies from the pixel's (all of it
// with `mapping.acrossEdges`). With `mapping.deadZone`, a pixel whose own levels are an entry's
// takes it while the error carried to it is small. A pixel forced onto an entry takes it whatever
// error reaches it and hands on the error of its own colour against the entry. The error starts
// at nothing on the first row.
void diffuseErrors(const PaletteColours& colours, const Mapping& mapping, const RowsToMap& rows);

}  // namespace quillpix

#endif  // QUILLPIX_REDUCE_MAP_DIFFUSION_H_
