/*
 * Checks a list of found paths and reports on them as lines of text or JSON objects, then totals
 * them. RunCheck hands the paths to RunInOrder: CheckRecord turns one path into a Checked, which
 * holds finished output, messages, a kind and a stale count, and a second callback adds that to
 * the totals and emits it. The exit status is worked out from those totals at the end, so it does
 * not depend on the output format.
 */
#include "suite/Check.h"

#include "api/Check.h"
#include "suite/ByteProgress.h"
#include "suite/FieldText.h"
#include "suite/OrderedRunner.h"
#include "suite/SuiteOutput.h"
#include "suite/TerminalChoices.h"
#include "textform/JsonText.h"

namespace vek::suite {
namespace {

struct Checked {
  // The values index counts in RunCheck, whose size of 5 must grow with a new kind.
  enum Kind { kOk, kDamaged, kDefects, kNotRecord, kFailed };
  Kind kind = kOk;
  std::string out;  // the record's line
  std::string err;  // its messages
  std::int64_t stale = 0;
};

// A status not listed here becomes kFailed, so it makes the run end with 1 rather than pass as ok.
Checked::Kind KindOf(CheckedRecord::Status status) {
  switch (status) {
    case CheckedRecord::Status::kOk: return Checked::kOk;
    case CheckedRecord::Status::kDamaged: return Checked::kDamaged;
    case CheckedRecord::Status::kDefects: return Checked::kDefects;
    case CheckedRecord::Status::kNotRecord: return Checked::kNotRecord;
    case CheckedRecord::Status::kFailed: break;
  }
  return Checked::kFailed;
}

// The record's line as JSON: the fields of the tab-separated line as keys.
void AppendJsonLine(std::string* out, const CheckedRecord& r) {
  using textform::AppendJsonText;
  out->append("{\"kind\":\"record\",");
  AppendJsonText(out, "record", r.record);
  out->append(",\"status\":\"");
  out->append(StatusName(r.status));
  out->push_back('"');
  // A file that is not a record has no counts to give, so its object ends after the status.
  if (r.status != CheckedRecord::Status::kNotRecord) {
    out->append(",\"transactions\":");
    AppendInteger(out, r.transactions);
    out->append(",\"interactions\":");
    AppendInteger(out, r.interactions);
  }
  if (r.status == CheckedRecord::Status::kDamaged) {
    out->append(",\"block\":");
    AppendInteger(out, r.block);
    out->append(",\"offset\":");
    AppendInteger(out, r.offset);
    out->push_back(',');
    AppendJsonText(out, "damage", r.damage);
    out->append(",\"salvage\":{\"transactions\":");
    // Both numbers are written even when salvage_nothing is set; only the text form puts that case
    // in words.
    AppendInteger(out, r.salvage_transactions);
    out->append(",\"interactions\":");
    AppendInteger(out, r.salvage_interactions);
    out->push_back('}');
  } else if (r.status == CheckedRecord::Status::kDefects) {
    out->push_back(',');
    AppendJsonText(out, "defect", r.defect);
  }
  out->append("}\n");
}

// The last field of a damaged record's line.
void AppendSalvageHint(std::string* out, const CheckedRecord& r) {
  if (r.salvage_nothing) {
    out->append("salvage would keep nothing");
    return;
  }
  out->append("salvage would keep ");
  AppendInteger(out, r.salvage_transactions);
  out->append(r.salvage_transactions == 1 ? " transaction, " : " transactions, ");
  AppendInteger(out, r.salvage_interactions);
  out->append(r.salvage_interactions == 1 ? " interaction" : " interactions");
}

// The line of an interaction whose path is not known:
//   RECORD  stale  TRANSACTION  IDENT  PATH  [NEAREST]
void AppendStaleLine(std::string* out, std::string_view record, const StaleInteraction& s,
                     bool json, bool terminal) {
  using textform::AppendJsonText;
  if (json) {
    out->append("{\"kind\":\"stale\",");
    AppendJsonText(out, "record", record);
    out->append(",\"transaction\":");
    AppendInteger(out, s.transaction);
    out->push_back(',');
    AppendJsonText(out, "ident", s.ident);
    out->push_back(',');
    AppendJsonText(out, "path", s.path);
    if (!s.nearest.empty()) {
      out->push_back(',');
      AppendJsonText(out, "nearest", s.nearest);
    }
    out->append("}\n");
    return;
  }
  AppendField(out, record, terminal);
  out->push_back('\t');
  AppendColored(out, kColorChanged, "stale", ColorOut());
  out->push_back('\t');
  AppendInteger(out, s.transaction);
  out->push_back('\t');
  AppendField(out, s.ident, terminal);
  out->push_back('\t');
  AppendField(out, s.path, terminal);
  if (!s.nearest.empty()) {
    out->push_back('\t');
    AppendField(out, s.nearest, terminal);
  }
  out->push_back('\n');
}

// The record's lines and messages, as check prints them.
Checked CheckRecord(const FoundPath& found, const PathTree* known, bool out_terminal,
                    bool err_terminal, bool json, bool color) {
  const CheckedRecord r = CheckFound(found, known);
  Checked c;
  c.kind = KindOf(r.status);
  c.stale = static_cast<std::int64_t>(r.stale.size());
  for (const std::string& m : r.messages) AppendMessage(&c.err, r.record, m, err_terminal);
  // A failed path gets no line on standard output, only its messages; its kind still reaches
  // counts and makes the status 1.
  if (c.kind == Checked::kFailed) return c;
  if (json) {
    AppendJsonLine(&c.out, r);
  } else {
    AppendField(&c.out, r.record, out_terminal);
    c.out += '\t';
    // Damage gets kColorRemoved and the other kinds that are not ok get kColorChanged; an ok
    // status stays plain whatever color says.
    AppendColored(&c.out, c.kind == Checked::kDamaged ? kColorRemoved : kColorChanged,
                  StatusName(r.status), color && c.kind != Checked::kOk);
    if (c.kind != Checked::kNotRecord) {
      c.out += '\t';
      AppendInteger(&c.out, r.transactions);
      c.out += '\t';
      AppendInteger(&c.out, r.interactions);
    }
    if (c.kind == Checked::kDamaged) {
      c.out += '\t';
      AppendInteger(&c.out, r.block);
      c.out += '\t';
      AppendInteger(&c.out, r.offset);
      c.out += '\t';
      AppendField(&c.out, r.damage, out_terminal);
      c.out += '\t';
      AppendSalvageHint(&c.out, r);
    } else if (c.kind == Checked::kDefects) {
      c.out += '\t';
      AppendField(&c.out, r.defect, out_terminal);
    }
    c.out += '\n';
  }
  for (const StaleInteraction& s : r.stale)
    AppendStaleLine(&c.out, r.record, s, json, out_terminal);
  return c;
}

// The summary as JSON: the counts of the summary line as keys.
std::string JsonSummary(std::size_t records, const std::size_t* counts, const PathTree* known,
                        std::int64_t stale) {
  std::string summary = "{\"kind\":\"summary\",\"records\":" + std::to_string(records);
  summary += ",\"ok\":" + std::to_string(counts[Checked::kOk]);
  summary += ",\"damaged\":" + std::to_string(counts[Checked::kDamaged]);
  summary += ",\"defects\":" + std::to_string(counts[Checked::kDefects]);
  summary += ",\"not_a_record\":" + std::to_string(counts[Checked::kNotRecord]);
  // The key is present whenever known paths were given, even at 0, so a reader can tell a run that
  // found no stale interactions from one that did not look for them.
  if (known != nullptr) summary += ",\"stale\":" + std::to_string(stale);
  summary += "}\n";
  return summary;
}

}  // namespace

int RunCheck(const Inputs& inputs, bool json, const PathTree* known) {
  SuiteOutput output("check", inputs.paths.size());
  const bool out_terminal = output.OutTerminal();
  const bool err_terminal = output.ErrTerminal();
  const bool color = ColorOut();
  std::size_t counts[5] = {0, 0, 0, 0, 0};
  std::size_t done = 0;
  std::int64_t stale = 0;
  // With several paths, or with standard input, LoneRecord gives an empty list, the total stays 0
  // and this line is not shown.
  ByteProgress bytes("vekrec check", LoneRecord(inputs.paths));
  RunInOrder<Checked>(
      inputs.paths.size(), inputs.jobs,
      [&](std::size_t i) {
        return CheckRecord(inputs.paths[i], known, out_terminal, err_terminal, json, color);
      },
      [&](std::size_t, Checked& c) {
        // The totals change only in this callback, with no lock; CheckRecord returns its results
        // instead of touching them.
        ++counts[c.kind];
        stale += c.stale;
        ++done;
        output.Emit(c.out, c.err);
      },
      [&] { output.Tick(done); });
  // Ends the drawing thread and wipes its line before the summary is emitted.
  bytes.Stop();

  // Paths that failed or are not records are left out: 2 ok, 1 damaged and 1 not-a-record give
  // records 3.
  const std::size_t records = counts[Checked::kOk] + counts[Checked::kDamaged] +
                              counts[Checked::kDefects];
  std::string summary = "# records " + std::to_string(records);
  summary += "\tok " + std::to_string(counts[Checked::kOk]);
  summary += "\tdamaged " + std::to_string(counts[Checked::kDamaged]);
  summary += "\tdefects " + std::to_string(counts[Checked::kDefects]);
  summary += "\tnot-a-record " + std::to_string(counts[Checked::kNotRecord]);
  if (known != nullptr) summary += "\tstale " + std::to_string(stale);
  summary += '\n';
  // With json the summary object is written even under quiet; only the text line is dropped.
  if (json)
    summary = JsonSummary(records, counts, known, stale);
  else if (Choices().quiet)
    summary.clear();
  output.Emit(summary, {});
  if (!output.Finish()) return 1;
  // The order of these tests sets the precedence: one damaged record and one failed path give 1,
  // not 3. The 4 is reached only when no path failed and none was read as a record, as with an
  // empty list of paths.
  if (counts[Checked::kFailed] != 0 || counts[Checked::kNotRecord] != 0) return 1;
  if (counts[Checked::kDamaged] != 0 || counts[Checked::kDefects] != 0 || stale != 0) return 3;
  if (records == 0) return 4;
  return 0;
}

}  // namespace vek::suite
