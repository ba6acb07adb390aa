// A file read as a std::istream, for the readers that take a stream (the
// text forms compiled into a record). It reads as std::ifstream does in
// binary mode: a read error sets the stream's badbit. The OS is called here
// and nowhere else. A regular file can be rewound (seekg), a pipe cannot.
#ifndef VEK_PLATFORM_VEKFILESTREAM_H_
#define VEK_PLATFORM_VEKFILESTREAM_H_

#include <istream>
#include <streambuf>
#include <string>

#include "platform/Status.h"

class VEKFileStream : public std::istream {
 public:
  VEKFileStream();
  ~VEKFileStream() override;
  VEKFileStream(const VEKFileStream&) = delete;
  VEKFileStream& operator=(const VEKFileStream&) = delete;

  // Opens path (links followed; "-" is a file of that name). Not ok with the
  // system's reason as the message.
  vek::Status Open(const char* path);

 private:
  class Buffer : public std::streambuf {
   public:
    ~Buffer() override;
    vek::Status Open(const char* path);

   protected:
    int_type underflow() override;
    // A large read goes straight into the caller's memory.
    std::streamsize xsgetn(char* s, std::streamsize n) override;
    // Positions in a file that can seek (not a pipe or a terminal: there
    // they fail, as tellg() and seekg() then tell).
    pos_type seekoff(off_type off, std::ios_base::seekdir dir,
                     std::ios_base::openmode which) override;
    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;

   private:
    // Up to n bytes from the file; 0 at its end. Throws on a read error.
    std::size_t ReadSome(char* s, std::size_t n);

    int fd_ = -1;
    char data_[64 * 1024];
  };
  Buffer buffer_;
};

#endif  // VEK_PLATFORM_VEKFILESTREAM_H_
