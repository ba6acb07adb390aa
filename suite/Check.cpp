#include "suite/Check.h"

#include <new>
#include <unordered_map>

#include "engine/TransactionEditor.h"
#include "platform/VEKString.h"
#include "run/RunOutcome.h"
#include "api/ErrorDigest.h"
#include "suite/ByteProgress.h"
#include "suite/FieldText.h"
#include "suite/InteractionCursor.h"
#include "api/KnownPaths.h"
#include "suite/OrderedRunner.h"
#include "api/Salvage.h"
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
  std::int64_t stale = 0;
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

// The line of an interaction whose path is not known:
//   RECORD  stale  TRANSACTION  IDENT  PATH  [NEAREST]
void AppendStaleLine(std::string* out, std::string_view record, int transaction,
                     const InteractionFields& f, const std::string& nearest, bool json,
                     bool terminal) {
  using textform::AppendJsonText;
  if (json) {
    out->append("{\"kind\":\"stale\",");
    AppendJsonText(out, "record", record);
    out->append(",\"transaction\":");
    AppendNumber(out, transaction);
    out->push_back(',');
    AppendJsonText(out, "ident", UpToNul(f.ident));
    out->push_back(',');
    AppendJsonText(out, "path", UpToNul(f.path));
    if (!nearest.empty()) {
      out->push_back(',');
      AppendJsonText(out, "nearest", nearest);
    }
    out->append("}\n");
    return;
  }
  AppendField(out, record, terminal);
  out->push_back('\t');
  AppendColored(out, kColorChanged, "stale", ColorOut());
  out->push_back('\t');
  AppendNumber(out, transaction);
  out->push_back('\t');
  AppendField(out, UpToNul(f.ident), terminal);
  out->push_back('\t');
  AppendField(out, UpToNul(f.path), terminal);
  if (!nearest.empty()) {
    out->push_back('\t');
    AppendField(out, nearest, terminal);
  }
  out->push_back('\n');
}

Checked CheckRecord(const FoundPath& found, const PathTree* known, bool out_terminal,
                    bool err_terminal, bool json, bool color) {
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
  std::string stale;  // the lines of its stale interactions
  std::unordered_map<std::string, std::string, TextHash, std::equal_to<>> nearest;
  if (opened == SourceRecord::Opened::kYes) {
    try {
      source.ForEachInteraction([&](const InteractionFields& f) {
        ++interactions;
        if (known == nullptr || known->Has(UpToNul(f.path))) return;
        ++c.stale;
        auto it = nearest.find(UpToNul(f.path));
        if (it == nearest.end())
          it = nearest.emplace(UpToNul(f.path), NearestKnown(*known, f.path)).first;
        AppendStaleLine(&stale, found.path, source.Transactions(), f, it->second, json,
                        out_terminal);
      });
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
    c.out += stale;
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
  c.out += stale;
  for (const ErrorMessage& m : messages) AppendMessage(&c.err, found.path, m.Text(), err_terminal);
  if (damage == &destroyed) AppendMessage(&c.err, found.path, NotRecordMessage(found), err_terminal);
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
  ByteProgress bytes("vekrec check", LoneRecord(inputs.paths));
  RunInOrder<Checked>(
      inputs.paths.size(), inputs.jobs,
      [&](std::size_t i) {
        return CheckRecord(inputs.paths[i], known, out_terminal, err_terminal, json, color);
      },
      [&](std::size_t, Checked& c) {
        ++counts[c.kind];
        stale += c.stale;
        ++done;
        output.Emit(c.out, c.err);
      },
      [&] { output.Tick(done); });
  bytes.Stop();

  const std::size_t records = counts[Checked::kOk] + counts[Checked::kDamaged] +
                              counts[Checked::kDefects];
  std::string summary = "# records " + std::to_string(records);
  summary += "\tok " + std::to_string(counts[Checked::kOk]);
  summary += "\tdamaged " + std::to_string(counts[Checked::kDamaged]);
  summary += "\tdefects " + std::to_string(counts[Checked::kDefects]);
  summary += "\tnot-a-record " + std::to_string(counts[Checked::kNotRecord]);
  if (known != nullptr) summary += "\tstale " + std::to_string(stale);
  summary += '\n';
  if (json)
    summary = JsonSummary(records, counts, known, stale);
  else if (Choices().quiet)
    summary.clear();
  output.Emit(summary, {});
  if (!output.Finish()) return 1;
  if (counts[Checked::kFailed] != 0 || counts[Checked::kNotRecord] != 0) return 1;
  if (counts[Checked::kDamaged] != 0 || counts[Checked::kDefects] != 0 || stale != 0) return 3;
  if (records == 0) return 4;
  return 0;
}

}  // namespace vek::suite
