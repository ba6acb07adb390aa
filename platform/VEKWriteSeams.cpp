#include "platform/VEKWriteSeams.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <time.h>

#include "platform/VEKPendingFiles.h"
#include "platform/VEKSystem.h"

namespace {

// Read from the environment once, or set by the tests in process.

enum FaultCall { kFaultWrite = 0, kFaultFsync = 1, kFaultLink = 2, kFaultCalls = 3 };

struct WriteSeams {
  std::atomic<int> named_temporary{0};
  std::atomic<int> fault_call{-1};     // a FaultCall, or -1: none
  std::atomic<long> fault_nth{0};      // 1 is the first call
  std::atomic<int> fault_errno{0};     // 0: stop the process instead
  std::atomic<long> calls[kFaultCalls] = {};
};

// "write:3:ENOSPC", "fsync:1:5", "link:1:stop": the call, its number, and
// an errno (a name of the table or a number) or "stop".
bool ParseFault(const char* spec, int* call, long* nth, int* err) {
  static const struct {
    const char* name;
    int value;
  } kErrnos[] = {{"ENOSPC", ENOSPC}, {"EIO", EIO},       {"EDQUOT", EDQUOT},
                 {"EFBIG", EFBIG},   {"EROFS", EROFS},   {"EACCES", EACCES},
                 {"EPERM", EPERM},   {"EEXIST", EEXIST}, {"EMLINK", EMLINK},
                 {"EINTR", EINTR},   {"stop", 0}};
  static const char* const kCalls[kFaultCalls] = {"write", "fsync", "link"};
  if (spec == nullptr) return false;
  const char* colon = std::strchr(spec, ':');
  if (colon == nullptr) return false;
  *call = -1;
  for (int c = 0; c < kFaultCalls; ++c) {
    if (static_cast<std::size_t>(colon - spec) == std::strlen(kCalls[c]) &&
        std::strncmp(spec, kCalls[c], static_cast<std::size_t>(colon - spec)) == 0)
      *call = c;
  }
  char* end = nullptr;
  *nth = std::strtol(colon + 1, &end, 10);
  if (*call < 0 || *nth < 1 || end == nullptr || *end != ':') return false;
  const char* what = end + 1;
  for (const auto& e : kErrnos) {
    if (std::strcmp(what, e.name) == 0) {
      *err = e.value;
      return true;
    }
  }
  *err = static_cast<int>(std::strtol(what, &end, 10));
  return *err > 0 && *end == '\0';
}

void SetFault(WriteSeams& seams, const char* spec) {
  int call = -1;
  long nth = 0;
  int err = 0;
  if (!ParseFault(spec, &call, &nth, &err)) call = -1;
  seams.fault_call.store(-1);
  for (auto& count : seams.calls) count.store(0);
  seams.fault_nth.store(nth);
  seams.fault_errno.store(err);
  seams.fault_call.store(call);
}

WriteSeams& Seams() {
  static WriteSeams seams;
  static std::once_flag once;
  std::call_once(once, [] {
    const char* named = VEKGetEnv("VEK_NAMED_TEMPORARY_FILES");
    seams.named_temporary.store(named != nullptr && *named != '\0' &&
                                std::strcmp(named, "0") != 0);
    SetFault(seams, VEKGetEnv("VEK_WRITE_FAULT"));
  });
  return seams;
}

// 0 when the call goes on; otherwise the errno it is to fail with. A fault
// that stops the process stops it here, before the call, and lets it go on
// when continued.
int InjectedFault(FaultCall call) {
  WriteSeams& seams = Seams();
  if (seams.fault_call.load(std::memory_order_relaxed) != call) return 0;
  if (seams.calls[call].fetch_add(1) + 1 != seams.fault_nth.load()) return 0;
  const int err = seams.fault_errno.load();
  if (err == 0) {
    ::raise(SIGSTOP);
    // Continued. A signal the program ends on, sent while it was stopped,
    // is acted on before the call is made, as it would be at this point of
    // a run not stopped; left to the scheduler, the run could write and
    // publish its record before the signals' thread runs.
    const struct timespec pause = {0, 100 * 1000};
    while (vek::EndingSignalPending()) ::nanosleep(&pause, nullptr);
    return 0;
  }
  return err;
}

}  // namespace

namespace vek {

int InjectedWriteFault(WriteFaultCall call) {
  return InjectedFault(static_cast<FaultCall>(call));
}

bool NamedTemporaryFilesForced() { return Seams().named_temporary.load() != 0; }

void SetNamedTemporaryFilesForTest(int on) {
  if (on < 0) {
    const char* named = VEKGetEnv("VEK_NAMED_TEMPORARY_FILES");
    on = named != nullptr && *named != '\0' && std::strcmp(named, "0") != 0;
  }
  Seams().named_temporary.store(on != 0);
}

void SetWriteFaultForTest(const char* spec) { SetFault(Seams(), spec); }

}  // namespace vek