/*
 * Reads a file through one descriptor, which is closed on every path out, or asks the system for
 * its size without opening it.
 */
#include "platform/VEKWholeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/VEKErrnoStatus.h"

vek::Status VEKReadWholeFile(const char* path, std::string* bytes) {
  bytes->clear();
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return vek::ErrnoStatus(errno);
  struct stat st;
  const bool known = ::fstat(fd, &st) == 0;
  if (!known || S_ISDIR(st.st_mode)) {
    // errno is saved first because close may overwrite it.
    const int err = known ? EISDIR : errno;
    ::close(fd);
    return vek::ErrnoStatus(err);
  }
  // The size is a hint only: a pipe or a growing file is read to its end.
  if (S_ISREG(st.st_mode) && st.st_size > 0) bytes->reserve(static_cast<std::size_t>(st.st_size));
  char buf[64 * 1024];
  for (;;) {
    const ssize_t r = ::read(fd, buf, sizeof buf);
    if (r < 0) {
      // A signal before any byte came is no failure; the read is tried again.
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      // Bytes already read are dropped, so a failed read never passes for a short file.
      bytes->clear();
      return vek::ErrnoStatus(err);
    }
    if (r == 0) break;
    bytes->append(buf, static_cast<std::size_t>(r));
  }
  ::close(fd);
  return vek::Status::Ok();
}

bool VEKGetFileSize(const char* path, unsigned long long* size) {
  struct stat st;
  if (::stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  *size = static_cast<unsigned long long>(st.st_size);
  return true;
}
