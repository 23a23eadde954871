// A VKM image's preview as a file: a palette PNG or a palette BMP.
#ifndef QUILLPIX_APP_PREVIEW_FILES_H_
#define QUILLPIX_APP_PREVIEW_FILES_H_

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "image/colour.h"
#include "vkm/vkm_reader.h"

namespace quillpix {

// A palette PNG of the image, one byte per pixel holding the file's index, with `text` as its
// text chunks; nothing on failure.
std::optional<std::vector<uint8_t>> encodePreviewPng(
    const VkmImage& image, const std::vector<Rgb8>& palette,
    const std::vector<std::pair<std::string, std::string>>& text = {});

// A palette BMP, 4-bit for pixel format 1 and 8-bit for 2, whose conversion with quillpix gives
// the image's VKM file again.
std::vector<uint8_t> encodePreviewBmp(const VkmImage& image, const std::vector<Rgb8>& palette);

}  // namespace quillpix

#endif  // QUILLPIX_APP_PREVIEW_FILES_H_
