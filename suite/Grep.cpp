#include "suite/Grep.h"

#include <new>

#include "engine/InteractionRules.h"
#include "engine/TransactionEditor.h"
#include "platform/VEKString.h"
#include "run/RunOutcome.h"
#include "api/ErrorDigest.h"
#include "suite/FieldText.h"
#include "record/BlockInteractions.h"
#include "suite/OrderedRunner.h"
#include "api/RecordFinder.h"
#include "suite/SourceRecord.h"
#include "suite/SuiteOutput.h"
#include "textform/JsonText.h"

namespace vek::suite {
namespace {

struct Found {
  Outcome outcome = Outcome::kOk;
  bool record = false;   // read as a record
  bool matched = false;
  std::int64_t matches = 0;
  std::string out;
  std::string err;
};


// {"kind":"match","record":...,"transaction":N,"ident":...,"path":...,"event":...}
void AppendJsonMatch(std::string* out, std::string_view record, std::int64_t transaction,
                     const BlocInteraction& f) {
  using textform::AppendJsonText;
  out->append("{\"kind\":\"match\",");
  AppendJsonText(out, "record", record);
  out->append(",\"transaction\":");
  AppendNumber(out, transaction);
  out->push_back(',');
  AppendJsonText(out, "ident", UpToNul(f.ident));
  out->push_back(',');
  AppendJsonText(out, "path", UpToNul(f.path));
  out->push_back(',');
  AppendJsonText(out, "event", UpToNul(f.event));
  out->append("}\n");
}

Found GrepRecord(const GrepOptions& o, const FoundPath& found, bool out_terminal,
                 bool err_terminal) {
  Found g;
  if (found.kind != FoundPath::kRecord) {
    g.outcome = found.blocks_follow ? Outcome::kDefects : Outcome::kFailed;
    AppendMessage(&g.err, found.path,
                  found.kind == FoundPath::kNotRecord ? NotRecordMessage(found) : found.error,
                  err_terminal);
    return g;
  }
  SourceRecord source(found.path);
  const SourceRecord::Opened opened = source.Open();
  if (opened == SourceRecord::Opened::kYes) {
    g.record = true;
    SelectorMatch match(o.selector);
    std::string gave_up;
    try {
      source.ForEachInteraction([&](const BlocInteraction& f) {
        if (!gave_up.empty()) return;
        bool selected = false;
        if (!o.nothing) {
          // The fields the walk took, or the bloc read again for its data.
          SelectorFields fields;
          fields.ident = f.ident;
          fields.path = f.path;
          fields.event = f.event;
          const SelectorMatch::Result r = o.selector.NeedsData()
                                              ? match.SelectsBloc(f.bloc, &gave_up)
                                              : match.Selects(fields, &gave_up);
          if (r == SelectorMatch::Result::kGaveUp) {
            source.run().outcome.ReportFailure();
            return;
          }
          selected = r == SelectorMatch::Result::kYes;
        }
        if (selected && o.stale != nullptr && o.stale->Has(UpToNul(f.path))) selected = false;
        if (selected == o.invert) return;
        ++g.matches;
        if (o.count) {
          g.matched = true;
          return;
        }
        if (o.list_records) {
          if (!g.matched) {
            if (o.json) {
              g.out += "{\"kind\":\"record\",";
              textform::AppendJsonText(&g.out, "record", found.path);
              g.out += "}\n";
            } else {
              AppendField(&g.out, found.path, out_terminal);
              g.out += '\n';
            }
          }
          g.matched = true;
          return;
        }
        g.matched = true;
        if (o.json) {
          AppendJsonMatch(&g.out, found.path, source.Transactions(), f);
          return;
        }
        AppendField(&g.out, found.path, out_terminal);
        g.out += '\t';
        AppendNumber(&g.out, source.Transactions());
        for (const std::string_view field : {f.ident, f.path, f.event}) {
          g.out += '\t';
          AppendField(&g.out, UpToNul(field), out_terminal);
        }
        g.out += '\n';
      });
    } catch (const RunAborted&) {
      // Malformed beyond repair: said on the error output; the outcome is
      // failed, as for vekrecord.
    } catch (const std::bad_alloc&) {
      source.run().outcome.ReportFailure();
      AppendMessage(&g.err, found.path, "memory ran out", err_terminal);
    }
    if (!gave_up.empty()) AppendMessage(&g.err, found.path, gave_up, err_terminal);
    if (o.count) {
      if (o.json) {
        g.out += "{\"kind\":\"count\",";
        textform::AppendJsonText(&g.out, "record", found.path);
        g.out += ",\"matches\":";
        AppendNumber(&g.out, g.matches);
        g.out += "}\n";
      } else {
        AppendField(&g.out, found.path, out_terminal);
        g.out += '\t';
        AppendNumber(&g.out, g.matches);
        g.out += '\n';
      }
    }
  } else if (opened == SourceRecord::Opened::kNotRecord) {
    source.run().outcome.ReportFailure();
    AppendMessage(&g.err, found.path, NotRecordText(found.path), err_terminal);
  }
  for (const ErrorMessage& m : DigestErrors(source.ErrorText()))
    AppendMessage(&g.err, found.path, m.Text(), err_terminal);
  // Matches listed before a record turned out malformed stay listed, as
  // vekrecord -FindCmd lists them.
  g.outcome = source.run().outcome.Get();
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
  RunInOrder<Found>(
      inputs.paths.size(), inputs.jobs,
      [&](std::size_t i) { return GrepRecord(options, inputs.paths[i], out_terminal, err_terminal); },
      [&](std::size_t, Found& g) {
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
    AppendNumber(&summary, records);
    summary += ",\"with_matches\":";
    AppendNumber(&summary, with_matches);
    summary += ",\"matches\":";
    AppendNumber(&summary, matches);
    summary += "}\n";
    output.Emit(summary, {});
  }
  if (!output.Finish()) return 1;
  if (!matched) outcome.ReportNoMatch();
  return static_cast<int>(outcome.Get());
}

}  // namespace vek::suite
