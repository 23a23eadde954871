#include "app/terminal_progress.h"

#include <unistd.h>

#include <algorithm>

namespace quillpix {
namespace {

// The line is redrawn at most this often, or when the stage changes.
constexpr std::chrono::milliseconds kRedrawEvery{100};

}  // namespace

TerminalProgress::TerminalProgress(std::string_view program)
    : TerminalProgress(program, ::isatty(STDERR_FILENO) == 1 ? stderr : nullptr, kQuietFor) {}

TerminalProgress::TerminalProgress(std::string_view program, std::FILE* terminal,
                                   std::chrono::milliseconds quietFor)
    : program_(program), terminal_(terminal), quietFor_(quietFor), start_(Clock::now()) {
  if (terminal_ != nullptr) setProgressListener(this);
}

TerminalProgress::~TerminalProgress() {
  if (terminal_ == nullptr) return;
  setProgressListener(nullptr);
  if (drawn_) {
    std::fputs("\r\033[K", terminal_);
    std::fflush(terminal_);
  }
}

void TerminalProgress::update(std::string_view stage, double fraction) {
  const Clock::time_point now = Clock::now();
  if (now - start_ < quietFor_) return;
  if (drawn_ && stage == lastStage_ && now - lastDrawn_ < kRedrawEvery) return;
  lastDrawn_ = now;
  lastStage_ = stage;
  drawn_ = true;
  const int percent = static_cast<int>(std::clamp(fraction, 0.0, 1.0) * 100);
  std::fprintf(terminal_, "\r%s: %.*s %d%%\033[K", program_.c_str(), static_cast<int>(stage.size()),
               stage.data(), percent);
  std::fflush(terminal_);
}

}  // namespace quillpix
