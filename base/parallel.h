// Running independent tasks on the machine's cores.
#ifndef QUILLPIX_BASE_PARALLEL_H_
#define QUILLPIX_BASE_PARALLEL_H_

#include <cstddef>
#include <functional>

namespace quillpix {

// Runs task(0) to task(count - 1), each once, spread over the machine's cores (at most four
// threads); all on the calling thread when no other can be started. Returns when all are done.
// Tasks must not throw.
void forEachInParallel(size_t count, const std::function<void(size_t)>& task);

}  // namespace quillpix

#endif  // QUILLPIX_BASE_PARALLEL_H_
