/*
 * Turns the name "-" into a path that can be opened again and again, and passes other names
 * through. The first request for "-" checks descriptor 0 and, unless it is a regular file, copies
 * it to its end into an unnamed file. The outcome, good or bad, is kept in one static record under
 * a lock, so later requests get the same answer.
 */
#include "platform/VEKStandardInput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

struct Taken {
  bool done = false;
  std::string name;   // what opens it; empty on failure
  std::string error;  // why it could not be taken
};

// Opening this path for a regular file gives a new file description with its own offset at 0, so
// readers don't move each other; it works for a file without a name too.
std::string FdName(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// An unnamed file for the copy, in $TMPDIR or /tmp; -1 with errno set.
int UnnamedFile() {
  const char* dir = std::getenv("TMPDIR");
  if (dir == nullptr || *dir == '\0') dir = "/tmp";
#ifdef O_TMPFILE
  // Where the file system refuses this, the named way below takes over.
  const int fd = ::open(dir, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
#endif
  std::string pattern = std::string(dir) + "/.vekrec-stdin-XXXXXX";
  const int named = ::mkstemp(pattern.data());
  if (named < 0) return -1;
  ::unlink(pattern.c_str());
  return named;
}

void Take(Taken* t) {
  t->done = true;
  struct stat st;
  if (::fstat(0, &st) != 0) {
    t->error = std::string("standard input is closed: ") + std::strerror(errno);
    return;
  }
  if (S_ISREG(st.st_mode)) {
    t->name = FdName(0);
    return;
  }
  if (S_ISDIR(st.st_mode)) {
    t->error = std::strerror(EISDIR);
    return;
  }
  const int fd = UnnamedFile();
  if (fd < 0) {
    t->error = std::string("standard input cannot be copied to a temporary file: ") +
               std::strerror(errno);
    return;
  }
  char buf[1 << 16];
  for (;;) {
    const ssize_t n = ::read(0, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      t->error = std::string("standard input cannot be read: ") + std::strerror(errno);
      ::close(fd);
      return;
    }
    // write may take fewer bytes than asked, so the rest is offered again.
    for (ssize_t put = 0; put < n;) {
      const ssize_t w = ::write(fd, buf + put, static_cast<std::size_t>(n - put));
      if (w < 0) {
        if (errno == EINTR) continue;
        t->error = std::string("standard input cannot be copied to a temporary file: ") +
                   std::strerror(errno);
        ::close(fd);
        return;
      }
      put += w;
    }
  }
  // The copy stays open, unnamed, for the life of the process.
  t->name = FdName(fd);
}

}  // namespace

bool VEKIsStandardInputName(const char* name) {
  return name != nullptr && name[0] == '-' && name[1] == '\0';
}

vek::Status VEKInputName(const char* name, std::string* open_name) {
  if (!VEKIsStandardInputName(name)) {
    *open_name = name != nullptr ? name : "";
    return vek::Status::Ok();
  }
  static std::mutex lock;
  static Taken taken;
  // Held during the copy: other callers wait for its end rather than reading descriptor 0 as well.
  std::lock_guard<std::mutex> hold(lock);
  if (!taken.done) Take(&taken);
  if (taken.name.empty()) return vek::Status::IOError(taken.error);
  *open_name = taken.name;
  return vek::Status::Ok();
}
