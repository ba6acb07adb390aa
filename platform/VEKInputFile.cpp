/*
 * Reads a file at given offsets through a descriptor of its own. Open and OpenSame first drop the
 * file held before, then pass the new descriptor to TakeOpened, which takes its size or closes it.
 * ReadAt keeps no position, so calls may come in any order.
 */
#include "platform/VEKInputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/VEKErrnoStatus.h"
#include "platform/VEKReadMeter.h"
#include "platform/VEKStandardInput.h"

VEKInputFile::~VEKInputFile() {
  if (fd_ >= 0) ::close(fd_);
}

vek::Status VEKInputFile::Open(const std::string& path) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  std::string name;
  if (vek::Status s = VEKInputName(path.c_str(), &name); !s.ok()) return s;
  fd_ = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return vek::ErrnoStatus(errno);
  return TakeOpened();
}

vek::Status VEKInputFile::OpenSame(int descriptor) {
  if (fd_ >= 0) ::close(fd_);
  // The duplicate shares its file position with descriptor. ReadAt uses pread, which does not move
  // that position, so the other user is not disturbed.
  fd_ = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
  if (fd_ < 0) return vek::ErrnoStatus(errno);
  return TakeOpened();
}

vek::Status VEKInputFile::TakeOpened() {
  struct stat st;
  const bool known = ::fstat(fd_, &st) == 0;
  if (!known || S_ISDIR(st.st_mode)) {
    // open() for reading succeeds on a folder, so the refusal is made here; errno is saved before
    // close can change it.
    const int err = known ? EISDIR : errno;
    ::close(fd_);
    fd_ = -1;
    return vek::ErrnoStatus(err);
  }
  size_ = st.st_size > 0 ? static_cast<long long>(st.st_size) : 0;
  return vek::Status::Ok();
}

vek::Status VEKInputFile::Refresh() {
  if (fd_ < 0) return vek::ErrnoStatus(EBADF);
  struct stat st;
  if (::fstat(fd_, &st) != 0) return vek::ErrnoStatus(errno);
  size_ = st.st_size > 0 ? static_cast<long long>(st.st_size) : 0;
  return vek::Status::Ok();
}

vek::Status VEKInputFile::ReadAt(long long offset, char* buf, std::size_t n,
                                 std::size_t* read) const {
  *read = 0;
  if (fd_ < 0) return vek::ErrnoStatus(EBADF);
  std::size_t done = 0;
  while (done < n) {
    const ssize_t r = ::pread(fd_, buf + done, n - done, static_cast<off_t>(offset) +
                                                             static_cast<off_t>(done));
    if (r < 0) {
      if (errno == EINTR) continue;
      // *read stays 0 here, even if earlier rounds brought bytes.
      return vek::ErrnoStatus(errno);
    }
    if (r == 0) break;
    done += static_cast<std::size_t>(r);
  }
  vek::CountBytesRead(done);
  *read = done;
  return vek::Status::Ok();
}
