#include "base/file_replace.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <optional>

namespace quillpix {
namespace {

// Writes every byte of every part, in order, gathering up to IOV_MAX parts into each call;
// false on any failure.
bool writeAll(int fd, std::span<const std::span<const uint8_t>> parts) {
  iovec batch[IOV_MAX];
  size_t next = 0;     // the first part not yet in a batch
  size_t skipped = 0;  // bytes of parts[next] already written
  while (next < parts.size()) {
    int count = 0;
    for (size_t i = next; i < parts.size() && count < IOV_MAX; ++i, ++count) {
      const size_t offset = i == next ? skipped : 0;
      batch[count].iov_base = const_cast<uint8_t*>(parts[i].data() + offset);
      batch[count].iov_len = parts[i].size() - offset;
    }
    ssize_t written = ::writev(fd, batch, count);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      // A batch of empty parts writes nothing and is done.
      bool empty = written == 0;
      for (int i = 0; i < count && empty; ++i) empty = batch[i].iov_len == 0;
      if (!empty) return false;
    }
    // Step past what was written; a part written in part is taken up again.
    size_t left = written > 0 ? static_cast<size_t>(written) : 0;
    for (int i = 0; i < count; ++i) {
      if (left < batch[i].iov_len) {
        skipped = (i == 0 ? skipped : 0) + left;
        break;
      }
      left -= batch[i].iov_len;
      ++next;
      skipped = 0;
    }
  }
  return true;
}

// Creates a new file beside `target` under a name no other run uses. The mode 0666 lets the
// umask decide the permissions, as a plain create of the target would.
int createTemporaryFile(const std::string& target, std::string& temporaryName) {
  static std::atomic<unsigned> counter{0};
  const size_t slash = target.rfind('/');
  const std::string directory = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporaryName = directory + ".quillpix-" + std::to_string(::getpid()) + "-" +
                    std::to_string(counter++) + ".tmp";
    int fd = ::open(temporaryName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Where a name's new contents go: the file it names, or leads to through symbolic links, and
// whether that is written directly (a device or FIFO) rather than replaced by a rename.
struct OutputTarget {
  std::string path;
  bool direct = false;
};

// Linux follows at most this many links in one name; a longer chain is a loop.
constexpr int kMaxLinkHops = 40;

std::string directoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// What `path` leads to; nothing for a folder, a link loop, or a kind of file that is not written.
std::optional<OutputTarget> resolveTarget(std::string path) {
  for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
    struct stat info;
    // A name that cannot be looked at (missing, or in a missing folder) is created, or fails
    // to be, as a new file.
    if (::lstat(path.c_str(), &info) != 0) return OutputTarget{path, false};
    if (S_ISREG(info.st_mode)) return OutputTarget{path, false};
    if (S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode)) return OutputTarget{path, true};
    if (!S_ISLNK(info.st_mode)) return std::nullopt;
    std::string link(PATH_MAX, '\0');
    const ssize_t length = ::readlink(path.c_str(), link.data(), link.size());
    if (length <= 0 || static_cast<size_t>(length) >= link.size()) return std::nullopt;
    link.resize(static_cast<size_t>(length));
    path = link.front() == '/' ? link : directoryOf(path) + link;
  }
  return std::nullopt;
}

// Opens a device or FIFO for writing. A FIFO without a reader is refused rather than waited on.
int openDirect(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

}  // namespace

StagedFile::StagedFile(const std::string& path, std::span<const std::span<const uint8_t>> parts) {
  const std::optional<OutputTarget> target = resolveTarget(path);
  if (!target) return;
  target_ = target->path;
  if (target->direct) {
    directFd_ = openDirect(target_);
    parts_.assign(parts.begin(), parts.end());
    written_ = directFd_ >= 0;
    return;
  }
  int fd = createTemporaryFile(target_, temporaryName_);
  if (fd < 0) return;
  const bool complete = writeAll(fd, parts);
  written_ = (::close(fd) == 0) && complete;
  if (!written_) ::unlink(temporaryName_.c_str());
}

StagedFile::~StagedFile() {
  if (directFd_ >= 0) ::close(directFd_);
  if (written_ && directFd_ < 0) ::unlink(temporaryName_.c_str());
}

bool StagedFile::commit() {
  if (!written_) return false;
  written_ = false;
  if (directFd_ >= 0) {
    const bool complete = writeAll(directFd_, parts_);
    const bool closed = ::close(directFd_) == 0;
    directFd_ = -1;
    return complete && closed;
  }
  if (std::rename(temporaryName_.c_str(), target_.c_str()) != 0) {
    ::unlink(temporaryName_.c_str());
    return false;
  }
  return true;
}

bool replaceFileContents(const std::string& path, std::span<const std::span<const uint8_t>> parts) {
  StagedFile staged(path, parts);
  return staged.commit();
}

}  // namespace quillpix
