// Sizing pictures as the preparation switches do, for bench/resize.sh.
//   resize <in.png> <out.png> [switches]   sizes the picture with --size, --fit, --crop,
//                                          --pixel-aspect, --filter and --border as the run
//                                          reads them, writes an RGBA PNG and prints the seconds
//                                          the sizing alone took
//   resize --compare <a.png> <b.png>       prints the mean and largest difference over 8-bit
//                                          components of two pictures of one size: red, green
//                                          and blue weighted by each picture's alpha (what shows
//                                          over black), and alpha; then where the largest is
//   resize --cover-crop <in.png> <WxH>     prints X,Y,W,H: the whole-pixel crop of the picture
//                                          with the output's shape, centred, that --fit=cover
//                                          shows (rounded)
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "app/prepare_arguments.h"
#include "png/png_codec.h"
#include "prepare/resample.h"

namespace {

using quillpix::RgbaPicture;

std::optional<RgbaPicture> readPicture(const char* path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in),
                                  std::istreambuf_iterator<char>()};
  quillpix::PngReader reader(file);
  std::optional<RgbaPicture> picture;
  if (reader.readFormat()) {
    picture = RgbaPicture::allocate(reader.format().width, reader.format().height);
  }
  if (picture) {
    std::vector<uint8_t*> rows(picture->height());
    for (uint32_t y = 0; y < picture->height(); ++y) rows[y] = picture->row(y);
    if (!reader.readRgbaRows(rows)) picture.reset();
  }
  if (!picture) std::fprintf(stderr, "%s: not a PNG picture that can be read\n", path);
  return picture;
}

bool writePicture(const RgbaPicture& picture, const char* path) {
  quillpix::PngFormat format;
  format.width = picture.width();
  format.height = picture.height();
  format.colourType = quillpix::PngColourType::kRgba;
  const std::optional<std::vector<uint8_t>> png = quillpix::encodePng(
      format,
      [&](uint32_t y, uint8_t* row) { std::copy_n(picture.row(y), 4 * format.width, row); });
  std::ofstream out(path, std::ios::binary);
  if (png) out.write(reinterpret_cast<const char*>(png->data()), std::streamsize(png->size()));
  return png && out.good();
}

int size(int argc, char** argv) {
  std::optional<RgbaPicture> input = readPicture(argv[1]);
  if (!input) return 1;
  quillpix::PrepareSettings settings;
  std::string error;
  for (int i = 3; i < argc; ++i) {
    if (!quillpix::scanPrepareSwitch(argv[i], settings, error)) error = "unknown switch\n";
  }
  if (!error.empty() ||
      (settings.sizing.crop &&
       !quillpix::cropFits(*settings.sizing.crop, input->width(), input->height()))) {
    std::fprintf(stderr, "%s", error.empty() ? "crop outside\n" : error.c_str());
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  const quillpix::SizePlan plan = planSize(input->width(), input->height(), settings.sizing);
  const std::optional<RgbaPicture> output =
      sizePicture(*input, plan, settings.sizing.filter, settings.sizing.border);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  if (!output || !writePicture(*output, argv[2])) return 1;
  std::printf("%.4f\n", took.count());
  return 0;
}

int compare(const char* first, const char* second) {
  const std::optional<RgbaPicture> a = readPicture(first), b = readPicture(second);
  if (!a || !b || a->width() != b->width() || a->height() != b->height()) return 1;
  double sum = 0, largest = 0;
  uint32_t worstX = 0, worstY = 0;
  for (uint32_t y = 0; y < a->height(); ++y) {
    const uint8_t *p = a->row(y), *q = b->row(y);
    for (uint32_t i = 0; i < 4 * a->width(); ++i) {
      const uint32_t alphaAt = i - i % 4 + 3;
      const double shownP = i == alphaAt ? p[i] : p[i] * p[alphaAt] / 255.0;
      const double shownQ = i == alphaAt ? q[i] : q[i] * q[alphaAt] / 255.0;
      const double difference = std::fabs(shownP - shownQ);
      sum += difference;
      if (difference > largest) {
        largest = difference;
        worstX = i / 4;
        worstY = y;
      }
    }
  }
  std::printf("%.3f %.0f %u,%u\n", sum / (4.0 * a->width() * a->height()), largest, worstX, worstY);
  return 0;
}

int coverCrop(const char* path, const char* sizeText) {
  const std::optional<RgbaPicture> input = readPicture(path);
  const std::optional<quillpix::PixelSize> size = quillpix::parseOutputSize(sizeText);
  if (!input || !size) return 1;
  quillpix::SizeSettings settings;
  settings.size = size;
  const quillpix::SourceWindow window = planSize(input->width(), input->height(), settings).window;
  const long width = std::lround(window.width), height = std::lround(window.height);
  std::printf("%ld,%ld,%ld,%ld\n", (long(input->width()) - width) / 2,
              (long(input->height()) - height) / 2, width, height);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--compare") return compare(argv[2], argv[3]);
  if (argc == 4 && std::string(argv[1]) == "--cover-crop") return coverCrop(argv[2], argv[3]);
  if (argc >= 3 && argv[1][0] != '-') return size(argc, argv);
  std::fprintf(stderr,
               "usage: resize <in.png> <out.png> [switches] | --compare <a.png> <b.png> | "
               "--cover-crop <in.png> <WxH>\n");
  return 2;
}
