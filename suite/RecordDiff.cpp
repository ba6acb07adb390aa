/*
 * Runs one comparison and turns its outcome into output, messages and an exit status. Unreadable
 * inputs end it before a writer is made; damage is reported and the comparison goes on.
 */
#include "suite/RecordDiff.h"

#include <memory>

#include "api/RecordCompare.h"
#include "suite/SuiteOutput.h"

namespace vek::suite {

int DiffRecords(const std::string& a, const std::string& b, const DiffOptions& options,
                OutputBuffer& out, OutputBuffer& err, DiffCounts* counts) {
  const bool err_terminal = err.IsTerminal();
  RecordComparison comparison(a, b, {options.by_path, options.compare_date});
  std::string messages;
  const auto unreadable = comparison.Unreadable();
  if (!unreadable.empty()) {
    for (const auto& [path, message] : unreadable)
      AppendMessage(&messages, path, message, err_terminal);
    err.text().append(messages);
    err.Flush();
    return 1;
  }
  for (const auto& [side, message] : comparison.Damage())
    AppendMessage(&messages, side == 'a' ? a : b, message, err_terminal);
  if (!messages.empty()) {
    // Flushed now, so that the damage is said before any of the difference is written.
    err.text().append(messages);
    err.Flush();
  }

  // The first option set wins: counts_only before json, json before html.
  std::unique_ptr<DiffWriter> writer =
      options.counts_only ? MakeSilentDiffWriter()
      : options.json      ? MakeJsonDiffWriter(out, a, b, options.by_path ? "path" : "ident")
      : options.html      ? MakeHtmlDiffWriter(out, a, b, options.by_path ? "path" : "ident")
                          : MakeTextDiffWriter(out);
  int status = 0;
  // On failure the writer's Finish is not called and *counts stays as it was, so a caller must
  // look at the status first.
  if (!comparison.Run(*writer)) {
    status = 1;
    std::string line;
    AppendMessage(&line, comparison.FailedPath(), comparison.Failure(), err_terminal);
    err.text().append(line);
  } else {
    if (counts != nullptr) *counts = comparison.Counts();
    status = comparison.Status();
    writer->Finish(comparison.Counts(), comparison.Damage(), status);
  }
  // A failed write overrides the status, so even a 0 or a 4 becomes 1; *counts may be filled in by
  // then.
  if (!out.Flush()) {
    err.text().append(MessageHead() + ": standard output could not be written\n");
    status = 1;
  }
  err.Flush();
  return status;
}

}  // namespace vek::suite
