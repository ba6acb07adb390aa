#include "platform/VEKInputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/VEKReadMeter.h"
#include "platform/VEKStandardInput.h"

VEKInputFile::~VEKInputFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool VEKInputFile::Open(const std::string& path, std::string* error) {
  if (fd_ >= 0) ::close(fd_);
  std::string name;
  if (const vek::Status s = VEKInputName(path.c_str(), &name); !s.ok()) {
    *error = s.message();
    return false;
  }
  fd_ = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) {
    *error = std::strerror(errno);
    return false;
  }
  struct stat st;
  if (::fstat(fd_, &st) != 0) {
    *error = std::strerror(errno);
    ::close(fd_);
    fd_ = -1;
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    *error = std::strerror(EISDIR);
    ::close(fd_);
    fd_ = -1;
    return false;
  }
  size_ = st.st_size > 0 ? static_cast<long long>(st.st_size) : 0;
  return true;
}

long long VEKInputFile::ReadAt(long long offset, char* buf, std::size_t n,
                               std::string* error) const {
  if (fd_ < 0) {
    *error = std::strerror(EBADF);
    return -1;
  }
  std::size_t done = 0;
  while (done < n) {
    const ssize_t r = ::pread(fd_, buf + done, n - done, static_cast<off_t>(offset) +
                                                             static_cast<off_t>(done));
    if (r < 0) {
      if (errno == EINTR) continue;
      *error = std::strerror(errno);
      return -1;
    }
    if (r == 0) break;
    done += static_cast<std::size_t>(r);
  }
  vek::CountBytesRead(done);
  return static_cast<long long>(done);
}
