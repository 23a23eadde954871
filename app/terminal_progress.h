// Progress shown on a terminal: long work (a large picture's colours, many pictures for one
// palette) shows how far it has come on standard error, so that the report on standard output
// stays exactly as it is.
#ifndef QUILLPIX_APP_TERMINAL_PROGRESS_H_
#define QUILLPIX_APP_TERMINAL_PROGRESS_H_

#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>

#include "base/progress.h"

namespace quillpix {

class TerminalProgress final : public ProgressListener {
 public:
  // Work shorter than this shows nothing: a line that flashes by is noise.
  static constexpr std::chrono::milliseconds kQuietFor{1000};

  // Listens for the rest of its life when standard error is a terminal; otherwise does nothing.
  explicit TerminalProgress(std::string_view program);
  // Listens and draws on `terminal` whatever it is, once `quietFor` has passed.
  TerminalProgress(std::string_view program, std::FILE* terminal,
                   std::chrono::milliseconds quietFor);
  // Stops listening and clears the line it drew.
  ~TerminalProgress() override;
  TerminalProgress(const TerminalProgress&) = delete;
  TerminalProgress& operator=(const TerminalProgress&) = delete;

  void update(std::string_view stage, double fraction) override;

 private:
  using Clock = std::chrono::steady_clock;
  std::string program_;
  std::FILE* terminal_ = nullptr;  // nothing is drawn without one
  std::chrono::milliseconds quietFor_;
  bool drawn_ = false;
  Clock::time_point start_, lastDrawn_;
  std::string lastStage_;
};

}  // namespace quillpix

#endif  // QUILLPIX_APP_TERMINAL_PROGRESS_H_
