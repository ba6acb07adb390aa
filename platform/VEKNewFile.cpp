#include "platform/VEKNewFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

VEKNewFile::~VEKNewFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool VEKNewFile::Create(const char* path, std::string* error) {
  if (fd_ >= 0) ::close(fd_);
  // O_EXCL: an existing name, a symbolic link among them, is refused.
  fd_ = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    *error = std::strerror(errno);
    return false;
  }
  return true;
}

bool VEKNewFile::Write(std::string_view bytes, std::string* error) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      *error = std::strerror(errno);
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool VEKNewFile::Close(std::string* error) {
  const int fd = fd_;
  fd_ = -1;
  if (fd >= 0 && ::close(fd) != 0) {
    *error = std::strerror(errno);
    return false;
  }
  return true;
}
