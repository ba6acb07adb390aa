#include "platform/VEKPendingFiles.h"

#include <time.h>
#include <unistd.h>

#include <atomic>
#include <initializer_list>
#include <cerrno>
#include <cstring>
#include <new>

#include "platform/VEKSystem.h"

namespace {

// A slot goes free -> filling (its path being copied, by the writer that
// claimed it) -> armed -> free again when the writer disarms it, or ->
// removing once a removal has taken it: then it stays so, since the
// process is on its way out.
enum SlotState : int { kFree = 0, kFilling = 1, kArmed = 2, kRemoving = 3 };

struct Slot {
  std::atomic<int> state{kFree};
  char path[VEK_MAX_PATH];
};

// As many records written at once as a process usually runs threads, and
// some; more pages are added when they are all taken.
constexpr int kSlotsAPage = 64;

struct Page {
  Slot slots[kSlotsAPage];
  std::atomic<Page*> next{nullptr};
};

static_assert(std::atomic<int>::is_always_lock_free,
              "the slots' flags must be usable inside a signal handler");
static_assert(std::atomic<Page*>::is_always_lock_free,
              "the pages' links must be usable inside a signal handler");

Page g_first;

std::atomic<bool> g_ending{false};
std::atomic<long> g_steps{0};  // publishing steps under way

Slot* Claim(Page& page) {
  for (Slot& slot : page.slots) {
    int expected = kFree;
    if (slot.state.compare_exchange_strong(expected, kFilling, std::memory_order_acquire))
      return &slot;
  }
  return nullptr;
}

}  // namespace

namespace vek {

bool PendingFile::Arm(const char* path) {
  Disarm();
  const std::size_t n = path != nullptr ? std::strlen(path) : VEK_MAX_PATH;
  if (n == 0 || n >= VEK_MAX_PATH) return false;
  Page* page = &g_first;
  Slot* slot = nullptr;
  while ((slot = Claim(*page)) == nullptr) {
    Page* next = page->next.load(std::memory_order_acquire);
    if (next == nullptr) {
      Page* fresh = new (std::nothrow) Page;
      if (fresh == nullptr) return false;
      // Another writer may have added a page meanwhile: then take that
      // one and keep the fresh page for later pages.
      if (!page->next.compare_exchange_strong(next, fresh, std::memory_order_acq_rel)) {
        Page* last = next;
        for (;;) {
          Page* expected = nullptr;
          if (last->next.compare_exchange_strong(expected, fresh, std::memory_order_acq_rel))
            break;
          last = expected;
        }
      } else {
        next = fresh;
      }
    }
    page = next;
  }
  std::memcpy(slot->path, path, n + 1);
  slot->state.store(kArmed, std::memory_order_release);
  slot_ = slot;
  return true;
}

void PendingFile::Disarm() {
  if (slot_ == nullptr) return;
  int expected = kArmed;
  static_cast<Slot*>(slot_)->state.compare_exchange_strong(expected, kFree,
                                                           std::memory_order_release);
  slot_ = nullptr;
}

// A step counts itself first and looks at the flag after; the ending
// thread sets the flag first and counts the steps after. Both in one total
// order, so either the step sees the flag or the ending thread sees the
// step.
PublishingStep::PublishingStep() {
  g_steps.fetch_add(1, std::memory_order_seq_cst);
  allowed_ = !g_ending.load(std::memory_order_seq_cst);
}

PublishingStep::~PublishingStep() { g_steps.fetch_sub(1, std::memory_order_seq_cst); }

bool Ending() { return g_ending.load(std::memory_order_seq_cst); }

namespace {
std::atomic<bool> g_watching{false};
sigset_t g_watched;  // set before g_watching
}  // namespace

void WatchEndingSignals(const sigset_t& signals) {
  g_watched = signals;
  g_watching.store(true);
}

int PendingEndingSignal(const sigset_t& signals) {
  sigset_t pending;
  if (sigpending(&pending) != 0) return 0;
  for (int s : {SIGTERM, SIGINT, SIGHUP})
    if (sigismember(&signals, s) == 1 && sigismember(&pending, s) == 1) return s;
  return 0;
}

bool EndingSignalPending() {
  return g_watching.load() && !Ending() && PendingEndingSignal(g_watched) != 0;
}

}  // namespace vek

extern "C" void VEKRecordRemoveTemporaryFiles() {
  const int saved_errno = errno;
  g_ending.store(true, std::memory_order_seq_cst);
  for (Page* page = &g_first; page != nullptr; page = page->next.load(std::memory_order_acquire))
    for (Slot& slot : page->slots) {
      int expected = kArmed;
      if (slot.state.compare_exchange_strong(expected, kRemoving, std::memory_order_acquire))
        ::unlink(slot.path);
    }
  errno = saved_errno;
}

extern "C" void VEKRecordEndPublishing() {
  g_ending.store(true, std::memory_order_seq_cst);
  const struct timespec pause = {0, 200 * 1000};
  while (g_steps.load(std::memory_order_seq_cst) != 0) ::nanosleep(&pause, nullptr);
}
