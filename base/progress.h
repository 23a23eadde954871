// How far long work has come. The work reports; the program decides whether and where to show
// it (a terminal's standard error, a web page), so the floors below stay silent.
#ifndef QUILLPIX_BASE_PROGRESS_H_
#define QUILLPIX_BASE_PROGRESS_H_

#include <string_view>

namespace quillpix {

// Receives reports from any thread, one at a time.
class ProgressListener {
 public:
  virtual ~ProgressListener() = default;
  // `stage` names what is being done; `fraction` runs from 0 to 1 within it.
  virtual void update(std::string_view stage, double fraction) = 0;
};

// Sends every report from now on to `listener` (nullptr: to nobody), until it is replaced.
void setProgressListener(ProgressListener* listener);

// Reports to the listener, if there is one; costs next to nothing otherwise.
void reportProgress(std::string_view stage, double fraction);

}  // namespace quillpix

#endif  // QUILLPIX_BASE_PROGRESS_H_
