// The bytes of a file seen through a window of about 1 MiB that moves with
// the reads: what salvage and its resync look at, mostly a few bytes at a
// time and front to back.
#ifndef VEK_SUITE_FILEWINDOW_H_
#define VEK_SUITE_FILEWINDOW_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/VEKInputFile.h"

namespace vek::suite {

class FileWindow {
 public:
  explicit FileWindow(const VEKInputFile& file) : file_(file) {}

  long long Size() const { return file_.Size(); }

  // Up to n bytes at offset (fewer only at the end of the file); valid until
  // the next call. False when the file cannot be read (Error() says why).
  bool Get(long long offset, std::size_t n, std::string_view* bytes);

  const std::string& Error() const { return error_; }

 private:
  static constexpr std::size_t kWindow = std::size_t{1} << 20;

  const VEKInputFile& file_;
  std::string buffer_;
  long long start_ = 0;  // file offset of buffer_[0]
  std::size_t held_ = 0;
  std::string error_;
};

}  // namespace vek::suite

#endif  // VEK_SUITE_FILEWINDOW_H_
