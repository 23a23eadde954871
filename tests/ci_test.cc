// Continuous integration runs what the README tells a reader to run: .ci/run holds the README's
// test command word for word, and this test fails when the two drift apart.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/test_support.h"

namespace quillpix {
namespace {

// In .ci/run, the line after this comment runs the README's test command inside `{ ...; }`, so
// that one pipe takes all of its output.
constexpr std::string_view kMarker = "# The README's test command, word for word";

// The lines of `text`, without their line ends.
std::vector<std::string_view> linesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return lines;
}

// The README's test command: the first line of a ```sh block that runs ctest.
std::optional<std::string> readmeTestCommand(std::string_view readme) {
  bool inShell = false;
  for (std::string_view line : linesOf(readme)) {
    if (line.starts_with("```")) {
      inShell = line == "```sh";
    } else if (inShell && line.find("ctest ") != std::string_view::npos) {
      return std::string(line);
    }
  }
  return std::nullopt;
}

// The command .ci/run runs as the README's: the line after kMarker, between `{ ` and `; }`.
std::optional<std::string> ciTestCommand(std::string_view script) {
  const std::vector<std::string_view> lines = linesOf(script);
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    if (!lines[i].starts_with(kMarker)) continue;
    const std::string_view next = lines[i + 1];
    const size_t end = next.find("; }");
    if (!next.starts_with("{ ") || end == std::string_view::npos) return std::nullopt;
    return std::string(next.substr(2, end - 2));
  }
  return std::nullopt;
}

TEST(CiScriptTest, FindsEachCommand) {
  struct Case {
    const char* name;
    const char* text;
    bool isReadme;
    const char* command;  // nullptr: none found
  };
  const Case cases[] = {
      {"the README's block that runs ctest",
       "# x\n\n```sh\nmake prog\n```\n\nctest in prose\n\n```sh\nmake && ctest --test-dir b\n```\n",
       true, "make && ctest --test-dir b"},
      {"ctest outside a shell block", "ctest --test-dir b\n```\nctest --test-dir c\n```\n", true,
       nullptr},
      {"the line after the marker",
       "set -e\n# The README's test command, word for word\n"
       "{ make && ctest --test-dir b; } 2>&1 | tee log\n",
       false, "make && ctest --test-dir b"},
      {"a command outside braces", "# The README's test command, word for word\nmake && ctest\n",
       false, nullptr},
      {"no marker", "{ make && ctest; } 2>&1 | tee log\n", false, nullptr},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> found =
        c.isReadme ? readmeTestCommand(c.text) : ciTestCommand(c.text);
    EXPECT_EQ(found.value_or("(none)"), c.command ? c.command : "(none)") << c.name;
  }
}

TEST(CiScriptTest, RunsTheReadmesTestCommand) {
  const testing::fs::path source = QUILLPIX_SOURCE_DIR;
  const std::optional<std::string> readme =
      readmeTestCommand(testing::readText(source / "README.md"));
  const std::optional<std::string> ci = ciTestCommand(testing::readText(source / ".ci/run"));
  ASSERT_TRUE(readme) << "README.md shows no command that runs ctest";
  ASSERT_TRUE(ci) << ".ci/run has no line `{ <command>; } ...` after \"" << kMarker << "\"";
  EXPECT_EQ(*ci, *readme) << ".ci/run no longer runs the README's test command";
}

}  // namespace
}  // namespace quillpix
