#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "adapter/RunOutcome.h"
#include "adapter/RunParameters.h"
#include "fuzz/FuzzTargets.h"
#include "platform/VEKFatal.h"
#include "record/VEKRecordStream.h"

namespace vekfuzz {
namespace {

std::string g_folder;

// A file that is not a record ends the process in Open; here it ends the
// one input instead.
struct FatalExit {
  int status;
};
[[noreturn]] void ThrowOnFatal(int status) { throw FatalExit{status}; }

const std::string& Folder() {
  if (g_folder.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/vekfuzz.XXXXXX";
    if (mkdtemp(templ.data()) == nullptr) std::abort();
    g_folder = templ;
    std::atexit([] {
      ::unlink((g_folder + "/source.rec").c_str());
      ::unlink((g_folder + "/target.rec").c_str());
      ::rmdir(g_folder.c_str());
    });
  }
  return g_folder;
}

}  // namespace

void SetScratchFolder(const char* folder) { g_folder = folder; }

int RecordFile(const std::uint8_t* data, std::size_t size) {
  const std::string source = Folder() + "/source.rec";
  const std::string target = Folder() + "/target.rec";
  std::FILE* f = std::fopen(source.c_str(), "wb");
  if (f == nullptr) std::abort();
  if (size > 0) std::fwrite(data, 1, size, f);
  std::fclose(f);
  ::unlink(target.c_str());

  VEKSetFatalHandler(ThrowOnFatal);
  vek::ResetOutcome();
  RunParameters::SetToolMode(size > 0 && (data[0] & 1) ? 5 : 2);
  RunParameters::SourceFileName() = source.c_str();
  RunParameters::TargetFileName() = target.c_str();
  try {
    VEKRecordStream replay(2);
    replay.Open(2);
    VEKRecordStream capture(1);
    capture.Open(1);
    char* block = nullptr;
    int length = 0;
    while (replay.ReadBlock(&block, &length) == 0) {
      if (block[length] != '\0') std::abort();
      capture.WriteBlock(block, length);
    }
    replay.Close();
    capture.Close();
  } catch (const FatalExit&) {
  }
  VEKSetFatalHandler(nullptr);
  ::unlink(target.c_str());
  return 0;
}

}  // namespace vekfuzz

#ifndef VEK_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The header's console and XML lines are of no interest here.
  if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
  setenv("WKZ_RPV_IN", "1", 1);
  return 0;
}
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return vekfuzz::RecordFile(data, size);
}
#endif
