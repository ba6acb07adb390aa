#include "platform/VEKEndOnSignals.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <atomic>
#include <initializer_list>
#include <system_error>
#include <thread>

#include "platform/VEKPendingFiles.h"

namespace {

std::atomic<bool> g_signalled{false};  // the signals' thread took one

// Without a thread for the signals: a handler removes the files at once.
extern "C" void EndOnSignal(int signal_number) {
  VEKRecordRemoveTemporaryFiles();
  raise(signal_number);  // the disposition is the default again
}

// Waits for one of the signals and returns its number. With a signalfd
// (fd, made before the thread was started) it leaves the signal pending
// until the process ends by it, so that another thread can see that a
// signal has come before this one has marked the process as ending
// (vek::EndingSignalPending). Otherwise sigwait, which takes the signal.
int AwaitSignal(const sigset_t& taken, int fd) {
  while (fd >= 0) {
    struct pollfd ready = {fd, POLLIN, 0};
    if (::poll(&ready, 1, -1) > 0) {
      if (const int s = vek::PendingEndingSignal(taken)) return s;
    }
  }
  int signal_number = 0;
  while (sigwait(&taken, &signal_number) != 0) {
  }
  return signal_number;
}

void EndOnSignals(sigset_t taken, int fd) {
  const int signal_number = AwaitSignal(taken, fd);
  g_signalled.store(true);
  VEKRecordEndPublishing();
  VEKRecordRemoveTemporaryFiles();
  // Ends as the signal ends a process: the default disposition, and the
  // signal let through in this thread only.
  struct sigaction fallback = {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal_number, &fallback, nullptr);
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, signal_number);
  raise(signal_number);  // where sigwait took it; else it is still pending
  pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
  for (;;) pause();
}

}  // namespace

void VEKRemoveTemporaryFilesOnSignals() {
  sigset_t taken;
  sigemptyset(&taken);
  bool any = false;
  for (int s : {SIGTERM, SIGINT, SIGHUP}) {
    struct sigaction old = {};
    if (sigaction(s, nullptr, &old) == 0 && old.sa_handler != SIG_IGN) {
      sigaddset(&taken, s);
      any = true;
    }
  }
  if (!any) return;
  if (pthread_sigmask(SIG_BLOCK, &taken, nullptr) != 0) return;
  // Made here, so that the signals are watched from now on, even before
  // the thread first runs.
  const int fd = ::signalfd(-1, &taken, SFD_CLOEXEC);
  try {
    std::thread(EndOnSignals, taken, fd).detach();
    if (fd >= 0) vek::WatchEndingSignals(taken);
  } catch (const std::system_error&) {
    if (fd >= 0) ::close(fd);
    struct sigaction action = {};
    action.sa_handler = EndOnSignal;
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    action.sa_mask = taken;
    for (int s : {SIGTERM, SIGINT, SIGHUP}) {
      if (sigismember(&taken, s) != 1) continue;
      sigdelset(&action.sa_mask, s);
      sigaction(s, &action, nullptr);
      sigaddset(&action.sa_mask, s);
    }
    pthread_sigmask(SIG_UNBLOCK, &taken, nullptr);
  }
}

void VEKAwaitEndOnSignal() {
  if (!g_signalled.load()) return;
  for (;;) pause();
}

void VEKFailWritesToClosedPipes() {
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
}
