/*
 * Drains a byte range into a descriptor through repeated writes, stopping at the first real or
 * injected failure.
 */
#include "platform/VEKMarshalFileWriter.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/VEKWriteSeams.h"

namespace vek {

Status WriteAll(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    if (const int injected = vek::InjectedWriteFault(vek::kWriteFaultWrite))
      return ErrnoStatus(injected);
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return ErrnoStatus(errno);
    }
    // A write may be short: with n 10 and w 4, the next pass writes the remaining 6.
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return Status::Ok();
}

}  // namespace vek
