#include "platform/VEKEndOnSignals.h"

#include <pthread.h>
#include <signal.h>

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

void EndOnSignals(sigset_t taken) {
  int signal_number = 0;
  while (sigwait(&taken, &signal_number) != 0) {
  }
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
  raise(signal_number);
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
  try {
    std::thread(EndOnSignals, taken).detach();
  } catch (const std::system_error&) {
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
