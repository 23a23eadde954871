// quillpal: one palette for a set of pictures; palette files shown and converted.
#include <csignal>
#include <cstdio>
#include <span>

#include "app/quillpal_run.h"
#include "app/terminal_progress.h"

int main(int argc, char** argv) {
  // A reader that goes away (quillpal ... | head) must not end the run before the palette is
  // written: report text that cannot be delivered is dropped instead.
  std::signal(SIGPIPE, SIG_IGN);
  std::span<const char* const> arguments(const_cast<const char* const*>(argv) + 1,
                                         argc > 0 ? static_cast<size_t>(argc - 1) : 0);
  int status;
  {
    const quillpix::TerminalProgress progress("quillpal");
    status = quillpix::runQuillpal(arguments, stdout);
  }
  std::fflush(stdout);
  return status;
}
