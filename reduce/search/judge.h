// Judging a palette by what a viewer would see: a sample of the picture is mapped with it and
// measured against the sample itself.
#ifndef QUILLPIX_REDUCE_SEARCH_JUDGE_H_
#define QUILLPIX_REDUCE_SEARCH_JUDGE_H_

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "colour/blurred_measure.h"
#include "colour/eye_measure.h"
#include "colour/linear_picture.h"
#include "image/colour.h"
#include "reduce/map/mapping.h"
#include "vkm/colour_word.h"

namespace quillpix {

// Maps the sample with a candidate and measures the result by both judges, which weigh alike:
// the blurred distance (colour/blurred_measure.h) sees whether averages come out right, the eye
// model (colour/eye_measure.h) what a viewer resolves, speckle included. A candidate must do well
// by both. Scoring changes nothing, so candidates may be scored on several threads at once.
class Judge {
 public:
  // The sample must outlive the judge. For ordered dithering, a sample of many colours has
  // them rounded here (see judge.cc).
  Judge(RgbaPicture& sample, Dither dither);

  // With `forcing`, pixels whose levels are an entry's take it, as a given palette's mapping
  // has them.
  double score(const std::vector<ColourLevels>& palette, const Mapping& mapping,
               bool forcing = false) const;

  // The scores of several candidates, worked out at once.
  std::vector<double> scores(
      std::span<const std::pair<const std::vector<ColourLevels>*, Mapping>> candidates,
      bool forcing = false) const;

 private:
  Judge(RgbaPicture& sample, Dither dither, const LinearPicture& linear);
  // The sample's indices mapped onto `palette`.
  std::vector<uint8_t> mapSample(const std::vector<ColourLevels>& palette, const Mapping& mapping,
                                 bool forcing) const;
  // Both judges' distance of the sample mapped to `indices` of `palette`.
  double measure(const std::vector<ColourLevels>& palette,
                 const std::vector<uint8_t>& indices) const;

  const RgbaPicture& sample_;
  BlurredReference reference_;
  EyeReference eye_;
  std::vector<uint8_t> counts_;
};

}  // namespace quillpix

#endif  // QUILLPIX_REDUCE_SEARCH_JUDGE_H_
