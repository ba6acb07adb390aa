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
//
// "-j N" or "--jobs N" as the first words sets the threads the record is
// walked in (default: as many as suit the machine; 1 walks it in one); they
// are taken off before the library sees the words.
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <vector>

#include "VEKRecordToolsAdapter.h"
#include "platform/VEKEndOnSignals.h"

namespace {
constexpr unsigned kMaxThreads = 1024;
}  // namespace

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
  std::vector<char*> words(argv, argv + argc);
  unsigned threads = 0;
  if (argc >= 2 && (std::strcmp(argv[1], "-j") == 0 || std::strcmp(argv[1], "--jobs") == 0)) {
    const char* n = argc >= 3 ? argv[2] : "";
    const char* end = n + std::strlen(n);
    const auto [at, ec] = std::from_chars(n, end, threads);
    if (ec != std::errc() || at != end || threads < 1 || threads > kMaxThreads) {
      std::fprintf(stderr, "vekrecord: %s needs a number of threads from 1 to %u\n", argv[1],
                   kMaxThreads);
      return VEKRecordRunRefused;
    }
    words.erase(words.begin() + 1, words.begin() + 3);
  }
  VEKRecordToolsAdapter::UseWalkThreads(threads);
  words.push_back(nullptr);
  const int count = static_cast<int>(words.size()) - 1;
  VEKRecordToolsAdapter adapter(count, words.data());
  adapter.ExecuteTools(count, words.data());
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
