// The version the three programs print for --version.
#ifndef QUILLPIX_APP_VERSION_H_
#define QUILLPIX_APP_VERSION_H_

#include <cstdio>

namespace quillpix {

// Set by the build from the project's version.
inline constexpr char kVersion[] = QUILLPIX_VERSION;

// The line --version prints: the version and nothing else.
inline void printVersion(std::FILE* out) {
  std::fprintf(out, "%s\n", kVersion);
}

}  // namespace quillpix

#endif  // QUILLPIX_APP_VERSION_H_
