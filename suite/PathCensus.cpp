/*
 * Counts the records on a pool of threads and adds the counts to one tally in the order of the
 * inputs, whichever thread finishes first. Both public functions go through Take and differ in the
 * tree and the by_event they hand it.
 */
#include "suite/PathCensus.h"

#include <string>

#include "suite/OrderedRunner.h"
#include "suite/SuiteOutput.h"

namespace vek::suite {
namespace {

Census Take(const Inputs& inputs, bool by_event, const PathTree* known, std::string_view command) {
  SuiteOutput output(command, inputs.paths.size());
  const bool err_terminal = output.ErrTerminal();
  CensusTally tally(known);
  std::size_t done = 0;
  RunInOrder<RecordCount>(
      inputs.paths.size(), inputs.jobs,
      [&](std::size_t i) { return CountRecord(inputs.paths[i], by_event, known); },
      [&](std::size_t i, RecordCount& c) {
        // done, tally and output need no lock, since emit and tick run one call at a time; what
        // runs in parallel is CountRecord alone.
        ++done;
        tally.Add(c);
        std::string err;
        for (const std::string& m : c.messages)
          AppendMessage(&err, inputs.paths[i].path, m, err_terminal);
        output.Emit({}, err);
      },
      [&] { output.Tick(done); });
  output.Finish();
  return tally.Finish();
}

}  // namespace

Census TakeCensus(const Inputs& inputs, bool by_event, std::string_view command) {
  return Take(inputs, by_event, nullptr, command);
}

Census TakeStaleCensus(const Inputs& inputs, const PathTree& known, std::string_view command) {
  return Take(inputs, /*by_event=*/false, &known, command);
}

}  // namespace vek::suite
