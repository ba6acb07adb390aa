// vekrecord-xml: the text form of record files, both ways.
//
//   vekrecord-xml build IN.xml OUT.rec   compile (IN "-": standard input)
//   vekrecord-xml dump IN.rec            print the exact text form (IN "-":
//                                        standard input)
//
// Exit status: 0 done; 1 a file could not be read or written, or is not a
// record (nothing is left under OUT); 2 a bad command line, a bad input
// text, or an OUT that exists (nothing is written); 3 dump of a damaged
// record (the text shows what came before the damage).
#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "adapter/VEKRecordToolsAdapter.h"
#include "textform/RecordCompiler.h"
#include "textform/RecordDumper.h"

namespace {

// SIGTERM, SIGINT and SIGHUP first remove the record being built, then end
// the program as the signal would. A signal the program was started with
// ignored stays ignored.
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

constexpr char kProgram[] = "vekrecord-xml";
constexpr char kUsage[] =
    "usage: vekrecord-xml build IN.xml OUT.rec   compile a text form into a "
    "record (IN - reads standard input; OUT must not exist)\n"
    "       vekrecord-xml dump IN.rec            print the exact text form of "
    "a record (IN - reads standard input)\n"
    "       vekrecord-xml --help | --version\n";

int Fail(int status, const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", kProgram, message.c_str());
  return status;
}

int Finish(const vek::textform::CompileResult& r) {
  if (r.status == vek::textform::CompileResult::kDone) return 0;
  return Fail(r.status, r.message);
}

int Build(const char* in_path, const char* out_path) {
  using vek::textform::CompileRecord;
  // Records are written to files only.
  if (std::strcmp(out_path, "-") == 0)
    return Fail(2, "-: the record cannot go to standard output: give the name of a new file");
  if (std::strcmp(in_path, "-") == 0)
    return Finish(CompileRecord(std::cin, "<stdin>", out_path));
  std::ifstream in(in_path, std::ios::binary);
  if (!in)
    return Fail(1, std::string(in_path) + ": cannot be read: " + std::strerror(errno));
  return Finish(CompileRecord(in, in_path, out_path));
}

int Dump(const char* path) {
  static char buffer[1 << 16];
  std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
  const char* source = std::strcmp(path, "-") == 0 ? "/dev/stdin" : path;
  const vek::textform::DumpResult r = vek::textform::DumpRecord(source, stdout);
  if (std::fflush(stdout) != 0 || std::ferror(stdout))
    return Fail(1, "standard output could not be written");
  if (r.status != vek::textform::DumpResult::kDone)
    return Fail(r.status, std::string(path) + ": " + r.message);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  RemoveTemporaryFilesOnSignals();
  if (argc == 2 && (std::strcmp(argv[1], "-h") == 0 ||
                    std::strcmp(argv[1], "--help") == 0 ||
                    std::strcmp(argv[1], "help") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("vekrecord-xml %s\n", VEK_VERSION);
    return 0;
  }
  if (argc == 4 && std::strcmp(argv[1], "build") == 0)
    return Build(argv[2], argv[3]);
  if (argc == 3 && std::strcmp(argv[1], "dump") == 0) return Dump(argv[2]);
  std::fputs(kUsage, stderr);
  return 2;
}
