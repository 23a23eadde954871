#include "base/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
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
LoadStatus loadPart(const InputFile& file, ByteBuffer& buffer, size_t offset, size_t end,
                    size_t fileEnd) {
  if (!buffer.populate(offset, end - offset)) return LoadStatus::kNoMemory;
  return file.readAt(buffer.data() + offset, fileEnd - offset, offset) ? LoadStatus::kLoaded
                                                                       : LoadStatus::kReadFailed;
}

}  // namespace

LoadStatus loadWholeFile(const InputFile& file, ByteBuffer& buffer, size_t length) {
  // With one core (as in WebAssembly without threads, where starting one aborts) nothing shares
  // the work.
  if (length < kSplitLoadFrom || std::thread::hardware_concurrency() < 2) {
    return loadPart(file, buffer, 0, buffer.size(), length);
  }
  // The halves meet on a huge-page boundary, so that each thread faults in pages of its own.
  const size_t middle = length / 2 / kHugePageSize * kHugePageSize;
  LoadStatus second = LoadStatus::kLoaded;
  std::thread helper;
  try {
    helper = std::thread([&] { second = loadPart(file, buffer, middle, buffer.size(), length); });
  } catch (const std::system_error&) {
    second = loadPart(file, buffer, middle, buffer.size(), length);  // no thread to be had
  }
  const LoadStatus first = loadPart(file, buffer, 0, middle, middle);
  if (helper.joinable()) helper.join();
  // A file that shrank reads short in its second half: that is a read failure too.
  if (first == LoadStatus::kNoMemory || second == LoadStatus::kNoMemory) {
    return LoadStatus::kNoMemory;
  }
  return first == LoadStatus::kLoaded && second == LoadStatus::kLoaded ? LoadStatus::kLoaded
                                                                       : LoadStatus::kReadFailed;
}

bool InputFile::readExactly(uint8_t* into, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t got = ::read(fd_, into + done, size - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    done += static_cast<size_t>(got);
  }
  return true;
}

LoadedFile loadFileImage(const std::string& fileName, uint64_t maxLength) {
  LoadedFile loaded;
  InputFile file(fileName);
  if (!file.isOpen()) {
    loaded.error = LoadError::kCannotOpen;
    return loaded;
  }
  loaded.length = file.fileLength();
  if (loaded.length < 0) {
    loaded.error = LoadError::kNoLength;
    return loaded;
  }
  if (loaded.length == 0) {
    loaded.error = LoadError::kEmpty;
    return loaded;
  }
  const uint64_t length = static_cast<uint64_t>(loaded.length);
  if (length > maxLength) {
    loaded.error = LoadError::kTooLong;
    return loaded;
  }
  std::optional<ByteBuffer> image;
  if (length < SIZE_MAX) image = ByteBuffer::reserve(static_cast<size_t>(length) + 1);
  const size_t wanted = static_cast<size_t>(length);
  const LoadStatus status = image ? loadWholeFile(file, *image, wanted) : LoadStatus::kNoMemory;
  if (status != LoadStatus::kLoaded) {
    loaded.error = status == LoadStatus::kNoMemory ? LoadError::kNoMemory : LoadError::kCannotRead;
    return loaded;
  }
  file.close();  // closed before the contents are looked at
  image->data()[wanted] = 0;
  loaded.image = std::move(*image);
  return loaded;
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
