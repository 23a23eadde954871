// Reading a regular file whole into memory.
#ifndef QUILLPIX_BASE_INPUT_FILE_H_
#define QUILLPIX_BASE_INPUT_FILE_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "base/byte_buffer.h"
#include "base/result.h"

namespace quillpix {

class InputFile {
 public:
  // Opens `fileName` when it names a regular file; a directory, FIFO or device is refused
  // without blocking. Check isOpen() afterwards.
  explicit InputFile(const std::string& fileName);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  bool isOpen() const { return fd_ >= 0; }

  // The file's length from its end position, the read position left where it was; -1 on
  // failure.
  int64_t fileLength() const;

  // Reads exactly `size` bytes from `offset`, leaving the position alone; false when the file
  // ends or fails first. Safe to call from two threads at once.
  bool readAt(uint8_t* into, size_t size, uint64_t offset) const;

  // Closes the file now rather than at destruction.
  void close();

 private:
  int fd_ = -1;
};

// Why a file could not be loaded, in the order the steps are taken.
enum class LoadErrorKind {
  kCannotOpen,  // missing, unreadable, or not a regular file
  kNoLength,    // its length cannot be found
  kEmpty,
  kTooLong,  // longer than the caller allows
  kNoMemory,
  kCannotRead,  // the read failed or the file shrank
};

struct LoadError {
  LoadErrorKind kind = LoadErrorKind::kCannotOpen;
  int64_t length = -1;  // the file's length, once known
};

// Fills the first `length` bytes of `buffer` (made by ByteBuffer::reserve) with the file's
// first `length` bytes: kNoMemory or kCannotRead when that fails. On a machine of two cores or
// more a large file is loaded in two halves at once, the second on another thread: faulting in
// fresh memory and copying the file into it are most of a conversion's time.
Outcome<LoadError> loadWholeFile(const InputFile& file, ByteBuffer& buffer, size_t length);

// A file read whole: its bytes followed by one 0.
struct FileImage {
  int64_t length = 0;  // the file's length, never 0
  ByteBuffer image;    // length + 1 bytes
};

// Reads the named file whole, refusing files longer than `maxLength` bytes. The file is closed
// before this returns.
Result<FileImage, LoadError> loadFileImage(const std::string& fileName,
                                           uint64_t maxLength = UINT64_MAX);

// True when both names lead to one existing file.
bool isSameFile(const std::string& first, const std::string& second);

// A file image as loadFileImage makes it, from bytes already in memory: the bytes followed by
// one 0. Nothing when memory is short.
std::optional<ByteBuffer> makeFileImage(std::span<const uint8_t> bytes);

}  // namespace quillpix

#endif  // QUILLPIX_BASE_INPUT_FILE_H_
