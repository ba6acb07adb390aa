/*
 * Searches records for the interactions a selector picks. Grep() turns the words and options into
 * one query, refusing a bad one before any record is opened, and runs GrepFound on what
 * FindRecords makes of the paths, in that order. GrepFound tests the interactions during the walk
 * over the record, and the run's outcome becomes the status at the end. A record that cannot be
 * searched is therefore a result with its own status and messages, not an error of the whole grep.
 */
#include "api/Grep.h"

#include <new>

#include "api/ErrorDigest.h"
#include "record/BlockInteractions.h"
#include "api/KnownPaths.h"
#include "api/SourceRecord.h"
#include "engine/TransactionEditor.h"
#include "platform/VEKString.h"
#include "run/RunOutcome.h"

namespace vek {
inline namespace v1 {

// *error is written only when the query is refused, so an empty result alone does not tell a
// refusal from paths that gave no record.
std::vector<GreppedRecord> Grep(const std::vector<std::string>& paths,
                                const std::vector<std::string>& selector,
                                const GrepOptions& options, std::string* error) {
  std::string why;
  suite::GrepQuery query;
  std::size_t at = 0;
  if (!query.selector.Take(selector, &at, &why) || !query.selector.Finish(&why)) {
    if (error != nullptr) *error = why;
    return {};
  }
  if (at != selector.size()) {
    if (error != nullptr) *error = selector[at] + ": not a selector word";
    return {};
  }
  // The query keeps a pointer to this tree, so the tree has to outlive the last GrepFound call.
  suite::PathTree known;
  if (!options.known_paths.empty()) {
    if (!suite::ReadKnownPaths(options.known_paths, &known, &why)) {
      if (error != nullptr) *error = "--stale " + why;
      return {};
    }
    query.stale = &known;
  }
  query.invert = options.invert;
  query.keep_matches = !options.count_only;
  std::vector<GreppedRecord> grepped;
  for (const suite::FoundPath& found : suite::FindRecords(paths))
    grepped.push_back(suite::GrepFound(query, found));
  return grepped;
}

}  // namespace v1
}  // namespace vek

namespace vek::suite {

GreppedRecord GrepFound(const GrepQuery& q, const FoundPath& found) {
  using Status = GreppedRecord::Status;
  GreppedRecord g;
  g.record = found.path;
  if (found.kind != FoundPath::kRecord) {
    g.status = found.blocks_follow ? Status::kDefects : Status::kFailed;
    g.messages.push_back(found.kind == FoundPath::kNotRecord ? NotRecordMessage(found)
                                                             : found.error);
    return g;
  }
  SourceRecord source(found.path);
  const SourceRecord::Opened opened = source.Open();
  if (opened == SourceRecord::Opened::kYes) {
    g.read = true;
    SelectorMatch match(q.selector);
    std::string gave_up;
    try {
      source.ForEachInteraction([&](const BlocInteraction& f) {
        // Returning ends this call, not the walk: after the selector gives up, the later
        // interactions are passed over here and the reason is reported once, after the walk.
        if (!gave_up.empty()) return;
        bool selected = false;
        if (!q.nothing) {
          // The fields the walk took, or the bloc read again for its data.
          SelectorFields fields;
          fields.ident = f.ident;
          fields.path = f.path;
          fields.event = f.event;
          const SelectorMatch::Result r = q.selector.NeedsData()
                                              ? match.SelectsBloc(f.bloc, &gave_up)
                                              : match.Selects(fields, &gave_up);
          if (r == SelectorMatch::Result::kGaveUp) {
            source.run().outcome.ReportFailure();
            return;
          }
          selected = r == SelectorMatch::Result::kYes;
        }
        // This comes before the inversion, so a known path counts as not selected. With invert, an
        // interaction that the selector picks but whose path is known has selected false against
        // invert true, and is kept.
        if (selected && q.stale != nullptr && q.stale->Has(UpToNul(f.path))) selected = false;
        if (selected == q.invert) return;
        ++g.count;
        // The count goes up either way; without keep_matches no strings are stored.
        if (q.keep_matches)
          g.matches.push_back({source.Transactions(), std::string(UpToNul(f.ident)),
                               std::string(UpToNul(f.path)), std::string(UpToNul(f.event))});
      });
    } catch (const RunAborted&) {
      // Malformed beyond repair: said in the messages; the outcome is
      // failed, as for vekrecord.
    } catch (const std::bad_alloc&) {
      // The search is incomplete, so the outcome is set to failed by hand; the count and matches
      // gathered so far stay in the result.
      source.run().outcome.ReportFailure();
      g.messages.push_back("memory ran out");
    }
    if (!gave_up.empty()) g.messages.push_back(gave_up);
  } else if (opened == SourceRecord::Opened::kNotRecord) {
    source.run().outcome.ReportFailure();
    g.messages.push_back(NotRecordText(found.path));
  }
  // The error output is read after the walk, so it holds what the walk reported; messages added
  // above come before it.
  for (const ErrorMessage& m : DigestErrors(source.ErrorText())) g.messages.push_back(m.Text());
  // Matches listed before a record turned out malformed stay listed, as
  // vekrecord -FindCmd lists them.
  switch (source.run().outcome.Get()) {
    case Outcome::kFailed: g.status = Status::kFailed; break;
    case Outcome::kDefects: g.status = Status::kDefects; break;
    default: g.status = Status::kOk; break;
  }
  return g;
}

}  // namespace vek::suite
