#include "platform/VEKEndOnSignals.h"

#include <signal.h>

#include <initializer_list>

#include "platform/VEKPendingFiles.h"

namespace {

extern "C" void EndOnSignal(int signal_number) {
  VEKRecordRemoveTemporaryFiles();
  raise(signal_number);  // the disposition is the default again
}

}  // namespace

void VEKRemoveTemporaryFilesOnSignals() {
  struct sigaction action = {};
  action.sa_handler = EndOnSignal;
  action.sa_flags = SA_RESETHAND | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&action.sa_mask, s);
  for (int s : {SIGTERM, SIGINT, SIGHUP}) {
    struct sigaction old = {};
    if (sigaction(s, nullptr, &old) == 0 && old.sa_handler != SIG_IGN) {
      sigdelset(&action.sa_mask, s);
      sigaction(s, &action, nullptr);
      sigaddset(&action.sa_mask, s);
    }
  }
}
