#include "suite/Apply.h"

#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <new>
#include <random>
#include <set>

#include <nlohmann/json.hpp>

#include "platform/VEKFolder.h"
#include "platform/VEKPendingFiles.h"
#include "platform/VEKReplace.h"
#include "platform/VEKString.h"
#include "record/DataTypes.h"
#include "record/VEKRecordStream.h"
#include "run/RunOutcome.h"
#include "suite/EditChain.h"
#include "suite/ErrorDigest.h"
#include "suite/FieldText.h"
#include "suite/MirrorPath.h"
#include "suite/OrderedRunner.h"
#include "suite/RecordFinder.h"
#include "suite/SourceRecord.h"
#include "suite/SuiteOutput.h"

namespace vek::suite {
namespace {

using Mode = ApplyOptions::Mode;

using json = nlohmann::ordered_json;

// Bytes that are not UTF-8 cannot be JSON text: each becomes U+FFFD.
std::string JsonLine(const json& j) {
  return j.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
}

// A value of a data change as an item of dump --json: a text for CHAR, a
// number for the numeric types where the shown value is one (not "inf").
json ChangedItem(int position, const DataType* type, std::string_view shown) {
  json item = {{"num", position}, {"type", type != nullptr ? type->name : "???"}};
  if (type != nullptr && type->IsNumber()) {
    json number = json::parse(shown, nullptr, false);
    if (number.is_number()) {
      item["value"] = std::move(number);
      return item;
    }
  }
  item["value"] = std::string(shown);
  return item;
}

// The changes of one edit, as report lines (JSON Lines with json).
class ChangeLines : public ChangeObserver {
 public:
  ChangeLines(std::string* out, const std::string& path, const SourceRecord& source,
              bool terminal, bool json)
      : out_(out), path_(path), source_(source), terminal_(terminal), json_(json) {}

  void OnChange(const ChangeNote& n) override {
    ++count;
    if (json_) return OnJsonChange(n);
    AppendField(out_, path_, terminal_);
    *out_ += '\t';
    AppendNumber(out_, source_.Transactions());
    *out_ += '\t';
    AppendField(out_, UpToNul(n.ident), terminal_);
    switch (n.kind) {
      case ChangeNote::kPath: *out_ += "\tpath\t"; break;
      case ChangeNote::kEvent: *out_ += "\tevent\t"; break;
      case ChangeNote::kData:
        *out_ += "\tdata ";
        AppendNumber(out_, n.position);
        *out_ += '\t';
        break;
      case ChangeNote::kDelete: *out_ += "\tdeleted\t"; break;
      case ChangeNote::kInsert:
        *out_ += n.position < 0 ? "\tinserted before\t" : "\tinserted after\t";
        break;
    }
    AppendField(out_, UpToNul(n.old_text), terminal_);
    *out_ += '\t';
    AppendField(out_, UpToNul(n.new_text), terminal_);
    *out_ += '\n';
  }

  std::int64_t count = 0;

 private:
  void OnJsonChange(const ChangeNote& n) {
    json j = {{"kind", "change"},
              {"record", path_},
              {"transaction", source_.Transactions()},
              {"ident", std::string(UpToNul(n.ident))}};
    const std::string old_text(UpToNul(n.old_text)), new_text(UpToNul(n.new_text));
    switch (n.kind) {
      case ChangeNote::kPath:
      case ChangeNote::kEvent:
        j["field"] = n.kind == ChangeNote::kPath ? "path" : "event";
        j["old"] = old_text;
        j["new"] = new_text;
        break;
      case ChangeNote::kData:
        j["field"] = "data";
        j["num"] = n.position;
        j["old"] = ChangedItem(n.position, n.type, old_text);
        j["new"] = ChangedItem(n.position, n.type, new_text);
        break;
      case ChangeNote::kDelete:
        j["field"] = "deleted";
        j["path"] = old_text;
        break;
      case ChangeNote::kInsert:
        j["field"] = "inserted";
        j["where"] = n.position < 0 ? "before" : "after";
        j["anchor"] = old_text;
        j["path"] = new_text;
        break;
    }
    *out_ += JsonLine(j);
  }

  std::string* out_;
  const std::string& path_;
  const SourceRecord& source_;
  bool terminal_;
  bool json_;
};

// One pass of the edits over a record.
struct Pass {
  Outcome outcome = Outcome::kOk;
  bool matched = false;                // an edit met its condition
  bool stopped = false;                // ended at the first change
  std::vector<std::int64_t> changes;   // for each edit
  std::string lines;                   // the change lines
  std::string errors;                  // what the run said on its error output
  std::int64_t Changes() const {
    std::int64_t n = 0;
    for (const std::int64_t c : changes) n += c;
    return n;
  }
};

struct PassRequest {
  std::string target;            // the record to write; empty: none
  bool stop_at_change = false;   // end at the first block an edit changed
  bool publish_defects = true;   // publish a target of a record with defects
};

Pass RunPass(const std::vector<Edit>& edits, const std::string& path, const PassRequest& request,
             bool terminal, bool json) {
  Pass p;
  p.changes.assign(edits.size(), 0);
  SourceRecord source(path);
  if (source.Open() != SourceRecord::Opened::kYes) {
    p.outcome = Outcome::kFailed;
    p.errors = source.ErrorText();
    return p;
  }
  Run& run = source.run();
  std::vector<std::unique_ptr<ChangeLines>> notes;
  std::vector<ChangeObserver*> observers;
  for (std::size_t k = 0; k < edits.size(); ++k) {
    notes.push_back(std::make_unique<ChangeLines>(&p.lines, path, source, terminal, json));
    observers.push_back(notes.back().get());
  }
  auto noted = [&notes] {
    for (const auto& n : notes)
      if (n->count != 0) return true;
    return false;
  };
  EditChain chain(run, edits, observers);
  std::unique_ptr<VEKRecordStream> target;
  try {
    if (!request.target.empty()) {
      run.target_name = request.target;
      target = std::make_unique<VEKRecordStream>(VEKRecordStream::kCapture, run);
      target->Open(VEKRecordStream::kCapture);
      source.DiscardOutput();
    }
    std::string_view block;
    while (source.Next(&block)) {
      std::string_view result;
      bool unchanged = true;
      if (chain.Process(block, &result, &unchanged) == EditChain::Result::kRefused) {
        run.outcome.ReportFailure();
        break;
      }
      source.DiscardOutput();
      if (request.stop_at_change && noted()) {
        p.stopped = true;
        break;
      }
      if (target == nullptr) continue;
      if (unchanged)
        target->CopyBlock(source.stream());
      else if (!result.empty())
        target->WriteBlock(result.data(), static_cast<int>(result.size()));
    }
  } catch (const RunAborted&) {
    // Said on the error output where it happened; the outcome is failed.
  } catch (const std::bad_alloc&) {
    run.outcome.ReportFailure();
    run.err->text().append("memory ran out\n");
  }
  p.matched = chain.AnyMatched();
  if (!p.matched && !p.stopped) run.outcome.ReportNoMatch();
  if (target != nullptr) {
    if (run.outcome.Failed() ||
        (!request.publish_defects && run.outcome.Get() == Outcome::kDefects))
      target->Abandon();
    target->Close();
  }
  p.outcome = run.outcome.Get();
  for (std::size_t k = 0; k < edits.size(); ++k) p.changes[k] = notes[k]->count;
  p.errors = source.ErrorText();
  return p;
}

// What came of one record.
struct Applied {
  enum Kind { kChanged, kUnchanged, kFailed, kNotRead };
  Kind kind = kUnchanged;
  Outcome outcome = Outcome::kOk;
  bool matched = false;
  std::vector<std::int64_t> changes;
  std::string out, err;
};

class Applier {
 public:
  Applier(const ApplyOptions& options, const Inputs& inputs, std::vector<std::string> targets,
          bool out_terminal, bool err_terminal)
      : o_(options),
        inputs_(inputs),
        targets_(std::move(targets)),
        out_terminal_(out_terminal),
        err_terminal_(err_terminal) {
    std::random_device random;
    char id[32];
    std::snprintf(id, sizeof id, "%08x%08x", random(), random());
    temp_id_ = id;
  }

  Applied Record(std::size_t i) {
    const FoundPath& found = inputs_.paths[i];
    Applied a;
    a.changes.assign(o_.edits.size(), 0);
    if (found.kind != FoundPath::kRecord) {
      a.kind = Applied::kNotRead;
      a.outcome = Outcome::kFailed;
      Message(&a, found.path,
              found.kind == FoundPath::kNotRecord ? NotRecordText(found.path) : found.error);
      return a;
    }
    switch (o_.mode) {
      case Mode::kDryRun:
        Take(&a, found.path, RunPass(o_.edits, found.path, {}, out_terminal_, o_.json));
        break;
      case Mode::kOut: {
        std::string error;
        if (VEKMakeFolders(FolderOf(targets_[i]).c_str(), &error) != 0) {
          a.kind = Applied::kFailed;
          a.outcome = Outcome::kFailed;
          Message(&a, found.path, "its folder under the --out folder cannot be made: " + error);
          return a;
        }
        PassRequest request;
        request.target = targets_[i];
        Take(&a, found.path, RunPass(o_.edits, found.path, request, out_terminal_, o_.json));
        break;
      }
      case Mode::kInPlace:
        InPlace(&a, found.path);
        break;
    }
    return a;
  }

 private:
  void Message(Applied* a, const std::string& path, const std::string& message) const {
    AppendMessage(&a->err, path, message, err_terminal_);
  }

  // The pass's outcome, lines and messages become the record's.
  void Take(Applied* a, const std::string& path, const Pass& p) const {
    a->outcome = p.outcome;
    a->matched = p.matched;
    for (const ErrorMessage& m : DigestErrors(p.errors)) Message(a, path, m.Text());
    if (p.outcome == Outcome::kFailed) {
      a->kind = Applied::kFailed;
      Message(a, path,
              o_.mode == Mode::kOut       ? "not written"
              : o_.mode == Mode::kInPlace ? "left as it was"
                                          : "it would be left as it was");
      return;
    }
    a->changes = p.changes;
    a->out = p.lines;
    a->kind = p.Changes() != 0 ? Applied::kChanged : Applied::kUnchanged;
  }

  // A first pass says whether an edit changes the record at all; only then
  // is the record written again, beside the source, and put in its place.
  void InPlace(Applied* a, const std::string& path) {
    PassRequest probe;
    probe.stop_at_change = true;
    const Pass first = RunPass(o_.edits, path, probe, out_terminal_, o_.json);
    if (!first.stopped) {
      Take(a, path, first);  // no change: the record is not touched
      return;
    }
    PassRequest write;
    write.target = TempName(path);
    write.publish_defects = false;
    // The new record has a name of its own from its publishing to its
    // rename: a signal in between removes it.
    PendingFile pending;
    pending.Arm(write.target.c_str());
    const Pass p = RunPass(o_.edits, path, write, out_terminal_, o_.json);
    if (p.outcome == Outcome::kDefects) {
      a->outcome = p.outcome;
      a->matched = p.matched;
      for (const ErrorMessage& m : DigestErrors(p.errors)) Message(a, path, m.Text());
      Message(a, path, "left untouched: the record has damage or defects");
      a->kind = Applied::kUnchanged;
      return;
    }
    Take(a, path, p);
    if (a->kind == Applied::kFailed) return;
    std::string error;
    const std::string backup = path + o_.backup_suffix;
    if (VEKReplaceFile(write.target.c_str(), path.c_str(), backup.c_str(), &error) != 0) {
      std::string ignored;
      VEKRemoveFile(write.target.c_str(), &ignored);
      a->kind = Applied::kFailed;
      a->outcome = Outcome::kFailed;
      a->out.clear();
      a->changes.assign(o_.edits.size(), 0);
      Message(a, path, "left as it was: " + error);
    }
  }

  // A name beside path that nothing else uses.
  std::string TempName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    return FolderOf(path) + "/." + base + ".vekrec-" + temp_id_ + "-" +
           std::to_string(counter_.fetch_add(1));
  }

  const ApplyOptions& o_;
  const Inputs& inputs_;
  const std::vector<std::string> targets_;
  const bool out_terminal_, err_terminal_;
  std::string temp_id_;
  std::atomic<unsigned long> counter_{0};
};

// Refusals before anything is read: a target under --out that exists or
// that two records would share, a backup under --in-place that exists, a
// record that is a symbolic link. Fills targets for --out.
bool Refusal(const ApplyOptions& o, const Inputs& inputs, std::vector<std::string>* targets,
             std::string* error) {
  targets->assign(inputs.paths.size(), std::string());
  if (o.mode == Mode::kOut) {
    std::string reason;
    const VEKPathKind kind = VEKGetPathKind(o.out_folder.c_str(), true, &reason);
    if (kind != VEKPathKind::kMissing && kind != VEKPathKind::kFolder) {
      *error = o.out_folder + ": the --out folder is not a folder";
      return false;
    }
    std::set<std::string> taken;
    for (std::size_t i = 0; i < inputs.paths.size(); ++i) {
      const FoundPath& f = inputs.paths[i];
      if (f.kind != FoundPath::kRecord) continue;
      std::string& target = (*targets)[i];
      if (!MirrorPath(o.out_folder, f.path, &target, &reason)) {
        *error = f.path + ": " + reason;
        return false;
      }
      if (!taken.insert(target).second) {
        *error = target + ": two records would be written there (" + f.path + " is one)";
        return false;
      }
      if (VEKGetPathKind(target.c_str(), false, &reason) != VEKPathKind::kMissing) {
        *error = target + " exists and is never overwritten: choose a new --out folder, or "
                          "move it away first";
        return false;
      }
    }
  }
  if (o.mode == Mode::kInPlace) {
    // A record named twice would be edited twice, the second time over the
    // first one's result.
    std::map<VEKFileId, std::string> seen;
    for (const FoundPath& f : inputs.paths) {
      if (f.kind != FoundPath::kRecord) continue;
      std::string reason;
      if (VEKGetPathKind(f.path.c_str(), false, &reason) == VEKPathKind::kLink) {
        *error = f.path + " is a symbolic link: --in-place replaces only the files it names";
        return false;
      }
      VEKFileId id;
      if (VEKGetFileId(f.path.c_str(), &id)) {
        const auto [at, fresh] = seen.emplace(id, f.path);
        if (!fresh) {
          *error = f.path + " and " + at->second + " are the same record: name it once";
          return false;
        }
      }
      const std::string backup = f.path + o.backup_suffix;
      if (VEKGetPathKind(backup.c_str(), false, &reason) != VEKPathKind::kMissing) {
        *error = "the backup " + backup + " exists and is never overwritten: remove it, or "
                 "choose another --backup SUFFIX";
        return false;
      }
    }
  }
  return true;
}

}  // namespace

int RunApply(const ApplyOptions& options, const Inputs& inputs) {
  std::vector<std::string> targets;
  std::string refusal;
  if (!Refusal(options, inputs, &targets, &refusal)) {
    std::string err;
    err += MessageHead() + ": ";
    AppendField(&err, refusal, StandardError().IsTerminal());
    err += "; nothing was written\n";
    StandardError().text().append(err);
    StandardError().Flush();
    return 2;
  }
  SuiteOutput output("apply", inputs.paths.size());
  Applier applier(options, inputs, std::move(targets), output.OutTerminal(),
                  output.ErrTerminal());
  RunOutcome outcome;
  bool matched = false;
  std::size_t done = 0, read = 0, changed = 0, unchanged = 0, failed = 0;
  std::vector<std::int64_t> changes(options.edits.size(), 0);
  RunInOrder<Applied>(
      inputs.paths.size(), inputs.jobs, [&](std::size_t i) { return applier.Record(i); },
      [&](std::size_t, Applied& a) {
        ++done;
        if (a.kind != Applied::kNotRead) ++read;
        if (a.kind == Applied::kChanged) ++changed;
        if (a.kind == Applied::kUnchanged) ++unchanged;
        if (a.kind == Applied::kFailed) ++failed;
        if (a.outcome == Outcome::kFailed) outcome.ReportFailure();
        if (a.outcome == Outcome::kDefects) outcome.ReportDefect();
        matched = matched || a.matched;
        for (std::size_t k = 0; k < changes.size(); ++k) changes[k] += a.changes[k];
        output.Emit(a.out, a.err);
      },
      [&] { output.Tick(done); });

  std::string summary;
  if (options.json) {
    json edits = json::array();
    for (std::size_t k = 0; k < options.edits.size(); ++k)
      edits.push_back({{"edit", k + 1}, {"text", options.edits[k].Text()}, {"changes", changes[k]}});
    summary = JsonLine({{"kind", "summary"},
                        {"records", read},
                        {"changed", changed},
                        {"unchanged", unchanged},
                        {"failed", failed},
                        {"edits", std::move(edits)}});
  } else {
    summary = "# records " + std::to_string(read) + "\tchanged " + std::to_string(changed) +
              "\tunchanged " + std::to_string(unchanged) + "\tfailed " + std::to_string(failed) +
              "\n";
    for (std::size_t k = 0; k < options.edits.size(); ++k) {
      summary += "# edit " + std::to_string(k + 1) + "\t";
      AppendField(&summary, options.edits[k].Text(), output.OutTerminal());
      summary += "\tchanges " + std::to_string(changes[k]) + "\n";
    }
  }
  output.Emit(summary, {});
  if (!output.Finish()) return 1;
  if (!matched) outcome.ReportNoMatch();
  return static_cast<int>(outcome.Get());
}

}  // namespace vek::suite
