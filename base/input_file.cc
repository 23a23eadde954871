#include "base/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <system_error>
#include <thread>

namespace quillpix {

InputFile::InputFile(const std::string& fileName) {
  // O_NONBLOCK keeps a FIFO from blocking the open; it is refused right after.
  int fd = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return;
  }
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  fd_ = fd;
}

InputFile::~InputFile() {
  close();
}

void InputFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

int64_t InputFile::fileLength() const {
  off_t current = ::lseek(fd_, 0, SEEK_CUR);
  if (current < 0) return -1;
  off_t end = ::lseek(fd_, 0, SEEK_END);
  if (end < 0 || ::lseek(fd_, current, SEEK_SET) < 0) return -1;
  return static_cast<int64_t>(end);
}

bool InputFile::readAt(uint8_t* into, size_t size, uint64_t offset) const {
  size_t done = 0;
  while (done < size) {
    ssize_t got = ::pread(fd_, into + done, size - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    done += static_cast<size_t>(got);
  }
  return true;
}

namespace {

// Below this the second thread costs more than it saves.
constexpr size_t kSplitLoadFrom = size_t{16} << 20;

// Faults in the buffer from `offset` to `end` and reads the file's bytes from `offset` up to
// `fileEnd` into it.
Outcome<LoadError> loadPart(const InputFile& file, ByteBuffer& buffer, size_t offset, size_t end,
                            size_t fileEnd) {
  if (!buffer.populate(offset, end - offset)) return failure(LoadError{LoadErrorKind::kNoMemory});
  if (!file.readAt(buffer.data() + offset, fileEnd - offset, offset)) {
    return failure(LoadError{LoadErrorKind::kCannotRead});
  }
  return Done{};
}

}  // namespace

Outcome<LoadError> loadWholeFile(const InputFile& file, ByteBuffer& buffer, size_t length) {
  // With one core (as in WebAssembly without threads, where starting one aborts) nothing shares
  // the work.
  if (length < kSplitLoadFrom || std::thread::hardware_concurrency() < 2) {
    return loadPart(file, buffer, 0, buffer.size(), length);
  }
  // The halves meet on a huge-page boundary, so that each thread faults in pages of its own.
  const size_t middle = length / 2 / kHugePageSize * kHugePageSize;
  std::optional<Outcome<LoadError>> second;
  std::thread helper;
  try {
    helper = std::thread([&] { second = loadPart(file, buffer, middle, buffer.size(), length); });
  } catch (const std::system_error&) {
    second = loadPart(file, buffer, middle, buffer.size(), length);  // no thread to be had
  }
  const Outcome<LoadError> first = loadPart(file, buffer, 0, middle, middle);
  if (helper.joinable()) helper.join();
  // A file that shrank reads short in its second half: that is a read failure too.
  const Outcome<LoadError>* halves[] = {&first, &*second};
  for (const Outcome<LoadError>* half : halves) {
    if (!*half && half->error().kind == LoadErrorKind::kNoMemory) {
      return failure(LoadError{LoadErrorKind::kNoMemory});
    }
  }
  if (!first) return first;
  return *second;
}

Result<FileImage, LoadError> loadFileImage(const std::string& fileName, uint64_t maxLength) {
  InputFile file(fileName);
  if (!file.isOpen()) return failure(LoadError{LoadErrorKind::kCannotOpen});
  const int64_t length = file.fileLength();
  auto refuse = [length](LoadErrorKind kind) { return failure(LoadError{kind, length}); };
  if (length < 0) return refuse(LoadErrorKind::kNoLength);
  if (length == 0) return refuse(LoadErrorKind::kEmpty);
  if (static_cast<uint64_t>(length) > maxLength) return refuse(LoadErrorKind::kTooLong);
  std::optional<ByteBuffer> image;
  if (static_cast<uint64_t>(length) < SIZE_MAX) {
    image = ByteBuffer::reserve(static_cast<size_t>(length) + 1);
  }
  if (!image) return refuse(LoadErrorKind::kNoMemory);
  const size_t wanted = static_cast<size_t>(length);
  if (Outcome<LoadError> loaded = loadWholeFile(file, *image, wanted); !loaded) {
    return refuse(loaded.error().kind);
  }
  file.close();  // closed before the contents are looked at
  image->data()[wanted] = 0;
  return FileImage{length, std::move(*image)};
}

bool isSameFile(const std::string& first, const std::string& second) {
  struct stat a, b;
  return ::stat(first.c_str(), &a) == 0 && ::stat(second.c_str(), &b) == 0 &&
         a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::optional<ByteBuffer> makeFileImage(std::span<const uint8_t> bytes) {
  std::optional<ByteBuffer> image = ByteBuffer::allocate(bytes.size() + 1);
  if (!image) return std::nullopt;
  std::copy(bytes.begin(), bytes.end(), image->data());
  image->data()[bytes.size()] = 0;
  return image;
}

}  // namespace quillpix
