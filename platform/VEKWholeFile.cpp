#include "platform/VEKWholeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

bool VEKReadWholeFile(const char* path, std::string* bytes, std::string* error) {
  bytes->clear();
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    *error = std::strerror(errno);
    return false;
  }
  struct stat st;
  const bool known = ::fstat(fd, &st) == 0;
  if (!known || S_ISDIR(st.st_mode)) {
    *error = std::strerror(known ? EISDIR : errno);
    ::close(fd);
    return false;
  }
  // The size is a hint only: a pipe or a growing file is read to its end.
  if (S_ISREG(st.st_mode) && st.st_size > 0) bytes->reserve(static_cast<std::size_t>(st.st_size));
  char buf[64 * 1024];
  for (;;) {
    const ssize_t r = ::read(fd, buf, sizeof buf);
    if (r < 0) {
      if (errno == EINTR) continue;
      *error = std::strerror(errno);
      ::close(fd);
      bytes->clear();
      return false;
    }
    if (r == 0) break;
    bytes->append(buf, static_cast<std::size_t>(r));
  }
  ::close(fd);
  return true;
}

bool VEKGetFileSize(const char* path, unsigned long long* size) {
  struct stat st;
  if (::stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  *size = static_cast<unsigned long long>(st.st_size);
  return true;
}
