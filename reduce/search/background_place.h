// Where the entry of transparent pixels stands in a palette built beside fixed entries.
#ifndef QUILLPIX_REDUCE_SEARCH_BACKGROUND_PLACE_H_
#define QUILLPIX_REDUCE_SEARCH_BACKGROUND_PLACE_H_

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "vkm/colour_word.h"

namespace quillpix {

// Opaque pixels never take the background entry: a fixed entry at the background index is set
// aside while colours are built (unless it is the only one), and an index beyond the fixed
// entries takes an entry of its own, which adds to the entries the palette spends.
class BackgroundPlace {
 public:
  BackgroundPlace(std::span<const ColourLevels> fixed, bool transparent, size_t background,
                  int colours);
  // The fixed entries opaque pixels may take, in order: where a search begins.
  const std::vector<ColourLevels>& serving() const { return serving_; }
  // How many colours may be built beside serving() within the palette's `colours` entries
  // (none when it is not above 0).
  int added() const { return added_; }
  // Puts the background's entry into `palette`, which is serving() and the colours built after
  // them.
  void restore(std::vector<ColourLevels>& palette) const;

 private:
  std::vector<ColourLevels> serving_;
  std::optional<ColourLevels> setAside_;  // the fixed entry at the background index
  bool ownEntry_ = false;
  size_t background_ = 0;
  int added_ = 0;
};

// Puts the entry of transparent pixels, black, at `index` of `palette`, with black entries that
// no pixel takes up to it.
void insertBackgroundEntry(std::vector<ColourLevels>& palette, size_t index);

}  // namespace quillpix

#endif  // QUILLPIX_REDUCE_SEARCH_BACKGROUND_PLACE_H_
