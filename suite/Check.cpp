#include "suite/Check.h"

#include <new>

#include "engine/TransactionEditor.h"
#include "run/RunOutcome.h"
#include "suite/ErrorDigest.h"
#include "suite/FieldText.h"
#include "suite/InteractionCursor.h"
#include "suite/OrderedRunner.h"
#include "suite/Salvage.h"
#include "suite/SourceRecord.h"
#include "suite/SuiteOutput.h"
#include "suite/TerminalChoices.h"
#include "textform/JsonText.h"

namespace vek::suite {
namespace {

struct Checked {
  enum Kind { kOk, kDamaged, kDefects, kNotRecord, kFailed };
  Kind kind = kOk;
  std::string out;  // the record's line
  std::string err;  // its messages
};

const char* KindWord(Checked::Kind kind) {
  switch (kind) {
    case Checked::kOk: return "ok";
    case Checked::kDamaged: return "damaged";
    case Checked::kDefects: return "defects";
    default: return "not-a-record";
  }
}

// The record's line as JSON: the fields of the tab-separated line as keys.
void AppendJsonLine(std::string* out, std::string_view path, Checked::Kind kind,
                    const SourceRecord& source, std::int64_t interactions,
                    const VEKArchiveDamage* damage, std::string_view defect,
                    const SalvageResult* salvage) {
  using textform::AppendJsonText;
  out->append("{\"kind\":\"record\",");
  AppendJsonText(out, "record", path);
  out->append(",\"status\":\"");
  out->append(KindWord(kind));
  out->push_back('"');
  if (kind != Checked::kNotRecord) {
    out->append(",\"transactions\":");
    AppendNumber(out, source.Transactions());
    out->append(",\"interactions\":");
    AppendNumber(out, interactions);
  }
  if (kind == Checked::kDamaged) {
    out->append(",\"block\":");
    AppendNumber(out, damage->block);
    out->append(",\"offset\":");
    AppendNumber(out, damage->offset);
    out->push_back(',');
    AppendJsonText(out, "damage", damage->what);
    out->append(",\"salvage\":{\"transactions\":");
    AppendNumber(out, salvage->transactions);
    out->append(",\"interactions\":");
    AppendNumber(out, salvage->interactions);
    out->push_back('}');
  } else if (kind == Checked::kDefects) {
    out->push_back(',');
    AppendJsonText(out, "defect", defect);
  }
  out->append("}\n");
}

// The last field of a damaged record's line.
void AppendSalvageHint(std::string* out, const SalvageResult& salvage) {
  if (salvage.status == SalvageResult::kFailed) {
    out->append("salvage would keep nothing");
    return;
  }
  out->append("salvage would keep ");
  AppendNumber(out, salvage.transactions);
  out->append(salvage.transactions == 1 ? " transaction, " : " transactions, ");
  AppendNumber(out, salvage.interactions);
  out->append(salvage.interactions == 1 ? " interaction" : " interactions");
}

Checked CheckRecord(const FoundPath& found, bool out_terminal, bool err_terminal, bool json,
                    bool color) {
  Checked c;
  if (found.kind == FoundPath::kError) {
    c.kind = Checked::kFailed;
    AppendMessage(&c.err, found.path, found.error, err_terminal);
    return c;
  }
  SourceRecord source(found.path);
  const SourceRecord::Opened opened =
      found.kind == FoundPath::kNotRecord ? SourceRecord::Opened::kNotRecord : source.Open();
  std::int64_t interactions = 0;
  bool aborted = false;
  if (opened == SourceRecord::Opened::kYes) {
    try {
      source.ForEachInteraction([&](const InteractionFields&) { ++interactions; });
    } catch (const RunAborted&) {
      aborted = true;  // malformed beyond repair: said on the error output
    } catch (const std::bad_alloc&) {
      c.kind = Checked::kFailed;
      AppendMessage(&c.err, found.path, "memory ran out", err_terminal);
      return c;
    }
  }
  const std::vector<ErrorMessage> messages = DigestErrors(source.ErrorText());
  if (opened == SourceRecord::Opened::kNo) {
    c.kind = Checked::kFailed;
    for (const ErrorMessage& m : messages) AppendMessage(&c.err, found.path, m.Text(), err_terminal);
    return c;
  }
  const VEKArchiveDamage* damage = source.Damage();
  // A file header destroyed, blocks that hold behind it: damage at the
  // start of the file, nothing read.
  VEKArchiveDamage destroyed;
  if (found.kind == FoundPath::kNotRecord && found.blocks_follow) {
    destroyed.kind = VEKArchiveDamage::kCorrupt;
    destroyed.block = 1;
    destroyed.offset = 0;
    destroyed.what = kDestroyedStart;
    damage = &destroyed;
  }
  if (damage == &destroyed)
    c.kind = Checked::kDamaged;
  else if (opened == SourceRecord::Opened::kNotRecord)
    c.kind = Checked::kNotRecord;
  else if (damage != nullptr)
    c.kind = Checked::kDamaged;
  else if (aborted || source.run().outcome.Get() != Outcome::kOk)
    c.kind = Checked::kDefects;
  // What salvage would keep of a damaged record: read on past the damage.
  SalvageResult salvage;
  if (c.kind == Checked::kDamaged) salvage = SalvageRecord(found.path, nullptr);

  if (json) {
    AppendJsonLine(&c.out, found.path, c.kind, source, interactions, damage,
                   messages.empty() ? "defect" : messages.front().explanation, &salvage);
    for (const ErrorMessage& m : messages)
      AppendMessage(&c.err, found.path, m.Text(), err_terminal);
    if (damage == &destroyed)
      AppendMessage(&c.err, found.path, NotRecordMessage(found), err_terminal);
    return c;
  }
  AppendField(&c.out, found.path, out_terminal);
  c.out += '\t';
  AppendColored(&c.out, c.kind == Checked::kDamaged ? kColorRemoved : kColorChanged,
                KindWord(c.kind), color && c.kind != Checked::kOk);
  if (c.kind != Checked::kNotRecord) {
    c.out += '\t';
    AppendNumber(&c.out, source.Transactions());
    c.out += '\t';
    AppendNumber(&c.out, interactions);
  }
  if (c.kind == Checked::kDamaged) {
    c.out += '\t';
    AppendNumber(&c.out, damage->block);
    c.out += '\t';
    AppendNumber(&c.out, damage->offset);
    c.out += '\t';
    AppendField(&c.out, damage->what, out_terminal);
    c.out += '\t';
    AppendSalvageHint(&c.out, salvage);
  } else if (c.kind == Checked::kDefects) {
    c.out += '\t';
    AppendField(&c.out, messages.empty() ? "defect" : messages.front().explanation,
                out_terminal);
  }
  c.out += '\n';
  for (const ErrorMessage& m : messages) AppendMessage(&c.err, found.path, m.Text(), err_terminal);
  if (damage == &destroyed) AppendMessage(&c.err, found.path, NotRecordMessage(found), err_terminal);
  return c;
}

// The summary as JSON: the counts of the summary line as keys.
std::string JsonSummary(std::size_t records, const std::size_t* counts) {
  std::string summary = "{\"kind\":\"summary\",\"records\":" + std::to_string(records);
  summary += ",\"ok\":" + std::to_string(counts[Checked::kOk]);
  summary += ",\"damaged\":" + std::to_string(counts[Checked::kDamaged]);
  summary += ",\"defects\":" + std::to_string(counts[Checked::kDefects]);
  summary += ",\"not_a_record\":" + std::to_string(counts[Checked::kNotRecord]);
  summary += "}\n";
  return summary;
}

}  // namespace

int RunCheck(const Inputs& inputs, bool json) {
  SuiteOutput output("check", inputs.paths.size());
  const bool out_terminal = output.OutTerminal();
  const bool err_terminal = output.ErrTerminal();
  const bool color = ColorOut();
  std::size_t counts[5] = {0, 0, 0, 0, 0};
  std::size_t done = 0;
  RunInOrder<Checked>(
      inputs.paths.size(), inputs.jobs,
      [&](std::size_t i) {
        return CheckRecord(inputs.paths[i], out_terminal, err_terminal, json, color);
      },
      [&](std::size_t, Checked& c) {
        ++counts[c.kind];
        ++done;
        output.Emit(c.out, c.err);
      },
      [&] { output.Tick(done); });

  const std::size_t records = counts[Checked::kOk] + counts[Checked::kDamaged] +
                              counts[Checked::kDefects];
  std::string summary = "# records " + std::to_string(records);
  summary += "\tok " + std::to_string(counts[Checked::kOk]);
  summary += "\tdamaged " + std::to_string(counts[Checked::kDamaged]);
  summary += "\tdefects " + std::to_string(counts[Checked::kDefects]);
  summary += "\tnot-a-record " + std::to_string(counts[Checked::kNotRecord]);
  summary += '\n';
  if (json)
    summary = JsonSummary(records, counts);
  else if (Choices().quiet)
    summary.clear();
  output.Emit(summary, {});
  if (!output.Finish()) return 1;
  if (counts[Checked::kFailed] != 0 || counts[Checked::kNotRecord] != 0) return 1;
  if (counts[Checked::kDamaged] != 0 || counts[Checked::kDefects] != 0) return 3;
  if (records == 0) return 4;
  return 0;
}

}  // namespace vek::suite
