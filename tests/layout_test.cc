// The tree's floors: every folder includes only the floors below it, a room inside a floor only
// the rooms below it on that floor, and rooms side by side never one another. The CMake
// libraries keep the same order in what they link.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillpix {
namespace {

namespace fs = std::filesystem;

// Where a folder lies: its floor and, inside a floor, the order of its room. A room sees the
// floors below and the rooms of lower order on its floor; rooms of one order lie side by side.
// A floor's own folder is room 0, below the rooms inside it. A path belongs to the longest
// folder that holds it, so `reduce/map/x.h` is judged as `reduce/map`, `reduce/mapping.h` as
// `reduce`.
struct Place {
  std::string folder;  // a floor ("reduce") or a room inside one ("reduce/map")
  int floor = 0;
  int room = 0;
};
using Floors = std::vector<Place>;

// The tree (docs/layout.md). The format rooms and colour/ share floor 3 and order 0: side by
// side. Inside reduce/, the grid lies below building and mapping, which lie side by side below
// the search.
const Floors kFloors = {
    {"base", 1},
    {"image", 2},
    {"bmp", 3},
    {"png", 3},
    {"vkm", 3},
    {"palettes", 3},
    {"colour", 3},
    {"prepare", 4},
    {"reduce", 5},
    {"reduce/grid", 5, 1},
    {"reduce/build", 5, 2},
    {"reduce/map", 5, 2},
    {"reduce/search", 5, 3},
    {"convert", 6},
    {"app", 7},
    {"web", 8},
};

// Generated or unpacked code that lives inside a floor's folder but is no part of it.
const char* const kNotOurs[] = {"web/third_party", "web/node_modules"};

// Colour reduction knows no file format: of the format rooms it sees only the target's colours.
const char kReduction[] = "reduce";
const char* const kFormatRooms[] = {"bmp", "png", "vkm", "palettes"};
const char kReductionMaySee[] = "vkm/colour_word.h";

// Links the floors allow but a narrower rule bars, each with its reason.
struct AllowedLink {
  const char* library;
  const char* linked;
  const char* reason;
};
const AllowedLink kAllowedLinks[] = {
    {"quillpix_reduce_grid", "quillpix_vkm_colour",
     "the target's colour words, the one part of vkm/ colour reduction may see, in a library of "
     "their own"},
};

// libpng is spoken to in one place.
const char kOnlyPngUnit[] = "png/png_codec.cc";

bool isUnder(std::string_view path, std::string_view folder) {
  return path.starts_with(folder) && (path.size() == folder.size() || path[folder.size()] == '/');
}

// The place of a file (relative to the source root): the longest folder that holds it. Nothing
// for a file outside every floor (tests, bench, examples, the standard library).
const Place* placeOf(const Floors& floors, std::string_view file) {
  const Place* best = nullptr;
  for (const Place& place : floors) {
    if (file.size() > place.folder.size() && isUnder(file, place.folder) &&
        (best == nullptr || place.folder.size() > best->folder.size())) {
      best = &place;
    }
  }
  return best;
}

std::string describe(const Place& place) {
  std::string text = place.folder + "/ (floor " + std::to_string(place.floor);
  if (place.room != 0) text += ", room " + std::to_string(place.room);
  return text + ")";
}

// Why something in `from` may not use something in `to`; nothing when it may.
std::optional<std::string> brokenStep(const Place& from, const Place& to) {
  if (from.folder == to.folder || to.floor < from.floor ||
      (to.floor == from.floor && to.room < from.room)) {
    return std::nullopt;
  }
  if (to.floor > from.floor) return describe(to) + " is a floor above " + describe(from);
  if (to.room > from.room) return describe(to) + " is a room above " + describe(from);
  return from.folder + "/ and " + to.folder + "/ are rooms side by side; neither uses the other";
}

bool isFormatRoom(std::string_view folder) {
  for (const char* room : kFormatRooms) {
    if (isUnder(folder, room)) return true;
  }
  return false;
}

// Why `file` may not include `included` (both relative to the source root); nothing when it may.
std::optional<std::string> brokenInclude(const Floors& floors, const std::string& file,
                                         const std::string& included) {
  const Place* from = placeOf(floors, file);
  if (from == nullptr) return std::nullopt;
  const Place* to = placeOf(floors, included);
  if (to == nullptr) return from->folder + "/ includes " + included + ", which lies on no floor";
  if (std::optional<std::string> broken = brokenStep(*from, *to)) return broken;
  if (isUnder(from->folder, kReduction) && isFormatRoom(to->folder) &&
      included != kReductionMaySee) {
    return std::string(kReduction) +
           "/ knows no file format: of the format rooms it includes only " + kReductionMaySee;
  }
  return std::nullopt;
}

// The file an include line names, in quotes or angle brackets; nothing for any other line.
struct Include {
  std::string path;
  bool angled = false;
};
std::optional<Include> includeOf(std::string_view line) {
  auto skipSpaces = [&] {
    while (!line.empty() && (line[0] == ' ' || line[0] == '\t')) line.remove_prefix(1);
  };
  skipSpaces();
  if (!line.starts_with('#')) return std::nullopt;
  line.remove_prefix(1);
  skipSpaces();
  if (!line.starts_with("include")) return std::nullopt;
  line.remove_prefix(7);
  skipSpaces();
  if (line.empty() || (line[0] != '"' && line[0] != '<')) return std::nullopt;
  const char close = line[0] == '"' ? '"' : '>';
  const size_t end = line.find(close, 1);
  if (end == std::string_view::npos) return std::nullopt;
  return Include{std::string(line.substr(1, end - 1)), close == '>'};
}

// What the project's CMake files say about its libraries: the source files of each (relative
// to the source root) and what each target links, PUBLIC, PRIVATE and INTERFACE alike.
struct BuildGraph {
  std::map<std::string, std::vector<std::string>> sources;
  std::map<std::string, std::vector<std::string>> links;
};

using CmakeCommand = std::pair<std::string, std::vector<std::string>>;

// The commands of a CMake file in order: each name in lower case and its arguments, comments
// dropped, quotes removed, nested parentheses as arguments of their own.
std::vector<CmakeCommand> cmakeCommands(std::string_view text) {
  std::vector<CmakeCommand> commands;
  size_t at = 0;
  auto skipComment = [&] {
    while (at < text.size() && text[at] != '\n') ++at;
  };
  while (at < text.size()) {
    const char c = text[at];
    if (c == '#') {
      skipComment();
      continue;
    }
    if (!std::isalpha(static_cast<unsigned char>(c)) && c != '_') {
      ++at;
      continue;
    }
    std::string name;
    while (at < text.size() &&
           (std::isalnum(static_cast<unsigned char>(text[at])) || text[at] == '_')) {
      name += static_cast<char>(std::tolower(static_cast<unsigned char>(text[at++])));
    }
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    if (at == text.size() || text[at] != '(') continue;
    ++at;
    std::vector<std::string> arguments;
    std::string word;
    auto endWord = [&] {
      if (!word.empty()) arguments.push_back(std::move(word));
      word.clear();
    };
    for (int depth = 0; at < text.size(); ++at) {
      const char d = text[at];
      if (d == '#') {
        endWord();
        skipComment();
      } else if (d == '"') {
        for (++at; at < text.size() && text[at] != '"'; ++at) {
          if (text[at] == '\\' && at + 1 < text.size()) ++at;
          word += text[at];
        }
      } else if (d == '(' || (d == ')' && depth > 0)) {
        endWord();
        arguments.emplace_back(1, d);
        depth += d == '(' ? 1 : -1;
      } else if (d == ')') {
        ++at;
        break;
      } else if (std::isspace(static_cast<unsigned char>(d))) {
        endWord();
      } else {
        word += d;
      }
    }
    endWord();
    commands.emplace_back(std::move(name), std::move(arguments));
  }
  return commands;
}

// Adds what the CMake file `text` of `folder` (relative to the source root; empty for the root
// itself) says to `graph`, following add_subdirectory into `root` when `root` is not empty.
void readCmakeText(std::string_view text, const std::string& folder, const fs::path& root,
                   BuildGraph& graph) {
  static const std::set<std::string> kLibraryKinds = {"STATIC", "SHARED",    "MODULE",
                                                      "OBJECT", "INTERFACE", "EXCLUDE_FROM_ALL"};
  static const std::set<std::string> kScopes = {"PUBLIC",      "PRIVATE",      "INTERFACE",
                                                "LINK_PUBLIC", "LINK_PRIVATE", "debug",
                                                "optimized",   "general"};
  const std::string here = folder.empty() ? "" : folder + "/";
  auto sourcePath = [&](std::string source) {
    for (const char* prefix : {"${CMAKE_CURRENT_SOURCE_DIR}/", "${PROJECT_SOURCE_DIR}/"}) {
      if (source.starts_with(prefix)) return source.substr(std::string_view(prefix).size());
    }
    return here + source;
  };
  for (const auto& [name, arguments] : cmakeCommands(text)) {
    if (arguments.empty()) continue;
    const std::string& target = arguments[0];
    if (name == "add_library") {
      if (arguments.size() > 1 && (arguments[1] == "ALIAS" || arguments[1] == "IMPORTED")) continue;
      std::vector<std::string>& sources = graph.sources[target];
      for (size_t i = 1; i < arguments.size(); ++i) {
        if (!kLibraryKinds.contains(arguments[i])) sources.push_back(sourcePath(arguments[i]));
      }
    } else if (name == "target_sources" && graph.sources.contains(target)) {
      for (size_t i = 1; i < arguments.size(); ++i) {
        if (!kScopes.contains(arguments[i])) {
          graph.sources[target].push_back(sourcePath(arguments[i]));
        }
      }
    } else if (name == "target_link_libraries") {
      for (size_t i = 1; i < arguments.size(); ++i) {
        if (!kScopes.contains(arguments[i])) graph.links[target].push_back(arguments[i]);
      }
    } else if (name == "add_subdirectory" && !root.empty()) {
      const std::string sub = here + arguments[0];
      std::ifstream in(root / sub / "CMakeLists.txt");
      std::stringstream subText;
      subText << in.rdbuf();
      readCmakeText(subText.str(), sub, root, graph);
    }
  }
}

// The place a library's sources lie in, or why it has none: nothing, and no reason, for a
// library whose sources lie outside the floors (it is no floor).
struct LibraryPlace {
  const Place* place = nullptr;
  std::string broken;
};
LibraryPlace placeOfLibrary(const Floors& floors, const std::string& library,
                            const std::vector<std::string>& sources) {
  LibraryPlace result;
  bool outside = false;
  for (const std::string& source : sources) {
    const Place* place = placeOf(floors, source);
    if (place == nullptr) {
      outside = true;
    } else if (result.place == nullptr) {
      result.place = place;
    } else if (result.place != place) {
      result.broken = library + " holds sources of " + result.place->folder + "/ and " +
                      place->folder + "/: a library is one floor or one room";
    }
  }
  if (outside && result.place != nullptr && result.broken.empty()) {
    result.broken =
        library + " holds sources of " + result.place->folder + "/ and sources outside the floors";
  }
  return result;
}

// Every link of a floor's library that breaks the rules, named by library and link. Links to
// targets the project does not build (PNG::PNG, Threads::Threads) are fine; executables and
// libraries outside the floors (tests) are no floors.
std::vector<std::string> brokenLinks(const Floors& floors, const BuildGraph& graph,
                                     std::span<const AllowedLink> allowed) {
  std::vector<std::string> broken;
  std::map<std::string, const Place*> places;
  for (const auto& [library, sources] : graph.sources) {
    const LibraryPlace place = placeOfLibrary(floors, library, sources);
    if (!place.broken.empty()) broken.push_back(place.broken);
    places[library] = place.place;
  }
  for (const auto& [library, from] : places) {
    if (from == nullptr || !graph.links.contains(library)) continue;
    for (const std::string& linked : graph.links.at(library)) {
      if (!places.contains(linked)) continue;
      const Place* to = places[linked];
      const std::string link = library + " (" + from->folder + "/) links " + linked;
      if (to == nullptr) {
        broken.push_back(link + ", which lies on no floor");
        continue;
      }
      if (std::optional<std::string> step = brokenStep(*from, *to)) {
        broken.push_back(link + ": " + *step);
        continue;
      }
      bool isAllowed = false;
      for (const AllowedLink& entry : allowed) {
        isAllowed = isAllowed || (library == entry.library && linked == entry.linked);
      }
      if (isUnder(from->folder, kReduction) && isFormatRoom(to->folder) && !isAllowed) {
        broken.push_back(link + " (" + to->folder + "/): " + kReduction + "/ knows no file format");
      }
    }
  }
  return broken;
}

std::string readText(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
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
      {"vkm/vkm_writer.h", "convert/conversion.h", false},
      {"image/colour.h", "vkm/colour_word.h", false},
      {"base/input_file.h", "image/colour.h", false},
      {"reduce/dither.h", "vkm/colour_word.h", true},
      {"reduce/dither.h", "vkm/vkm_writer.h", false},
      {"reduce/dither.h", "png/png_codec.h", false},
      {"reduce/dither.h", "image/colour.h", true},
      {"convert/conversion.cc", "png/png_image.h", true},
      {"convert/conversion.cc", "reduce/reduction.h", true},
      {"convert/conversion.cc", "app/run.h", false},
      {"app/run.cc", "convert/report.h", true},
      {"vkm/vkm_reader.h", "tests/test_support.h", false},
      {"tests/corpus_test.cc", "convert/report.h", true},
      {"bench/quality.cc", "reduce/eye_error.h", true},
      // Rooms inside a floor: lower rooms only, never one beside; a floor's own folder lies
      // below its rooms.
      {"reduce/map/nearest.h", "reduce/grid/levels.h", true},
      {"reduce/grid/levels.h", "reduce/map/nearest.h", false},
      {"reduce/map/nearest.h", "reduce/build/wu.h", false},
      {"reduce/search/engine.cc", "reduce/map/nearest.h", true},
      {"reduce/search/engine.cc", "reduce/build/wu.h", true},
      {"reduce/grid/levels.h", "reduce/settings.h", true},
      {"reduce/settings.h", "reduce/grid/levels.h", false},
      {"reduce/map/diffusion/rules.h", "reduce/map/nearest.h", true},
      // The longest folder that holds a path decides: reduce/mapping.h is no part of reduce/map.
      {"reduce/grid/levels.h", "reduce/mapping.h", true},
      {"reduce/grid/levels.h", "reduce/map/mapping.h", false},
      {"reduce/map/nearest.h", "colour/oklab.h", true},
      {"reduce/map/nearest.h", "vkm/vkm_writer.h", false},
      {"reduce/grid/levels.h", "vkm/colour_word.h", true},
      {"colour/oklab.h", "vkm/colour_word.h", false},
      {"colour/oklab.h", "image/colour.h", true},
      {"colour/oklab.h", "reduce/grid/levels.h", false},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> broken = brokenInclude(kFloors, c.file, c.included);
    EXPECT_EQ(!broken.has_value(), c.allowed)
        << c.file << " includes " << c.included << ": " << broken.value_or("allowed");
  }
}

TEST(LayoutRuleTest, IncludeLines) {
  struct Case {
    const char* line;
    const char* path;  // nullptr: no include
    bool angled;
  };
  const Case cases[] = {
      {"#include \"convert/report.h\"", "convert/report.h", false},
      {"#include <convert/report.h>", "convert/report.h", true},
      {"  #  include <reduce/map/nearest.h>  // why", "reduce/map/nearest.h", true},
      {"#include <vector>", "vector", true},
      {"// #include \"convert/report.h\"", nullptr, false},
      {"#define INCLUDE \"convert/report.h\"", nullptr, false},
      {"#include <convert/report.h", nullptr, false},
  };
  for (const Case& c : cases) {
    const std::optional<Include> include = includeOf(c.line);
    ASSERT_EQ(include.has_value(), c.path != nullptr) << c.line;
    if (!include) continue;
    EXPECT_EQ(include->path, c.path) << c.line;
    EXPECT_EQ(include->angled, c.angled) << c.line;
  }
}

TEST(LayoutRuleTest, LinksBetweenLibraries) {
  struct Case {
    const char* name;
    const Floors* floors;
    const char* cmake;
    std::vector<std::string> broken;  // what each failure begins with
  };
  const Case cases[] = {
      {"downward links and libraries the project does not build",
       &kFloors,
       "add_library(lib_base STATIC base/a.cc)\n"
       "target_link_libraries(lib_base PUBLIC Threads::Threads)\n"
       "add_library(lib_png png/a.cc png/b.cc)\n"
       "target_link_libraries(lib_png PUBLIC lib_base PRIVATE PNG::PNG)\n",
       {}},
      {"a link to a floor above, after a PRIVATE item",
       &kFloors,
       "add_library(lib_convert convert/a.cc)\n"
       "add_library(lib_png STATIC\n  png/a.cc  # the codec\n  png/b.cc\n)\n"
       "target_link_libraries(lib_png PUBLIC PNG::PNG PRIVATE lib_convert)\n",
       {"lib_png (png/) links lib_convert: convert/ (floor 6) is a floor above png/ (floor 3)"}},
      {"a link sideways between format rooms, in an INTERFACE item",
       &kFloors,
       "add_library(lib_bmp bmp/a.cc)\nadd_library(lib_vkm vkm/a.cc)\n"
       "TARGET_LINK_LIBRARIES(lib_bmp INTERFACE lib_vkm)\n",
       {"lib_bmp (bmp/) links lib_vkm: bmp/ and vkm/ are rooms side by side"}},
      {"a comment and an executable are no links",
       &kFloors,
       "add_library(lib_base base/a.cc)\nadd_library(lib_app app/a.cc)\n"
       "# target_link_libraries(lib_base PUBLIC lib_app)\n"
       "add_executable(tool base/tool.cc)\ntarget_link_libraries(tool PRIVATE lib_app)\n"
       "target_link_libraries(lib_app PUBLIC lib_base) # lib_app links lib_base\n",
       {}},
      {"rooms: below is fine, beside and above are not",
       &kFloors,
       "add_library(lib_grid reduce/grid/a.cc)\nadd_library(lib_map reduce/map/a.cc)\n"
       "add_library(lib_build reduce/build/a.cc)\nadd_library(lib_search reduce/search/a.cc)\n"
       "target_link_libraries(lib_search PUBLIC lib_map lib_build)\n"
       "target_link_libraries(lib_map PUBLIC lib_grid lib_build)\n"
       "target_link_libraries(lib_grid PUBLIC lib_search)\n",
       {"lib_grid (reduce/grid/) links lib_search: reduce/search/ (floor 5, room 3) is a room "
        "above",
        "lib_map (reduce/map/) links lib_build: reduce/map/ and reduce/build/ are rooms side by "
        "side"}},
      {"colour reduction links no format room unless allowed",
       &kFloors,
       "add_library(lib_grid reduce/grid/a.cc)\nadd_library(lib_vkm vkm/a.cc)\n"
       "add_library(lib_colour colour/a.cc)\n"
       "target_link_libraries(lib_grid PUBLIC lib_colour lib_vkm)\n",
       {"lib_grid (reduce/grid/) links lib_vkm (vkm/): reduce/ knows no file format"}},
      {"a library over two rooms, and a link to a library on no floor",
       &kFloors,
       "add_library(lib_formats bmp/a.cc png/a.cc)\nadd_library(lib_test_support tests/a.cc)\n"
       "add_library(lib_app app/a.cc)\ntarget_link_libraries(lib_app PUBLIC lib_test_support)\n",
       {"lib_app (app/) links lib_test_support, which lies on no floor",
        "lib_formats holds sources of bmp/ and png/"}},
  };
  for (const Case& c : cases) {
    BuildGraph graph;
    readCmakeText(c.cmake, "", "", graph);
    const std::vector<std::string> broken = brokenLinks(*c.floors, graph, {});
    ASSERT_EQ(broken.size(), c.broken.size()) << c.name << ": " << ::testing::PrintToString(broken);
    std::set<std::string> sorted(broken.begin(), broken.end());
    size_t i = 0;
    for (const std::string& message : sorted) {
      EXPECT_TRUE(message.starts_with(c.broken[i])) << c.name << ": " << message;
      ++i;
    }
  }
}

TEST(LayoutRuleTest, AllowedLinkSilencesOnlyItsOwnLink) {
  const char* cmake =
      "add_library(lib_grid reduce/grid/a.cc)\nadd_library(lib_vkm vkm/a.cc)\n"
      "add_library(lib_png png/a.cc)\ntarget_link_libraries(lib_grid PUBLIC lib_vkm lib_png)\n";
  BuildGraph graph;
  readCmakeText(cmake, "", "", graph);
  const AllowedLink allowed[] = {{"lib_grid", "lib_vkm", "colour words"}};
  const std::vector<std::string> broken = brokenLinks(kFloors, graph, allowed);
  ASSERT_EQ(broken.size(), 1u) << ::testing::PrintToString(broken);
  EXPECT_TRUE(broken[0].starts_with("lib_grid (reduce/grid/) links lib_png")) << broken[0];
}

TEST(LayoutRuleTest, EveryIncludeKeepsToTheFloors) {
  const fs::path root = QUILLPIX_SOURCE_DIR;
  std::set<std::string> floorFolders;
  for (const Place& place : kFloors)
    floorFolders.insert(place.folder.substr(0, place.folder.find('/')));
  std::vector<std::string> broken;
  size_t includes = 0;
  for (const std::string& folder : floorFolders) {
    if (!fs::is_directory(root / folder)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
      const std::string extension = entry.path().extension().string();
      if (extension != ".h" && extension != ".cc") continue;
      const std::string file = fs::relative(entry.path(), root).generic_string();
      if (std::any_of(std::begin(kNotOurs), std::end(kNotOurs),
                      [&](const char* folder) { return isUnder(file, folder); })) {
        continue;
      }
      std::ifstream in(entry.path());
      std::string line;
      for (int number = 1; std::getline(in, line); ++number) {
        const std::optional<Include> include = includeOf(line);
        if (!include) continue;
        const std::string where = file + ":" + std::to_string(number) + ": ";
        if (include->path == "png.h" && file != kOnlyPngUnit) {
          broken.push_back(where + "includes <png.h>, which only " + kOnlyPngUnit + " may");
        }
        // Angle brackets name the standard library and other packages, unless the path starts
        // in one of the floors.
        if (include->angled && placeOf(kFloors, include->path) == nullptr) continue;
        ++includes;
        if (const std::optional<std::string> rule = brokenInclude(kFloors, file, include->path)) {
          broken.push_back(where + "includes " + include->path + ": " + *rule);
        }
      }
    }
  }
  EXPECT_GT(includes, 0u) << "no sources found under " << root;
  for (const std::string& message : broken) ADD_FAILURE() << message;
}

TEST(LayoutRuleTest, EveryLinkKeepsToTheFloors) {
  const fs::path root = QUILLPIX_SOURCE_DIR;
  BuildGraph graph;
  readCmakeText(readText(root / "CMakeLists.txt"), "", root, graph);
  size_t floorLibraries = 0;
  for (const auto& [library, sources] : graph.sources) {
    if (placeOfLibrary(kFloors, library, sources).place != nullptr) ++floorLibraries;
  }
  EXPECT_GT(floorLibraries, 0u) << "no library of the floors found in " << root / "CMakeLists.txt";
  for (const std::string& message : brokenLinks(kFloors, graph, kAllowedLinks)) {
    ADD_FAILURE() << message;
  }
  // An allowed link that the build no longer has is a stale excuse.
  for (const AllowedLink& entry : kAllowedLinks) {
    const auto links = graph.links.find(entry.library);
    const bool present =
        links != graph.links.end() &&
        std::find(links->second.begin(), links->second.end(), entry.linked) != links->second.end();
    EXPECT_TRUE(present) << entry.library << " no longer links " << entry.linked
                         << ": drop it from kAllowedLinks (" << entry.reason << ")";
  }
}

}  // namespace
}  // namespace quillpix
