#include "reduce/search/background_place.h"

namespace quillpix {

BackgroundPlace::BackgroundPlace(std::span<const ColourLevels> fixed, bool transparent,
                                 size_t background, int colours)
    : serving_(fixed.begin(), fixed.end()), background_(background) {
  if (transparent && background < fixed.size() && fixed.size() > 1) {
    setAside_ = fixed[background];
    serving_.erase(serving_.begin() + static_cast<ptrdiff_t>(background));
  }
  ownEntry_ = transparent && background >= fixed.size();
  added_ = colours - static_cast<int>(fixed.size()) - (ownEntry_ ? 1 : 0);
}

void BackgroundPlace::restore(std::vector<ColourLevels>& palette) const {
  if (setAside_) palette.insert(palette.begin() + static_cast<ptrdiff_t>(background_), *setAside_);
  if (ownEntry_) insertBackgroundEntry(palette, background_);
}

void insertBackgroundEntry(std::vector<ColourLevels>& palette, size_t index) {
  constexpr ColourLevels kUnusedColour = {0, 0, 0};
  while (palette.size() < index) palette.push_back(kUnusedColour);
  palette.insert(palette.begin() + static_cast<ptrdiff_t>(index), kUnusedColour);
}

}  // namespace quillpix
