#include "platform/VEKPendingFiles.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/VEKSystem.h"

namespace {

// A slot goes free -> filling (its path being copied, by the writer that
// claimed it) -> armed -> free again when the writer disarms it, or ->
// removing once a removal has taken it: then it stays so, since the
// process is on its way out.
enum SlotState : int { kFree = 0, kFilling = 1, kArmed = 2, kRemoving = 3 };

// Room for as many records written at once as a process runs threads, and
// some.
constexpr int kSlots = 64;

struct Slot {
  std::atomic<int> state{kFree};
  char path[VEK_MAX_PATH];
};

static_assert(std::atomic<int>::is_always_lock_free,
              "the slots' flags must be usable inside a signal handler");

Slot g_slots[kSlots];

}  // namespace

namespace vek {

bool PendingFile::Arm(const char* path) {
  Disarm();
  const std::size_t n = path != nullptr ? std::strlen(path) : VEK_MAX_PATH;
  if (n == 0 || n >= VEK_MAX_PATH) return false;
  for (int i = 0; i < kSlots; ++i) {
    int expected = kFree;
    if (!g_slots[i].state.compare_exchange_strong(expected, kFilling,
                                                  std::memory_order_acquire))
      continue;
    std::memcpy(g_slots[i].path, path, n + 1);
    g_slots[i].state.store(kArmed, std::memory_order_release);
    slot_ = i;
    return true;
  }
  return false;
}

void PendingFile::Disarm() {
  if (slot_ < 0) return;
  int expected = kArmed;
  g_slots[slot_].state.compare_exchange_strong(expected, kFree, std::memory_order_release);
  slot_ = -1;
}

}  // namespace vek

extern "C" void VEKRecordRemoveTemporaryFiles() {
  const int saved_errno = errno;
  for (Slot& slot : g_slots) {
    int expected = kArmed;
    if (slot.state.compare_exchange_strong(expected, kRemoving, std::memory_order_acquire))
      ::unlink(slot.path);
  }
  errno = saved_errno;
}
