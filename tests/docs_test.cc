// The documents say what the programs do: the README shows each program's usage text as the
// program prints it, and each man page points to the other programs.
#include <gtest/gtest.h>

#include "tests/test_support.h"

namespace quillpix {
namespace {

const testing::fs::path kSource = QUILLPIX_SOURCE_DIR;

std::string usageOf(const char* program) {
  testing::RunOptions options;
  options.program = program;
  std::string usage = testing::runProgram({"--help"}, options).out;
  // quillpix prints its banner first.
  const size_t start = usage.find("Usage:");
  return start == std::string::npos ? usage : usage.substr(start);
}

TEST(DocsTest, ReadmeShowsEachUsageTextAsPrinted) {
  const std::string readme = testing::readText(kSource / "README.md");
  for (const char* program : {QUILLPIX_BINARY, QUILLVIEW_BINARY, QUILLPAL_BINARY}) {
    const std::string usage = usageOf(program);
    ASSERT_NE(usage.find("Usage:"), std::string::npos) << program;
    EXPECT_NE(readme.find("```\n" + usage + "```\n"), std::string::npos)
        << program << "'s usage text is not in the README as it prints it:\n"
        << usage;
  }
}

TEST(DocsTest, ManPagesSeeTheOtherPrograms) {
  const std::vector<std::string> programs = {"quillpix", "quillview", "quillpal"};
  for (const std::string& page : programs) {
    const std::string text = testing::readText(kSource / "docs/man" / (page + ".1"));
    const std::string seeAlso = text.substr(std::min(text.find(".SH SEE ALSO"), text.size()));
    for (const std::string& other : programs) {
      if (other == page) continue;
      EXPECT_NE(seeAlso.find(".BR " + other + " (1)"), std::string::npos)
          << page << ".1 does not list " << other;
    }
  }
}

}  // namespace
}  // namespace quillpix
