// Writing an output file so that a failed run changes nothing: the new contents are made whole
// under a temporary name and put in place by one rename.
#ifndef QUILLPIX_BASE_FILE_REPLACE_H_
#define QUILLPIX_BASE_FILE_REPLACE_H_

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quillpix {

// A file's new contents, prepared by the constructor and put in place by commit(): several
// outputs can be prepared before any of them changes, so that a run that cannot write one
// changes none.
//
// What the name holds now decides how it is written:
// - nothing, or a regular file: the contents are written to a temporary file beside it and
//   renamed over it. A process that opens the name meanwhile finds the old file or the whole new
//   one, never a part (nothing is flushed to the disk first, so a machine crash may still leave
//   the new file empty or in part). A new file gets mode 0666 less the umask.
// - a symbolic link: the same for the file it leads to (followed through every link), so the
//   link stays a link.
// - a character device or a FIFO: opened when prepared (a FIFO must have a reader) and written
//   directly by commit(); /dev/null stays /dev/null.
// - a folder, or anything else: refused; written() is false.
// The parts' bytes must outlive the staged file: a device is written from them by commit().
class StagedFile {
 public:
  StagedFile(const std::string& path, std::span<const std::span<const uint8_t>> parts);
  ~StagedFile();
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  // True when the contents were written and closed, or the device opened.
  bool written() const { return written_; }
  // Puts the contents in place; false, nothing left behind, when that fails or nothing was
  // prepared.
  bool commit();

 private:
  std::string target_;         // the file the contents replace, links followed
  std::string temporaryName_;  // empty when written directly
  int directFd_ = -1;          // the opened device or FIFO
  std::vector<std::span<const uint8_t>> parts_;
  bool written_ = false;
};

// Prepares and commits one file: false when it could not be written, the old one untouched.
bool replaceFileContents(const std::string& path, std::span<const std::span<const uint8_t>> parts);

}  // namespace quillpix

#endif  // QUILLPIX_BASE_FILE_REPLACE_H_
