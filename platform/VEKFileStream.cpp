#include "platform/VEKFileStream.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ios>
#include <system_error>

VEKFileStream::VEKFileStream() : std::istream(nullptr) { rdbuf(&buffer_); }

VEKFileStream::~VEKFileStream() = default;

bool VEKFileStream::Open(const char* path, std::string* error) {
  if (!buffer_.Open(path, error)) {
    setstate(std::ios::failbit);
    return false;
  }
  clear();
  return true;
}

VEKFileStream::Buffer::~Buffer() {
  if (fd_ >= 0) ::close(fd_);
}

bool VEKFileStream::Buffer::Open(const char* path, std::string* error) {
  if (fd_ >= 0) ::close(fd_);
  setg(data_, data_, data_);
  fd_ = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd_ < 0) {
    *error = std::strerror(errno);
    return false;
  }
  return true;
}

VEKFileStream::Buffer::int_type VEKFileStream::Buffer::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  if (fd_ < 0) return traits_type::eof();
  for (;;) {
    const ssize_t r = ::read(fd_, data_, sizeof data_);
    if (r < 0) {
      if (errno == EINTR) continue;
      // The stream's readers turn this into its badbit, as they do for a
      // file stream's read error.
      throw std::ios_base::failure("the file cannot be read",
                                   std::error_code(errno, std::generic_category()));
    }
    if (r == 0) return traits_type::eof();
    setg(data_, data_, data_ + r);
    return traits_type::to_int_type(*gptr());
  }
}
