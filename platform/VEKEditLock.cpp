/*
 * Takes an exclusive flock on the file a path names and keeps what fstat said of it under the
 * lock. Lock opens the file, polls for the lock, then checks that the path still names the locked
 * inode and starts over if not. VEKGetFileState fills the same fields from the path, so a caller
 * can compare the two states with SameAs.
 */
#include "platform/VEKEditLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/VEKErrnoStatus.h"
#include "platform/VEKPendingFiles.h"

namespace {

void FromStat(const struct stat& st, VEKFileState* s) {
  s->device = static_cast<unsigned long long>(st.st_dev);
  s->inode = static_cast<unsigned long long>(st.st_ino);
  s->size = static_cast<long long>(st.st_size);
  s->mtime_sec = static_cast<long long>(st.st_mtim.tv_sec);
  s->mtime_nsec = static_cast<long long>(st.st_mtim.tv_nsec);
  s->links = static_cast<unsigned long long>(st.st_nlink);
  s->uid = st.st_uid;
  s->gid = st.st_gid;
  s->mode = st.st_mode;
}

}  // namespace

vek::Status VEKGetFileState(const char* path, VEKFileState* state) {
  struct stat st;
  if (::lstat(path, &st) != 0) return vek::ErrnoStatus(errno);
  FromStat(st, state);
  return vek::Status::Ok();
}

vek::Status VEKEditLock::Lock(const char* path, int wait_seconds) {
  Release();
  // Set once, so that reopening a replaced file does not extend the wait.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(wait_seconds);
  const struct timespec pause = {0, 10 * 1000 * 1000};
  for (;;) {
    // O_NONBLOCK keeps the open from hanging on a FIFO without a writer.
    fd_ = ::open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd_ < 0) return vek::ErrnoStatus(errno);
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      // A file system without locks: the check before the replacement is
      // all there is.
      if (errno == ENOLCK || errno == EOPNOTSUPP || errno == ENOSYS) break;
      if (errno != EWOULDBLOCK && errno != EINTR) {
        // Saved first, as the close in Release may overwrite errno.
        const int err = errno;
        Release();
        return vek::ErrnoStatus(err);
      }
      if (vek::Ending() || std::chrono::steady_clock::now() >= deadline) {
        Release();
        return vek::Status::Busy("another program holds its lock");
      }
      ::nanosleep(&pause, nullptr);
    }
    struct stat held, named;
    if (::fstat(fd_, &held) != 0) {
      const int err = errno;
      Release();
      return vek::ErrnoStatus(err);
    }
    // The lock belongs to the open file, not to its name. A failed lstat also starts the loop
    // over, and the next open then decides.
    if (::lstat(path, &named) == 0 && named.st_dev == held.st_dev &&
        named.st_ino == held.st_ino) {
      FromStat(held, &state_);
      return vek::Status::Ok();
    }
    // The holder put a new file under the name: that one is the record now.
    Release();
  }
}

void VEKEditLock::Release() {
  // A repeated call does nothing, and state_ keeps its last value.
  if (fd_ < 0) return;
  ::close(fd_);  // the lock goes with the last descriptor
  fd_ = -1;
}
