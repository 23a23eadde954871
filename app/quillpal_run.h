// The quillpal program: one palette for a set of pictures, a palette file shown or converted,
// and the 64 colours of the 64-colour limit.
#ifndef QUILLPIX_APP_QUILLPAL_RUN_H_
#define QUILLPIX_APP_QUILLPAL_RUN_H_

#include <cstdio>
#include <span>

namespace quillpix {

void printQuillpalUsage(std::FILE* out);

// The whole program: arguments after its own name, report to `out`; returns the exit status.
int runQuillpal(std::span<const char* const> arguments, std::FILE* out);

}  // namespace quillpix

#endif  // QUILLPIX_APP_QUILLPAL_RUN_H_
