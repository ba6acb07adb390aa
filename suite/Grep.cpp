/*
 * Searches records for a query and prints what matches as tab-separated fields or JSON Lines.
 * RunGrep builds one query and hands the inputs to RunInOrder; GrepRecord turns each record into a
 * Found holding its finished text and counts, and a second callback adds these to the totals and
 * emits the text. The exit status comes from the outcomes gathered there, unless output fails.
 */
#include "suite/Grep.h"

#include "api/Grep.h"
#include "run/RunOutcome.h"
#include "suite/FieldText.h"
#include "suite/OrderedRunner.h"
#include "suite/SuiteOutput.h"
#include "textform/JsonText.h"

namespace vek::suite {
namespace {

// The result of one record, complete in itself, so that making it touches no shared totals.
struct Found {
  Outcome outcome = Outcome::kOk;
  bool record = false;   // read as a record
  bool matched = false;
  std::int64_t matches = 0;
  std::string out;
  std::string err;
};

// {"kind":"match","record":...,"transaction":N,"ident":...,"path":...,"event":...}
void AppendJsonMatch(std::string* out, std::string_view record, const GrepMatch& m) {
  using textform::AppendJsonText;
  out->append("{\"kind\":\"match\",");
  AppendJsonText(out, "record", record);
  out->append(",\"transaction\":");
  AppendInteger(out, m.transaction);
  out->push_back(',');
  AppendJsonText(out, "ident", m.ident);
  out->push_back(',');
  AppendJsonText(out, "path", m.path);
  out->push_back(',');
  AppendJsonText(out, "event", m.event);
  out->append("}\n");
}

// The record's lines and messages, as grep prints them.
Found GrepRecord(const GrepOptions& o, const GrepQuery& query, const FoundPath& found,
                 bool out_terminal, bool err_terminal) {
  const GreppedRecord r = GrepFound(query, found);
  Found g;
  switch (r.status) {
    case GreppedRecord::Status::kOk: g.outcome = Outcome::kOk; break;
    case GreppedRecord::Status::kDefects: g.outcome = Outcome::kDefects; break;
    case GreppedRecord::Status::kFailed: g.outcome = Outcome::kFailed; break;
  }
  g.record = r.read;
  g.matches = r.count;
  g.matched = r.count != 0;
  // Messages are added before the test on r.read, so a record that could not be read still has its
  // reasons shown.
  for (const std::string& m : r.messages) AppendMessage(&g.err, r.record, m, err_terminal);
  if (!r.read) return g;
  // The count form comes first, so it wins over list_records when both are set, and it prints a
  // record with 0 matches too.
  if (o.count) {
    if (o.json) {
      g.out += "{\"kind\":\"count\",";
      textform::AppendJsonText(&g.out, "record", r.record);
      g.out += ",\"matches\":";
      AppendInteger(&g.out, r.count);
      g.out += "}\n";
    } else {
      AppendField(&g.out, r.record, out_terminal);
      g.out += '\t';
      AppendInteger(&g.out, r.count);
      g.out += '\n';
    }
    return g;
  }
  if (o.list_records) {
    if (!g.matched) return g;
    if (o.json) {
      g.out += "{\"kind\":\"record\",";
      textform::AppendJsonText(&g.out, "record", r.record);
      g.out += "}\n";
    } else {
      AppendField(&g.out, r.record, out_terminal);
      g.out += '\n';
    }
    return g;
  }
  for (const GrepMatch& m : r.matches) {
    if (o.json) {
      AppendJsonMatch(&g.out, r.record, m);
      continue;
    }
    AppendField(&g.out, r.record, out_terminal);
    g.out += '\t';
    AppendInteger(&g.out, m.transaction);
    // Each field brings its own leading tab, giving record, transaction, ident, path and event as
    // five columns.
    for (const std::string* field : {&m.ident, &m.path, &m.event}) {
      g.out += '\t';
      AppendField(&g.out, *field, out_terminal);
    }
    g.out += '\n';
  }
  return g;
}

}  // namespace

int RunGrep(const GrepOptions& options, const Inputs& inputs) {
  SuiteOutput output("grep", inputs.paths.size());
  const bool out_terminal = output.OutTerminal();
  const bool err_terminal = output.ErrTerminal();
  RunOutcome outcome;
  bool matched = false;
  std::size_t done = 0;
  std::int64_t records = 0, with_matches = 0, matches = 0;
  GrepQuery query;
  query.selector = options.selector;
  query.nothing = options.nothing;
  query.invert = options.invert;
  // The count and list forms need just r.count; GrepRecord walks r.matches only when neither is
  // set.
  query.keep_matches = !options.count && !options.list_records;
  query.stale = options.stale;
  RunInOrder<Found>(
      inputs.paths.size(), inputs.jobs,
      [&](std::size_t i) {
        return GrepRecord(options, query, inputs.paths[i], out_terminal, err_terminal);
      },
      [&](std::size_t, Found& g) {
        // The totals have no lock: they are changed only in this callback, and the next one reads
        // done, so both rely on being called one at a time.
        ++done;
        if (g.outcome == Outcome::kFailed) outcome.ReportFailure();
        if (g.outcome == Outcome::kDefects) outcome.ReportDefect();
        matched = matched || g.matched;
        records += g.record ? 1 : 0;
        with_matches += g.matched ? 1 : 0;
        matches += g.matches;
        output.Emit(g.out, g.err);
      },
      [&] { output.Tick(done); });
  if (options.json) {
    std::string summary = "{\"kind\":\"summary\",\"records\":";
    AppendInteger(&summary, records);
    summary += ",\"with_matches\":";
    AppendInteger(&summary, with_matches);
    summary += ",\"matches\":";
    AppendInteger(&summary, matches);
    summary += "}\n";
    output.Emit(summary, {});
  }
  // A failed output returns 1 whatever the records gave. No match is reported over the whole run,
  // not per record.
  if (!output.Finish()) return 1;
  if (!matched) outcome.ReportNoMatch();
  return static_cast<int>(outcome.Get());
}

}  // namespace vek::suite
