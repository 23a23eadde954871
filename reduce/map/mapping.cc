#include "reduce/map/mapping.h"

#include <cstddef>

namespace quillpix {

std::vector<Mapping> mappingVariants(Dither dither) {
  switch (dither) {
    case Dither::kNone:
      return {
          {dither, Matching::kLinear}, {dither, Matching::kOkLab}, {dither, Matching::kLightness}};
    case Dither::kOrdered:
      // Ordered plans choose their pair of entries by a price of their own, whatever the matching.
      return {{dither, Matching::kLinear}};
    case Dither::kDiffusion:
      break;
  }
  Mapping flat{dither, Matching::kLinear};
  flat.deadZone = true;
  return {{dither, Matching::kLinear}, {dither, Matching::kLightness}, flat};
}

std::vector<Mapping> givenPaletteMappings(Dither dither) {
  // A palette made for other pictures may lie far from this one's colours: error diffusion is
  // also tried with the error flowing across edges.
  std::vector<Mapping> mappings = mappingVariants(dither);
  if (dither == Dither::kDiffusion) {
    const size_t usual = mappings.size();
    for (size_t i = 0; i < usual; ++i) {
      mappings.push_back(mappings[i]);
      mappings.back().acrossEdges = true;
    }
  }
  return mappings;
}

}  // namespace quillpix
