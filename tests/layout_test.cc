// The tree's floors: every folder includes only the floors below it, and the format rooms,
// which share a floor, never include one another.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quillpix {
namespace {

namespace fs = std::filesystem;

// The floor of each folder, lowest first (docs/layout.md). The format rooms share floor 3.
constexpr int kFormatRooms = 3;
const std::map<std::string, int> kFloors = {
    {"base", 1},   {"image", 2},   {"bmp", 3},    {"png", 3},     {"vkm", 3}, {"palettes", 3},
    {"colour", 3}, {"prepare", 4}, {"reduce", 5}, {"convert", 6}, {"app", 7},
};

// Colour reduction knows no file format: of the format rooms it sees only the target's colours.
const char kReductionMaySee[] = "vkm/colour_word.h";

// libpng is spoken to in one place.
const char kOnlyPngUnit[] = "png/png_codec.cc";

std::string folderOf(const std::string& path) {
  const size_t slash = path.find('/');
  return slash == std::string::npos ? "" : path.substr(0, slash);
}

// Why `file` may not include `included` (both relative to the source root); nothing when it may.
std::optional<std::string> brokenRule(const std::string& file, const std::string& included) {
  const std::string from = folderOf(file), to = folderOf(included);
  const auto fromFloor = kFloors.find(from);
  if (fromFloor == kFloors.end() || from == to) return std::nullopt;  // tests, bench, examples
  const auto toFloor = kFloors.find(to);
  if (toFloor == kFloors.end()) {
    return from + "/ includes " + (to.empty() ? included : to + "/") + ", which is no floor";
  }
  const int floor = fromFloor->second, target = toFloor->second;
  if (target > floor) {
    return from + "/ (floor " + std::to_string(floor) + ") includes " + to + "/ (floor " +
           std::to_string(target) + "), a floor above it";
  }
  if (target == floor) {
    return from + "/ and " + to + "/ are format rooms side by side; neither includes the other";
  }
  if (from == "reduce" && target == kFormatRooms && to != "colour" &&
      included != kReductionMaySee) {
    return "reduce/ knows no file format: of the format rooms it includes only " +
           std::string(kReductionMaySee);
  }
  return std::nullopt;
}

TEST(LayoutRuleTest, FloorsAndRooms) {
  struct Case {
    const char* file;
    const char* included;
    bool allowed;
  };
  const Case cases[] = {
      {"bmp/rle_decoder.h", "image/pixel_block.h", true},
      {"bmp/rle_decoder.h", "base/byte_order.h", true},
      {"bmp/rle_decoder.h", "bmp/stored_rows.h", true},
      {"bmp/rle_decoder.h", "convert/conversion.h", false},
      {"bmp/bmp_image.cc", "png/png_codec.h", false},
      {"png/png_image.cc", "bmp/stored_rows.h", false},
      {"vkm/vkm_file.h", "convert/conversion.h", false},
      {"image/colour.h", "vkm/colour_word.h", false},
      {"base/input_file.h", "image/colour.h", false},
      {"reduce/dither.h", "vkm/colour_word.h", true},
      {"reduce/dither.h", "vkm/vkm_file.h", false},
      {"reduce/dither.h", "png/png_codec.h", false},
      {"reduce/dither.h", "image/colour.h", true},
      {"convert/conversion.cc", "png/png_image.h", true},
      {"convert/conversion.cc", "reduce/search/reduction.h", true},
      {"convert/conversion.cc", "app/run.h", false},
      {"app/run.cc", "convert/report.h", true},
      {"vkm/vkm_reader.h", "tests/test_support.h", false},
      {"tests/corpus_test.cc", "convert/report.h", true},
      {"bench/quality.cc", "reduce/eye_error.h", true},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> broken = brokenRule(c.file, c.included);
    EXPECT_EQ(!broken.has_value(), c.allowed)
        << c.file << " includes " << c.included << ": " << broken.value_or("allowed");
  }
}

TEST(LayoutRuleTest, EveryIncludeKeepsToTheFloors) {
  const fs::path root = QUILLPIX_SOURCE_DIR;
  std::vector<std::string> broken;
  size_t includes = 0;
  for (const auto& [folder, floor] : kFloors) {
    if (!fs::is_directory(root / folder)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
      const std::string extension = entry.path().extension().string();
      if (extension != ".h" && extension != ".cc") continue;
      const std::string file = fs::relative(entry.path(), root).generic_string();
      std::ifstream in(entry.path());
      std::string line;
      for (int number = 1; std::getline(in, line); ++number) {
        const std::string where = file + ":" + std::to_string(number) + ": ";
        if (line.starts_with("#include <png.h>") && file != kOnlyPngUnit) {
          broken.push_back(where + "includes <png.h>, which only " + kOnlyPngUnit + " may");
        }
        if (!line.starts_with("#include \"")) continue;
        ++includes;
        const size_t end = line.find('"', 10);
        const std::string included = line.substr(10, end - 10);
        if (const std::optional<std::string> rule = brokenRule(file, included)) {
          broken.push_back(where + "includes " + included + ": " + *rule);
        }
      }
    }
  }
  EXPECT_GT(includes, 0u) << "no sources found under " << root;
  for (const std::string& message : broken) ADD_FAILURE() << message;
}

}  // namespace
}  // namespace quillpix
