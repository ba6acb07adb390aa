#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/VEKOutput.h"
#include "run/Run.h"
#include "fuzz/FuzzScratch.h"
#include "fuzz/FuzzTargets.h"
#include "record/VEKRecordStream.h"

namespace vekfuzz {

int RecordFile(const std::uint8_t* data, std::size_t size) {
  const std::string source = ScratchFolder() + "/source.rec";
  const std::string target = ScratchFolder() + "/target.rec";
  std::FILE* f = std::fopen(source.c_str(), "wb");
  if (f == nullptr) std::abort();
  if (size > 0) std::fwrite(data, 1, size, f);
  std::fclose(f);
  ::unlink(target.c_str());

  vek::OutputBuffer out, err;  // in memory: nothing of interest is printed
  vek::Run run;
  run.tool_mode = size > 0 && (data[0] & 1) ? 5 : 2;
  run.source_name = source;
  run.target_name = target;
  run.out = &out;
  run.err = &err;
  run.test_input = true;
  try {
    VEKRecordStream replay(2, run);
    replay.Open(2);
    VEKRecordStream capture(1, run);
    capture.Open(1);
    char* block = nullptr;
    int length = 0;
    while (replay.ReadBlock(&block, &length) == 0) {
      if (block[length] != '\0') std::abort();
      capture.WriteBlock(block, length);
    }
    replay.Close();
    capture.Close();
  } catch (const vek::RunAborted&) {
    // A file that cannot be opened ends the run, not the process.
  }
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
