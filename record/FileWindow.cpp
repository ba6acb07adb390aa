/*
 * Serves reads at file offsets from one reused buffer, and goes to the file only when the buffer
 * does not hold all the bytes asked for.
 */
#include "record/FileWindow.h"

#include <algorithm>

namespace vek {

bool FileWindow::Get(long long offset, std::size_t n, std::string_view* bytes) {
  // An offset outside the file is no error: the result is an empty view and true.
  if (offset < 0 || offset >= file_.Size()) {
    *bytes = {};
    return true;
  }
  const auto left = static_cast<unsigned long long>(file_.Size() - offset);
  if (n > left) n = static_cast<std::size_t>(left);
  // With 100 bytes held from offset 50, a read of 10 at 145 ends 105 past start_ and so refills.
  if (offset < start_ || static_cast<unsigned long long>(offset - start_) + n > held_) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<unsigned long long>(std::max(n, window_), left));
    buffer_.resize(want);
    std::size_t got = 0;
    if (const vek::Status s = file_.ReadAt(offset, buffer_.data(), want, &got); !s.ok()) {
      error_ = s.message();
      // The failed read may have overwritten the buffer, so nothing in it may be served again.
      held_ = 0;
      return false;
    }
    start_ = offset;
    held_ = got;
    if (n > held_) n = held_;  // the file is shorter than it was
  }
  *bytes = std::string_view(buffer_.data() + (offset - start_), n);
  return true;
}

}  // namespace vek
