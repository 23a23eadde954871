#include "base/progress.h"

#include <atomic>
#include <mutex>

namespace quillpix {
namespace {

std::atomic<ProgressListener*> currentListener{nullptr};
std::mutex reporting;

}  // namespace

void setProgressListener(ProgressListener* listener) {
  const std::lock_guard<std::mutex> lock(reporting);
  currentListener = listener;
}

void reportProgress(std::string_view stage, double fraction) {
  if (currentListener.load(std::memory_order_relaxed) == nullptr) return;
  const std::lock_guard<std::mutex> lock(reporting);
  if (ProgressListener* listener = currentListener.load()) listener->update(stage, fraction);
}

}  // namespace quillpix
