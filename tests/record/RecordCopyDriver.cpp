// A small program over the record stream alone, for tests that need a real
// process (exit status, standard error, a run killed half way):
//
//   record_copy_driver [options] SOURCE [TARGET]
//
// Opens SOURCE for replay and, with TARGET, TARGET for capture; copies every
// block; closes both; exits with the run's outcome (0 ok, 1 failed,
// 3 defects of the source).
//
//   --check             the replay open prints the -Check opening
//   --kill-after N      after N blocks written to the target, flushes them to
//                       its file and kills the process (SIGKILL)
//   --fsize-limit N     limits the size of files the process may write to
//                       N bytes (writes past it fail with EFBIG)
#include <signal.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/VEKOutput.h"
#include "engine/SourcePrologue.h"
#include "record/VEKRecordStream.h"
#include "run/Run.h"

int main(int argc, char** argv) {
  int tool_mode = 3;
  long kill_after = -1;
  const char* source = nullptr;
  const char* target = nullptr;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--check") {
      tool_mode = 5;
    } else if (a == "--kill-after" && i + 1 < argc) {
      kill_after = std::atol(argv[++i]);
    } else if (a == "--fsize-limit" && i + 1 < argc) {
      rlimit limit{};
      limit.rlim_cur = limit.rlim_max = std::strtoull(argv[++i], nullptr, 10);
      signal(SIGXFSZ, SIG_IGN);
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 99;
    } else if (source == nullptr) {
      source = argv[i];
    } else if (target == nullptr) {
      target = argv[i];
    } else {
      std::fprintf(stderr, "usage: %s [options] SOURCE [TARGET]\n", argv[0]);
      return 98;
    }
  }
  if (source == nullptr) return 98;
  if (target != nullptr) tool_mode = 2;

  vek::Run run;
  run.tool_mode = tool_mode;
  run.source_name = source;
  if (target != nullptr) run.target_name = target;
  run.out = &vek::StandardOutput();
  run.err = &vek::StandardError();
  run.test_input = std::getenv("WKZ_RPV_IN") != nullptr;

  auto* replay = new VEKRecordStream(2, run);
  VEKRecordStream* capture = nullptr;
  try {
    replay->Open(2);
    vek::PrintSourcePrologue(run, *replay);
    if (target != nullptr) {
      capture = new VEKRecordStream(1, run);
      capture->Open(1);
    }
  } catch (const vek::RunAborted&) {
    // The frame is printed; the streams release what they hold.
    delete capture;
    delete replay;
    run.out->Flush();
    return static_cast<int>(run.outcome.Get());
  }

  char* data = nullptr;
  int length = 0;
  long written = 0;
  while (replay->ReadBlock(&data, &length) == 0) {
    if (capture == nullptr) continue;
    capture->WriteBlock(data, length);
    if (++written == kill_after) {
      capture->CaptureArchive->FlushArchiving();
      raise(SIGKILL);
    }
  }

  replay->Close();
  delete replay;
  if (capture != nullptr) {
    capture->Close();
    delete capture;
  }
  run.out->Flush();
  return static_cast<int>(run.outcome.Get());
}
