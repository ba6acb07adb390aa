// The file reader behind VEKMarshal's file mode: buffered reads over a
// descriptor, one whole item at a time. Only VEKMarshal.cpp uses it; how a
// record ended (VEKArchiveDamage) is decided there, from what this reads.
#ifndef VEK_PLATFORM_VEKMARSHALFILEREADER_H_
#define VEK_PLATFORM_VEKMARSHALFILEREADER_H_

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>

#include "platform/VEKMarshal.h"
#include "platform/VEKReadMeter.h"

class VEKMarshal::FileReader {
 public:
  // capacity: the room to start with; it grows only when an item needs
  // more. Nothing is filled that is not read.
  FileReader(int fd, std::size_t capacity)
      : fd_(fd), buf_(new char[capacity]), capacity_(capacity) {}
  ~FileReader() { Close(); }

  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  // Makes at least want bytes readable at Data() unless the file ends
  // first. Returns the number readable (may be less than want at the end).
  std::size_t Fill(std::size_t want) {
    if (Available() >= want) return Available();
    if (begin_ > 0) {
      std::memmove(buf_.get(), buf_.get() + begin_, Available());
      end_ -= begin_;
      begin_ = 0;
    }
    if (capacity_ < want) {
      std::unique_ptr<char[]> bigger(new char[want]);
      std::memcpy(bigger.get(), buf_.get(), end_);
      buf_ = std::move(bigger);
      capacity_ = want;
    }
    while (end_ < want && !eof_ && fd_ >= 0) {
      ssize_t r = ::read(fd_, buf_.get() + end_, capacity_ - end_);
      if (r < 0) {
        if (errno == EINTR) continue;
        read_error_ = errno;
        eof_ = true;
        break;
      }
      if (r == 0) {
        eof_ = true;
        break;
      }
      end_ += static_cast<std::size_t>(r);
      vek::CountBytesRead(static_cast<std::uint64_t>(r));
    }
    return Available();
  }

  const char* Data() const { return buf_.get() + begin_; }
  char* MutableData() { return buf_.get() + begin_; }
  std::size_t Capacity() const { return capacity_; }
  std::size_t Available() const { return end_ - begin_; }
  void Consume(std::size_t n) {
    begin_ += n;
    offset_ += static_cast<long long>(n);
  }
  long long Offset() const { return offset_; }
  int ReadError() const { return read_error_; }

  // Appends n payload bytes to out, reading as it goes, so that memory
  // grows only with bytes that the file really holds: the buffer is never
  // made larger for it (a small file's buffer stays the file's size however
  // long an item claims to be). False when the file ends first.
  bool ReadInto(std::string* out, std::size_t n) {
    out->clear();
    while (out->size() < n) {
      std::size_t want = std::min(n - out->size(), capacity_);
      std::size_t got = Fill(want);
      if (got == 0) return false;
      std::size_t take = std::min(got, n - out->size());
      out->append(Data(), take);
      Consume(take);
    }
    return true;
  }

  static constexpr std::size_t kMaxCapacity = 1 << 20;

 private:
  int fd_;
  std::unique_ptr<char[]> buf_;
  std::size_t capacity_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  long long offset_ = 0;  // file offset of Data()
  bool eof_ = false;
  int read_error_ = 0;

 public:
  std::string block;  // payload of the item last measured
};
#endif  // VEK_PLATFORM_VEKMARSHALFILEREADER_H_
