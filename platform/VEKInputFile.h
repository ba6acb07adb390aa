// A file opened for reading at any offset, for the tools that look at a
// record's bytes themselves rather than through the record stream (the
// salvage of a damaged record, the second look of a diff at the blocks it
// prints). The OS is called here and nowhere else.
#ifndef VEK_PLATFORM_VEKINPUTFILE_H_
#define VEK_PLATFORM_VEKINPUTFILE_H_

#include <cstddef>
#include <string>

#include "platform/Status.h"

class VEKInputFile {
 public:
  VEKInputFile() = default;
  ~VEKInputFile();
  VEKInputFile(const VEKInputFile&) = delete;
  VEKInputFile& operator=(const VEKInputFile&) = delete;

  // Opens path (links followed) for reading. Not ok with the system's
  // reason as the message; a folder is refused.
  vek::Status Open(const std::string& path);
  // Opens the file another descriptor of this process has open, by a
  // descriptor of its own: the same file, whatever its name has become
  // since. Not ok with the system's reason as the message.
  vek::Status OpenSame(int descriptor);
  // The size of the file when it was opened, or when Refresh was last
  // called.
  long long Size() const { return size_; }
  // Takes the file's size again (it may have grown or become shorter since).
  vek::Status Refresh();

  // Reads up to n bytes from offset into buf; *read is the bytes read (fewer
  // only at the end of the file). Not ok with the system's reason as the
  // message.
  vek::Status ReadAt(long long offset, char* buf, std::size_t n, std::size_t* read) const;

 private:
  // The descriptor just opened: its size taken, or closed (a folder, a
  // file whose size cannot be had) with the reason.
  vek::Status TakeOpened();

  int fd_ = -1;
  long long size_ = 0;
};

#endif  // VEK_PLATFORM_VEKINPUTFILE_H_
