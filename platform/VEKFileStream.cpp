/*
 * Serves a file descriptor as a std::istream through a 64 KiB buffer. Open hands the path to the
 * Buffer, and the stream's reads then reach underflow for small pieces or xsgetn for blocks, both
 * fed by ReadSome. The position of the descriptor runs ahead of the reader by the bytes still
 * held, which seekoff has to allow for.
 */
#include "platform/VEKFileStream.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ios>
#include <system_error>

#include "platform/VEKErrnoStatus.h"

// The base is built before buffer_ exists, so it starts with null; rdbuf() then sets the buffer
// and clears the badbit that null caused.
VEKFileStream::VEKFileStream() : std::istream(nullptr) { rdbuf(&buffer_); }

VEKFileStream::~VEKFileStream() = default;

vek::Status VEKFileStream::Open(const char* path) {
  vek::Status s = buffer_.Open(path);
  if (!s.ok()) {
    setstate(std::ios::failbit);
    return s;
  }
  clear();
  return s;
}

VEKFileStream::Buffer::~Buffer() {
  if (fd_ >= 0) ::close(fd_);
}

vek::Status VEKFileStream::Buffer::Open(const char* path) {
  if (fd_ >= 0) ::close(fd_);
  setg(data_, data_, data_);
  fd_ = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd_ < 0) return vek::ErrnoStatus(errno);
  return vek::Status::Ok();
}

std::size_t VEKFileStream::Buffer::ReadSome(char* s, std::size_t n) {
  if (fd_ < 0) return 0;
  for (;;) {
    const ssize_t r = ::read(fd_, s, n);
    if (r >= 0) return static_cast<std::size_t>(r);
    if (errno == EINTR) continue;
    // The stream's readers turn this into its badbit, as they do for a
    // file stream's read error.
    throw std::ios_base::failure("the file cannot be read",
                                 std::error_code(errno, std::generic_category()));
  }
}

VEKFileStream::Buffer::int_type VEKFileStream::Buffer::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  const std::size_t got = ReadSome(data_, sizeof data_);
  if (got == 0) return traits_type::eof();
  setg(data_, data_, data_ + got);
  return traits_type::to_int_type(*gptr());
}

std::streamsize VEKFileStream::Buffer::xsgetn(char* s, std::streamsize n) {
  std::streamsize done = 0;
  while (done < n) {
    const std::streamsize held = egptr() - gptr();
    if (held > 0) {
      const std::streamsize take = held < n - done ? held : n - done;
      std::memcpy(s + done, gptr(), static_cast<std::size_t>(take));
      // take is at most the 65536 bytes held, so the cast to int cannot overflow.
      gbump(static_cast<int>(take));
      done += take;
      continue;
    }
    const std::size_t want = static_cast<std::size_t>(n - done);
    // With an empty buffer and n = 100000, the first read goes straight to s. If it brings 65536
    // bytes, the remaining 34464 are fewer than the buffer holds and come through underflow.
    if (want >= sizeof data_) {
      const std::size_t got = ReadSome(s + done, want);
      if (got == 0) break;
      done += static_cast<std::streamsize>(got);
    } else if (traits_type::eq_int_type(underflow(), traits_type::eof())) {
      break;
    }
  }
  return done;
}

VEKFileStream::Buffer::pos_type VEKFileStream::Buffer::seekoff(off_type off,
                                                               std::ios_base::seekdir dir,
                                                               std::ios_base::openmode which) {
  const pos_type fail = pos_type(off_type(-1));
  if (fd_ < 0 || (which & std::ios_base::in) == 0) return fail;
  // The file's own position is past the bytes still held.
  const off_type held = egptr() - gptr();
  off_type to;
  int whence = SEEK_SET;
  if (dir == std::ios_base::cur) {
    // With the descriptor at 65536 and 65000 bytes unread, the reader stands at 536; tellg() asks
    // with off 0, so the seek is by -65000.
    to = off - held;
    whence = SEEK_CUR;
  } else if (dir == std::ios_base::end) {
    to = off;
    whence = SEEK_END;
  } else {
    to = off;
  }
  const off_t at = ::lseek(fd_, static_cast<off_t>(to), whence);
  if (at < 0) return fail;
  // Dropped only after the seek succeeded; a failed one leaves the held bytes readable.
  setg(data_, data_, data_);
  return pos_type(off_type(at));
}

VEKFileStream::Buffer::pos_type VEKFileStream::Buffer::seekpos(pos_type pos,
                                                               std::ios_base::openmode which) {
  return seekoff(off_type(pos), std::ios_base::beg, which);
}
