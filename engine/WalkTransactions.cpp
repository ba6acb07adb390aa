// The walk over a source record: its transaction blocks one by one, each
// through the tool's editor (engine/TransactionEditor), and into the target
// the block each becomes. What no tool changed goes on as it was read: a
// transaction whose blocs all kept their bytes is copied with the CRC it
// came with. A tool without a target builds no block at all.
#include "engine/TransactionEditor.h"
#include "engine/VEKRecordEngine.h"
#include "platform/VEKTrace.h"
#include "record/ErrorFrame.h"
#include "run/RunParameters.h"

int VEKRecordEngine::WalkTransactions() {
  if (!SourceStream) {
    vek::PrintStructFrame(*run.err, " Invalid source record file ",
                          " Do you have open the source file ? ");
    vek::AbortRun(run.outcome);
  }
  // The block of every transaction is built for a target; with tracing on
  // also without one, since the traces give its sizes.
  vek::TransactionEditor editor(run, Tool, TargetStream != nullptr || run.trace);
  const bool dump = run.tool_mode == vek::kToolCheck;
  if (dump) editor.StartDump();

  // With its traces off, a tool may walk in several threads; not onto a
  // terminal, which shows each line as it is made (and in its own form).
  if (!run.trace && run.read_threads > 0 && !run.out->IsTerminal()) {
    bool refused = false;
    const bool matched = WalkInThreads(&refused);
    if (refused) return 0;
    if (dump) editor.EndDump();
    if (!matched && !dump) run.outcome.ReportNoMatch();
    return 0;
  }

  int block_length = 0;
  for (;;) {
    char* block = nullptr;
    int length = 0;
    const int read = SourceStream->ReadBlock(&block, &length);
    if (read == 0) block_length = length;
    if (run.trace) traprint(run.trace_handle, vek::kTraceLevel, "Read LgBuffer memoire =%d\n",
                            block_length);
    if (read != 0) break;

    if (editor.Process(std::string_view(block, static_cast<std::size_t>(length))) ==
        vek::TransactionEditor::Result::kRefused) {
      // Nothing of a run that refused a change is published.
      run.outcome.ReportFailure();
      if (TargetStream) TargetStream->Abandon();
      return 0;
    }
    if (!TargetStream) continue;
    if (editor.Unchanged()) {
      TargetStream->CopyBlock(*SourceStream);
    } else if (const std::string& out = editor.Block(); !out.empty()) {
      TargetStream->WriteBlock(out.data(), static_cast<int>(out.size()));
    }
  }
  if (dump) editor.EndDump();
  // A find that listed nothing, an edit whose condition nothing met: the
  // answer is no. -Check lists every interaction, even of an empty record.
  if (!editor.Matched() && !dump) run.outcome.ReportNoMatch();
  return 0;
}
