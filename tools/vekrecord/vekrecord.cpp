// vekrecord: the record tools on the command line. The words are handed to
// the library unchanged; the exit status tells how the run ended:
//   0 the tool ran to its end on a record without defects, or help
//   1 the run failed and wrote nothing (the record could not be opened or
//     written, or standard output could not be written)
//   2 the command line was refused
//   3 the tool ran to its end but reported defects of the source
//   4 the answer is no: a find listed nothing, an edit matched nothing
// Errors and the usage text printed after them go to standard error, so
// that standard output carries only what the tool itself prints.
#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "VEKRecordToolsAdapter.h"

namespace {

// SIGTERM, SIGINT and SIGHUP first remove the record being written, then
// end the program as the signal would. A signal the program was started
// with ignored stays ignored.
extern "C" void EndOnSignal(int signal_number) {
  VEKRecordRemoveTemporaryFiles();
  raise(signal_number);  // the disposition is the default again
}

void RemoveTemporaryFilesOnSignals() {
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

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("vekrecord %s\n", VEK_VERSION);
      return std::fflush(stdout) == 0 ? 0 : 1;
    }
  }

  RemoveTemporaryFilesOnSignals();
  VEKRecordToolsAdapter::SetMessageStream(stderr);
  VEKRecordToolsAdapter::UseReadThreads(true);
  VEKRecordToolsAdapter adapter(argc, argv);
  adapter.ExecuteTools(argc, argv);
  int status = VEKRecordToolsAdapter::LastRunOutcome();

  // What was printed must have reached its destination (a full disk, a
  // closed pipe or /dev/full are failures, not successes).
  std::cout.flush();
  errno = 0;
  bool flushed = std::fflush(stdout) == 0;
  int flush_errno = errno;
  if (!flushed || std::ferror(stdout) || !std::cout) {
    if (flush_errno != 0)
      std::fprintf(stderr, "vekrecord: cannot write standard output: %s\n",
                   std::strerror(flush_errno));
    else
      std::fputs("vekrecord: cannot write standard output\n", stderr);
    status = VEKRecordRunFailed;
  }
  return status;
}
