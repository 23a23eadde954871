// Replacing a file's contents by renaming a complete temporary file over it.
#ifndef QUILLPIX_BASE_FILE_REPLACE_H_
#define QUILLPIX_BASE_FILE_REPLACE_H_

#include <cstdint>
#include <span>
#include <string>

namespace quillpix {

// Writes `parts` in order to a temporary file beside `path` and renames it over `path` once
// everything is written and closed. On failure the temporary file is removed and an existing
// file at `path` is left as it was. The new file gets mode 0666 less the umask.
//
// What is promised: a process that opens `path` while this runs, or after it returns, finds
// either the old file or the whole new one, never a part of it, because the rename replaces the
// name in one step. What is not: nothing is flushed to the disk before the rename, so after a
// crash of the machine (not of this program) the name may hold the new file empty or in part.
bool replaceFileContents(const std::string& path, std::span<const std::span<const uint8_t>> parts);

}  // namespace quillpix

#endif  // QUILLPIX_BASE_FILE_REPLACE_H_
