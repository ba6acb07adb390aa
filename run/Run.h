// One run of one tool over one record: what the streams, the header and the
// walk read of the accepted command line, where the run's output goes, and
// how it ends.
//
// A run holds no process-wide state. The vekrecord front end makes one for
// each ExecuteTools call, over standard output and standard error; the suite
// program makes one for each record, over buffers in memory, so that runs
// can go on in several threads at once.
#ifndef VEK_RUN_RUN_H_
#define VEK_RUN_RUN_H_

#include <string>

#include "platform/VEKOutput.h"
#include "run/RunOutcome.h"

namespace vek {

struct Run {
  int tool_mode = 0;        // the tool's code (RunParameters::ToolMode)
  std::string source_name;  // the resolved source record
  std::string target_name;  // the target record; empty for the reading tools

  OutputBuffer* out = nullptr;  // the XML dump, the console reports
  OutputBuffer* err = nullptr;  // framed errors, warnings
  RunOutcome outcome;

  // The environment, read once: WKZ_RPV_IN set (leave out what changes from
  // run to run), and the "RecordDebug" trace channel on.
  bool test_input = false;
  bool trace = false;
  int trace_handle = 0;

  // Threads beside the caller's that a tool may walk the record's
  // transactions in; 0 walks it in the caller's thread alone. The output
  // and the target are the same either way.
  unsigned read_threads = 0;
};

}  // namespace vek

#endif  // VEK_RUN_RUN_H_
