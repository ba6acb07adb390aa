// The bytes of a file seen through a window (1 MiB unless told) that moves
// with the reads: what the record reader frames blocks from when it reads
// at offsets, and what salvage's resync scans, mostly a few bytes at a time
// and front to back. A window of 0 reads just the bytes asked for, for a
// few reads far apart.
#ifndef VEK_RECORD_FILEWINDOW_H_
#define VEK_RECORD_FILEWINDOW_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/VEKInputFile.h"

namespace vek {

class FileWindow {
 public:
  static constexpr std::size_t kDefaultWindow = std::size_t{1} << 20;

  explicit FileWindow(const VEKInputFile& file, std::size_t window = kDefaultWindow)
      : file_(file), window_(window) {}

  long long Size() const { return file_.Size(); }

  // Up to n bytes at offset (fewer only at the end of the file); valid until
  // the next call. False when the file cannot be read (Error() says why).
  bool Get(long long offset, std::size_t n, std::string_view* bytes);

  const std::string& Error() const { return error_; }

 private:
  const VEKInputFile& file_;
  std::size_t window_;
  std::string buffer_;
  long long start_ = 0;  // file offset of buffer_[0]
  std::size_t held_ = 0;
  std::string error_;
};

}  // namespace vek

#endif  // VEK_RECORD_FILEWINDOW_H_
