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

// A file's new contents written in full under a temporary name beside it, put in place by
// commit(), and removed if never committed: several files can be written before any of them
// replaces its target, so that a run that fails to write one changes none.
class StagedFile {
 public:
  StagedFile(const std::string& path, std::span<const std::span<const uint8_t>> parts);
  ~StagedFile();
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  // True when the contents were written and closed.
  bool written() const { return written_; }
  // Renames the temporary file over the target; false, the temporary file removed, when that
  // fails or nothing was written.
  bool commit();

 private:
  std::string path_;
  std::string temporaryName_;
  bool written_ = false;
};

}  // namespace quillpix

#endif  // QUILLPIX_BASE_FILE_REPLACE_H_
