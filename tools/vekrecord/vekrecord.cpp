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
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "VEKRecordToolsAdapter.h"
#include "platform/VEKEndOnSignals.h"

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("vekrecord %s\n", VEK_VERSION);
      return std::fflush(stdout) == 0 ? 0 : 1;
    }
  }

  // SIGTERM, SIGINT and SIGHUP first remove the record being written.
  VEKRemoveTemporaryFilesOnSignals();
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
  VEKAwaitEndOnSignal();  // a run cut short by a signal ends by it
  return status;
}
