#include "suite/Progress.h"

namespace vek::suite {

Progress::Progress(OutputBuffer& err, std::string label, std::size_t total)
    : err_(err),
      label_(std::move(label)),
      total_(total),
      enabled_(err.IsTerminal()),
      start_(std::chrono::steady_clock::now()) {}

void Progress::Show(std::size_t done) {
  if (!enabled_ || done >= total_) return;
  if (!shown_ && std::chrono::steady_clock::now() - start_ < std::chrono::seconds(1)) return;
  std::string line = "\r" + label_ + ": " + std::to_string(done) + " of " +
                     std::to_string(total_) + " records\x1b[K";
  err_.text().append(line);
  err_.Flush();
  shown_ = true;
}

void Progress::Clear() {
  if (!shown_) return;
  err_.text().append("\r\x1b[K");
  err_.Flush();
  shown_ = false;
}

}  // namespace vek::suite
