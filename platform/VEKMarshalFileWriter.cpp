#include "platform/VEKMarshalFileWriter.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/VEKWriteSeams.h"

namespace {

std::string ErrnoText(int err) { return std::strerror(err); }

}  // namespace

namespace vek {

bool WriteAll(int fd, const char* p, std::size_t n, std::string* error) {
  while (n > 0) {
    if (const int injected = vek::InjectedWriteFault(vek::kWriteFaultWrite)) {
      *error = ErrnoText(injected);
      return false;
    }
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      *error = ErrnoText(errno);
      return false;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

}  // namespace vek
