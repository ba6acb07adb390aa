#include "platform/VEKMarshalFileWriter.h"

#include <sys/random.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>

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

std::string RandomSuffix() {
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static std::atomic<unsigned long> counter{0};
  unsigned char bytes[6];
  if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
    unsigned long v = static_cast<unsigned long>(std::time(nullptr)) * 2654435761u ^
                      static_cast<unsigned long>(::getpid()) ^ (counter.fetch_add(1) << 20);
    for (unsigned char& b : bytes) {
      b = static_cast<unsigned char>(v);
      v = v * 6364136223846793005ul + 1442695040888963407ul;
      b ^= static_cast<unsigned char>(v >> 33);
    }
  }
  std::string suffix;
  for (unsigned char b : bytes) suffix.push_back(kAlphabet[b % 62]);
  return suffix;
}
}  // namespace vek
