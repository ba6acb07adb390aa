#include "platform/VEKLiveLine.h"

#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>

namespace vek {
namespace {

std::mutex& Lock() {
  static std::mutex* m = new std::mutex;  // never destroyed: threads may draw at exit
  return *m;
}
std::atomic<bool> used{false};  // a line was ever drawn
bool shown = false;              // under Lock()

void Put(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(2, bytes.data(), bytes.size());
    if (n <= 0) return;  // a progress line is never worth an error
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void WipeLocked() {
  if (!shown) return;
  Put("\r\x1b[K");
  shown = false;
}

}  // namespace

void DrawLiveLine(std::string_view text) {
  std::lock_guard<std::mutex> hold(Lock());
  used.store(true, std::memory_order_relaxed);
  std::string line = "\r";
  line.append(text);
  line.append("\x1b[K");
  Put(line);
  shown = true;
}

void WipeLiveLine() {
  if (!used.load(std::memory_order_relaxed)) return;
  std::lock_guard<std::mutex> hold(Lock());
  WipeLocked();
}

LiveLineWriting::LiveLineWriting(bool terminal) {
  if (!terminal || !used.load(std::memory_order_relaxed)) return;
  Lock().lock();
  locked_ = true;
  WipeLocked();
}

LiveLineWriting::~LiveLineWriting() {
  if (locked_) Lock().unlock();
}

}  // namespace vek
