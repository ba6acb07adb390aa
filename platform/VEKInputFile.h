// A file opened for reading at any offset, for the tools that look at a
// record's bytes themselves rather than through the record stream (the
// salvage of a damaged record, the second look of a diff at the blocks it
// prints). The OS is called here and nowhere else.
#ifndef VEK_PLATFORM_VEKINPUTFILE_H_
#define VEK_PLATFORM_VEKINPUTFILE_H_

#include <cstddef>
#include <string>

class VEKInputFile {
 public:
  VEKInputFile() = default;
  ~VEKInputFile();
  VEKInputFile(const VEKInputFile&) = delete;
  VEKInputFile& operator=(const VEKInputFile&) = delete;

  // Opens path (links followed) for reading. False with the system's reason
  // in *error; a folder is refused.
  bool Open(const std::string& path, std::string* error);
  // The size of the file when it was opened.
  long long Size() const { return size_; }

  // Reads up to n bytes from offset into buf; returns the bytes read (fewer
  // only at the end of the file), or -1 with the system's reason in *error.
  long long ReadAt(long long offset, char* buf, std::size_t n, std::string* error) const;

 private:
  int fd_ = -1;
  long long size_ = 0;
};

#endif  // VEK_PLATFORM_VEKINPUTFILE_H_
