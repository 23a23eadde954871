// Progress reports reach the listener the program set, and a terminal shows them on one line
// that it clears at the end.
#include <gtest/gtest.h>

#include "app/terminal_progress.h"
#include "base/progress.h"
#include "tests/test_support.h"

namespace quillpix {
namespace {

TEST(ProgressTest, TerminalLineAfterTheQuietTime) {
  struct Case {
    const char* name;
    std::chrono::milliseconds quietFor;
    std::string shown;
  };
  const Case cases[] = {
      {"quick work shows nothing", std::chrono::hours(1), ""},
      {"long work shows its stage, then clears the line", std::chrono::milliseconds(0),
       "\rquillpix: choosing colors 0%\033[K\rquillpix: mapping pictures 50%\033[K\r\033[K"},
  };
  for (const Case& c : cases) {
    const std::string shown = testing::captureOutput([&](std::FILE* terminal) {
      const TerminalProgress progress("quillpix", terminal, c.quietFor);
      reportProgress("choosing colors", 0.0);
      reportProgress("choosing colors", 0.001);  // too soon to redraw the same stage
      reportProgress("mapping pictures", 0.5);
    });
    EXPECT_EQ(shown, c.shown) << c.name;
  }
  // Without a listener a report goes nowhere.
  reportProgress("choosing colors", 1.0);
}

}  // namespace
}  // namespace quillpix
