// How close a VKM file comes to the picture it was made from.
//   quality <original.png> <converted.vkm|result.png>
//       prints "blurred unblurred eye noise worst worst-noise":
//       blurred      the mean OKLab distance x 100 over the original's opaque pixels, after a
//                    Gaussian blur (sigma 1 pixel, in linear light) of both pictures
//       unblurred    the same without the blur
//       eye          the eye model's mean CIEDE2000 difference (S-CIELAB, colour/eye_measure.h)
//                    of a 320-pixel-wide screen seen under 13 degrees
//       noise        pixel-level noise as the target's screen shows it at 17 pixels a degree:
//                    the difference's energy in the band the blur leaves out, weighed by the
//                    eye's contrast sensitivity, lightness far above chroma, RMS in L* units
//                    (bench/picture_measures.h)
//       worst        the blurred distance's mean over the worst 24 x 24 region (stride 8)
//       worst-noise  the noise over its worst 24 x 24 region
//   quality --gradient <out.png>              writes the smooth test gradient
//   quality --scale <in.png> <w> <h> <out.png>  writes the picture scaled to w x h (bilinear,
//                                             in linear light), for timing at a given size
// The blur stands for what the eye sees from a small distance, so that dithering, which trades
// each pixel's error for a better average, is judged fairly; the noise stands for what it
// trades away, which on the target's large pixels the viewer sees first.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/picture_measures.h"
#include "colour/blurred_measure.h"
#include "colour/colour_space.h"
#include "colour/eye_measure.h"
#include "colour/linear_picture.h"
#include "png/png_codec.h"
#include "reduce/grid/level_grid.h"
#include "vkm/colour_word.h"
#include "vkm/vkm_reader.h"

namespace {

std::vector<uint8_t> readFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool readOriginal(const char* path, quillpix::LinearPicture& picture) {
  const std::vector<uint8_t> file = readFile(path);
  quillpix::PngReader reader(file);
  std::optional<quillpix::RgbaPicture> rgba;
  if (reader.readFormat()) {
    rgba = quillpix::RgbaPicture::allocate(reader.format().width, reader.format().height);
  }
  if (rgba) {
    std::vector<uint8_t*> rows(rgba->height());
    for (uint32_t y = 0; y < rgba->height(); ++y) rows[y] = rgba->row(y);
    if (!reader.readRgbaRows(rows)) rgba.reset();
  }
  if (!rgba) {
    std::fprintf(stderr, "%s: not a PNG picture that can be read\n", path);
    return false;
  }
  picture = quillpix::linearPictureOf(*rgba);
  return true;
}

// The converted picture's colours: each pixel's colour word, its levels shown as 8 bits.
bool readConverted(const char* path, const quillpix::LinearPicture& original,
                   std::vector<quillpix::LinearRgb>& colours) {
  const std::vector<uint8_t> file = readFile(path);
  const quillpix::Result<quillpix::VkmImage, quillpix::VkmError> decoded =
      quillpix::decodeVkmFile(file);
  if (!decoded) {
    std::fprintf(stderr, "%s: not a valid VKM file\n", path);
    return false;
  }
  const quillpix::VkmImage& image = *decoded;
  if (image.width != original.width || image.height != original.height) {
    std::fprintf(stderr, "%s: %u x %u, the original is %u x %u\n", path, image.width, image.height,
                 original.width, original.height);
    return false;
  }
  for (uint32_t y = 0; y < image.height; ++y) {
    for (uint32_t x = 0; x < image.width; ++x) {
      const uint8_t index = image.pixelIndex(x, y);
      const uint16_t word = index < image.colours.size() ? image.colours[index] : 0;
      colours.push_back(quillpix::levelsToLinear(quillpix::colourLevels(word)));
    }
  }
  return true;
}

// `colours` (of the original's size) as the eye model takes a picture, the original's opaque
// pixels counting.
quillpix::LinearPicture eyePicture(const quillpix::LinearPicture& original,
                                   const std::vector<quillpix::LinearRgb>& colours) {
  quillpix::LinearPicture picture = original;
  picture.colours = colours;
  return picture;
}

// A smooth picture where banding shows: hue across, brightness down, and a grey ramp below.
bool writeGradient(const char* path) {
  quillpix::PngFormat format;
  format.width = 512;
  format.height = 256;
  format.bitDepth = 8;
  format.colourType = quillpix::PngColourType::kRgb;
  const std::optional<std::vector<uint8_t>> png =
      quillpix::encodePng(format, [](uint32_t y, uint8_t* row) {
        for (uint32_t x = 0; x < 512; ++x) {
          double r, g, b;
          if (y < 192) {
            const double hue = x / 512.0 * 6.283185307, light = 0.15 + 0.85 * (1 - y / 191.0);
            r = light * (0.5 + 0.5 * std::cos(hue));
            g = light * (0.5 + 0.5 * std::cos(hue - 2.094395102));
            b = light * (0.5 + 0.5 * std::cos(hue + 2.094395102));
          } else {
            r = g = b = x / 511.0;
          }
          row[3 * x] = static_cast<uint8_t>(std::lround(255 * r));
          row[3 * x + 1] = static_cast<uint8_t>(std::lround(255 * g));
          row[3 * x + 2] = static_cast<uint8_t>(std::lround(255 * b));
        }
      });
  std::FILE* out = png ? std::fopen(path, "wb") : nullptr;
  if (out == nullptr) return false;
  const bool written = std::fwrite(png->data(), 1, png->size(), out) == png->size();
  return std::fclose(out) == 0 && written;
}

bool writeScaled(const char* from, uint32_t width, uint32_t height, const char* to) {
  quillpix::LinearPicture original;
  if (!readOriginal(from, original) || width == 0 || height == 0) return false;
  quillpix::PngFormat format;
  format.width = width;
  format.height = height;
  format.colourType = quillpix::PngColourType::kRgb;
  auto sample = [&](uint32_t x, uint32_t y) {
    return original.colours[size_t{std::min(y, original.height - 1)} * original.width +
                            std::min(x, original.width - 1)];
  };
  const std::optional<std::vector<uint8_t>> png = quillpix::encodePng(format, [&](uint32_t y,
                                                                                  uint8_t* row) {
    const float sy = (y + 0.5f) * original.height / height - 0.5f;
    const uint32_t y0 = sy < 0 ? 0 : static_cast<uint32_t>(sy);
    const float fy = sy < 0 ? 0 : sy - y0;
    for (uint32_t x = 0; x < width; ++x) {
      const float sx = (x + 0.5f) * original.width / width - 0.5f;
      const uint32_t x0 = sx < 0 ? 0 : static_cast<uint32_t>(sx);
      const float fx = sx < 0 ? 0 : sx - x0;
      const quillpix::LinearRgb a = sample(x0, y0), b = sample(x0 + 1, y0), c = sample(x0, y0 + 1),
                                d = sample(x0 + 1, y0 + 1);
      auto mix = [&](float pa, float pb, float pc, float pd) {
        const float top = pa + (pb - pa) * fx, bottom = pc + (pd - pc) * fx;
        return static_cast<uint8_t>(std::lround(quillpix::linearToSrgb(top + (bottom - top) * fy)));
      };
      row[3 * x] = mix(a.red, b.red, c.red, d.red);
      row[3 * x + 1] = mix(a.green, b.green, c.green, d.green);
      row[3 * x + 2] = mix(a.blue, b.blue, c.blue, d.blue);
    }
  });
  std::FILE* out = png ? std::fopen(to, "wb") : nullptr;
  if (out == nullptr) return false;
  const bool written = std::fwrite(png->data(), 1, png->size(), out) == png->size();
  return std::fclose(out) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--gradient") return writeGradient(argv[2]) ? 0 : 1;
  if (argc == 6 && std::string(argv[1]) == "--scale") {
    return writeScaled(argv[2], static_cast<uint32_t>(std::atoi(argv[3])),
                       static_cast<uint32_t>(std::atoi(argv[4])), argv[5])
               ? 0
               : 1;
  }
  if (argc != 3) {
    std::fprintf(
        stderr,
        "usage: quality <original.png> <converted.vkm|result.png> | --gradient <out.png>\n");
    return 2;
  }
  quillpix::LinearPicture original;
  std::vector<quillpix::LinearRgb> converted;
  if (!readOriginal(argv[1], original)) return 1;
  // A PNG result (a peer's, or a picture made to study the measure) is compared as it stands.
  const std::string result = argv[2];
  if (result.size() > 4 && result.substr(result.size() - 4) == ".png") {
    quillpix::LinearPicture picture;
    if (!readOriginal(argv[2], picture)) return 1;
    if (picture.width != original.width || picture.height != original.height) {
      std::fprintf(stderr, "%s: another size than the original\n", argv[2]);
      return 1;
    }
    converted = picture.colours;
  } else if (!readConverted(argv[2], original, converted)) {
    return 1;
  }
  const quillpix::BlurredReference reference(original);
  const quillpix::EyeReference eye(eyePicture(original, original.colours));
  const quillpix::NoiseFigures noise = quillpix::measureNoise(original, converted);
  const double worst = quillpix::worstRegionMean(quillpix::blurredDistances(original, converted),
                                                 original.counts, original.width, original.height);
  std::printf("%.3f %.3f %.3f %.3f %.3f %.3f\n", reference.distanceTo(converted),
              quillpix::meanDistance(original.colours, converted, original.counts),
              eye.distanceTo(eyePicture(original, converted)), noise.mean, worst, noise.worst);
  return 0;
}
