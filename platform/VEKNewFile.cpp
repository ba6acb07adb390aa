/*
 * Wraps one file descriptor: Create opens it, Write fills it, and Close or the destructor releases
 * it.
 */
#include "platform/VEKNewFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/VEKErrnoStatus.h"

VEKNewFile::~VEKNewFile() {
  // An error from this close is lost; callers that must know call Close themselves.
  if (fd_ >= 0) ::close(fd_);
}

vek::Status VEKNewFile::Create(const char* path) {
  if (fd_ >= 0) ::close(fd_);
  // O_EXCL: an existing name, a symbolic link among them, is refused.
  fd_ = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd_ < 0) return vek::ErrnoStatus(errno);
  return vek::Status::Ok();
}

vek::Status VEKNewFile::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return vek::ErrnoStatus(errno);
    }
    // A write may take only part: 4 of 10 bytes leaves 6 for the next round.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return vek::Status::Ok();
}

vek::Status VEKNewFile::Close() {
  const int fd = fd_;
  // Forgotten before closing, so the destructor cannot close the same number again, even after an
  // error.
  fd_ = -1;
  if (fd >= 0 && ::close(fd) != 0) return vek::ErrnoStatus(errno);
  return vek::Status::Ok();
}
