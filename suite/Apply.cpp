#include "suite/Apply.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <new>
#include <set>

#include <nlohmann/json.hpp>

#include "engine/TransactionWalk.h"
#include "platform/VEKEditLock.h"
#include "platform/VEKEndOnSignals.h"
#include "platform/VEKFolder.h"
#include "platform/VEKOrderedPipeline.h"
#include "platform/VEKPendingFiles.h"
#include "platform/VEKReplace.h"
#include "platform/VEKString.h"
#include "platform/VEKTemporaryName.h"
#include "record/DataTypes.h"
#include "record/VEKRecordStream.h"
#include "run/RunOutcome.h"
#include "api/ApplyPass.h"
#include "api/EditChain.h"
#include "api/ErrorDigest.h"
#include "suite/FieldText.h"
#include "suite/JsonTextMember.h"
#include "api/MirrorPath.h"
#include "suite/OrderedRunner.h"
#include "api/RecordFinder.h"
#include "api/SourceRecord.h"
#include "suite/SuiteOutput.h"
#include "suite/TerminalChoices.h"

namespace vek::suite {
namespace {

using Mode = ApplyOptions::Mode;

using json = nlohmann::ordered_json;

// Texts of records come as NAME_hex where they are not UTF-8; a byte that is
// not UTF-8 in a message becomes U+FFFD.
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
  if (!textform::IsUtf8(shown)) {
    // As dump --json gives a text that is not UTF-8: its bytes.
    std::string hex;
    AppendHex(&hex, shown);
    item["hex"] = std::move(hex);
    return item;
  }
  item["value"] = std::string(shown);
  return item;
}

// The line of a change (a JSON line with json).
void AppendChangeLine(std::string* out, const std::string& path, const AppliedChange& n,
                      bool terminal, bool json) {
  if (json) {
    nlohmann::ordered_json j = {{"kind", "change"}};
    PutJsonText(j, "record", path);
    j["transaction"] = n.transaction;
    PutJsonText(j, "ident", n.ident);
    switch (n.kind) {
      case ChangeNote::kPath:
      case ChangeNote::kEvent:
        j["field"] = n.kind == ChangeNote::kPath ? "path" : "event";
        PutJsonText(j, "old", n.old_text);
        PutJsonText(j, "new", n.new_text);
        break;
      case ChangeNote::kData:
        j["field"] = "data";
        j["num"] = n.position;
        j["old"] = ChangedItem(n.position, n.type, n.old_text);
        j["new"] = ChangedItem(n.position, n.type, n.new_text);
        break;
      case ChangeNote::kDelete:
        j["field"] = "deleted";
        PutJsonText(j, "path", n.old_text);
        break;
      case ChangeNote::kInsert:
        j["field"] = "inserted";
        j["where"] = n.position < 0 ? "before" : "after";
        PutJsonText(j, "anchor", n.old_text);
        PutJsonText(j, "path", n.new_text);
        break;
    }
    *out += JsonLine(j);
    return;
  }
  AppendField(out, path, terminal);
  *out += '\t';
  AppendInteger(out, n.transaction);
  *out += '\t';
  AppendField(out, n.ident, terminal);
  switch (n.kind) {
    case ChangeNote::kPath: *out += "\tpath\t"; break;
    case ChangeNote::kEvent: *out += "\tevent\t"; break;
    case ChangeNote::kData:
      *out += "\tdata ";
      AppendInteger(out, n.position);
      *out += '\t';
      break;
    case ChangeNote::kDelete: *out += "\tdeleted\t"; break;
    case ChangeNote::kInsert:
      *out += n.position < 0 ? "\tinserted before\t" : "\tinserted after\t";
      break;
  }
  AppendField(out, n.old_text, terminal);
  *out += '\t';
  AppendField(out, n.new_text, terminal);
  *out += '\n';
}

// What came of one record. A record to publish (kChanged under
// --in-place, every record written under --out) is complete and synced
// under its temporary name, published only once its lines are out.
struct Applied {
  enum Kind { kChanged, kUnchanged, kFailed, kNotRead, kSkipped };
  Kind kind = kUnchanged;
  Outcome outcome = Outcome::kOk;
  bool matched = false;
  std::vector<std::int64_t> changes;
  std::string out, err;
  std::string temp;                        // the record to publish; empty: none
  std::unique_ptr<PendingFile> pending;    // temp, for the signals
  std::unique_ptr<VEKEditLock> lock;       // --in-place: the source, held
  BackupPlan::Kind backup = BackupPlan::kNone;  // kInPlace, a record replaced
};

// How long an --in-place edit waits for another program's lock on its
// record before it leaves the record as it is.
constexpr int kLockWaitSeconds = 60;

class Applier {
 public:
  Applier(const ApplyOptions& options, const Inputs& inputs, std::vector<std::string> targets,
          std::vector<std::string> also_named, bool out_terminal, bool err_terminal)
      : o_(options),
        inputs_(inputs),
        targets_(std::move(targets)),
        also_named_(std::move(also_named)),
        out_terminal_(out_terminal),
        err_terminal_(err_terminal) {
    // The jobs go to the records first; what is left over for each record
    // walks its blocks in threads.
    const std::size_t records = std::max<std::size_t>(inputs.paths.size(), 1);
    const std::size_t per_record = inputs.jobs / records;
    walk_threads_ = per_record > 1
                        ? static_cast<unsigned>(std::min(per_record - 1, MachineWorkers()))
                        : 0;
  }

  Applied Record(std::size_t i) {
    const FoundPath& found = inputs_.paths[i];
    Applied a;
    a.changes.assign(o_.edits.size(), 0);
    if (stopped_.load() || Ending()) {
      a.kind = Applied::kSkipped;
      return a;
    }
    if (found.blocks_follow) {
      // Damaged: nothing of it can be read as it is.
      a.outcome = Outcome::kDefects;
      Message(&a, found.path, NotRecordMessage(found));
      Message(&a, found.path, o_.mode == Mode::kOut ? "not written" : "left untouched");
      return a;
    }
    if (found.kind != FoundPath::kRecord) {
      a.kind = Applied::kNotRead;
      a.outcome = Outcome::kFailed;
      Message(&a, found.path,
              found.kind == FoundPath::kNotRecord ? NotRecordText(found.path) : found.error);
      return a;
    }
    switch (o_.mode) {
      case Mode::kDryRun:
        Take(&a, found.path, RunPass(o_.edits, found.path, Request()));
        break;
      case Mode::kOut: {
        std::string error;
        if (VEKMakeFolders(FolderOf(targets_[i]).c_str(), &error) != 0) {
          Fail(&a, found.path, "its folder under the --out folder cannot be made: " + error);
          return a;
        }
        PassRequest request = Request();
        request.target = TempName(targets_[i]);
        if (!Arm(&a, found.path, request.target)) return a;
        Take(&a, found.path, RunPass(o_.edits, found.path, request));
        if (a.kind != Applied::kFailed) a.temp = request.target;
        break;
      }
      case Mode::kInPlace:
        if (!also_named_[i].empty()) {
          Fail(&a, found.path,
               "left as it was: it is the record also named " + also_named_[i] +
                   " here, and would be edited twice; name it once");
          return a;
        }
        InPlace(&a, found.path);
        break;
    }
    return a;
  }

  // The record's temporary file takes the name it was written for: the
  // source's under --in-place, the target's under --out. False, with the
  // record failed and its temporary file removed, when that cannot be.
  bool Publish(std::size_t i, Applied* a) {
    const std::string& path = inputs_.paths[i].path;
    std::string error, notes;
    bool done = false;
    {
      // Every name this makes or removes is made or removed within the
      // step, so that a signal's sweep never meets one half made.
      PublishingStep step;
      if (!step.Allowed()) {
        error = "the run is ending on a signal";
      } else if (o_.mode == Mode::kOut) {
        done = VEKPublishFile(a->temp.c_str(), targets_[i].c_str(), false, &error) == 0;
      } else {
        done = Replace(path, a, &error, &notes);
      }
      if (!done) {
        std::string ignored;
        VEKRemoveFile(a->temp.c_str(), &ignored);
      }
    }
    a->pending.reset();
    a->lock.reset();
    a->temp.clear();
    if (done) {
      if (!notes.empty()) Message(a, path, "replaced, but " + notes);
      return true;
    }
    a->kind = Applied::kFailed;
    a->outcome = Outcome::kFailed;
    a->changes.assign(o_.edits.size(), 0);
    Message(a, path, o_.mode == Mode::kOut ? "not written: " + error : error);
    return false;
  }

  // A record that is not to be published after all (the run stopped).
  void Drop(Applied* a) {
    if (!a->temp.empty()) {
      std::string ignored;
      VEKRemoveFile(a->temp.c_str(), &ignored);
    }
    a->pending.reset();
    a->lock.reset();
    a->temp.clear();
  }

  // No record is published from now on; those under way are dropped.
  void Stop() { stopped_.store(true); }

 private:
  void Message(Applied* a, const std::string& path, const std::string& message) const {
    AppendMessage(&a->err, path, message, err_terminal_);
  }

  void Fail(Applied* a, const std::string& path, const std::string& message) const {
    a->kind = Applied::kFailed;
    a->outcome = Outcome::kFailed;
    Message(a, path, message);
  }

  // Keeps the name of the record's temporary file for the signals, before
  // the file is made.
  bool Arm(Applied* a, const std::string& path, const std::string& temp) const {
    a->pending = std::make_unique<PendingFile>();
    if (a->pending->Arm(temp.c_str())) return true;
    a->pending.reset();
    Fail(a, path, "not written: no room is left to keep the name of its temporary file");
    return false;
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
    a->out.clear();
    for (const AppliedChange& c : p.noted) AppendChangeLine(&a->out, path, c, out_terminal_, o_.json);
    a->kind = p.Changes() != 0 ? Applied::kChanged : Applied::kUnchanged;
  }

  // The record is locked for the edit. A first pass says whether an edit
  // changes the record at all; only then is the record written again,
  // beside the source, to be put in its place once its lines are out.
  void InPlace(Applied* a, const std::string& path) {
    auto lock = std::make_unique<VEKEditLock>();
    std::string error;
    switch (lock->Lock(path.c_str(), kLockWaitSeconds, &error)) {
      case VEKEditLock::Result::kLocked: break;
      case VEKEditLock::Result::kBusy:
        Fail(a, path, "left as it was: another program holds its lock (it is editing it)");
        return;
      case VEKEditLock::Result::kFailed:
        Fail(a, path, "left as it was: it cannot be locked for the edit: " + error);
        return;
    }
    if (lock->State().links > 1 && !o_.break_links) {
      Fail(a, path,
           "left as it was: it has " + std::to_string(lock->State().links) +
               " names (hard links), which would keep the old record; --break-links "
               "replaces this name only");
      return;
    }
    PassRequest probe = Request();
    probe.stop_at_change = true;
    const Pass first = RunPass(o_.edits, path, probe);
    if (!first.stopped) {
      Take(a, path, first);  // no change: the record is not touched
      return;
    }
    PassRequest write = Request();
    write.target = TempName(path);
    write.publish_defects = false;
    // The new record has a name of its own from its publishing to its
    // rename: a signal in between removes it.
    if (!Arm(a, path, write.target)) return;
    const Pass p = RunPass(o_.edits, path, write);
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
    if (a->kind == Applied::kUnchanged) {
      std::string ignored;
      VEKRemoveFile(write.target.c_str(), &ignored);
      return;
    }
    a->temp = write.target;
    a->lock = std::move(lock);
  }

  // The new record takes the place of the source, the old one going to
  // its backup name in the replacing step itself when that name is free;
  // otherwise to a name of its own, from which it then takes the place of
  // the older backup, or is removed. False with *error ("left as ...")
  // when the source is left as it was.
  bool Replace(const std::string& path, Applied* a, std::string* error, std::string* notes) {
    BackupPlan plan;
    if (!PlanBackup(o_.backup, path, &plan, error)) {
      *error = "left as it was: its backup cannot be named: " + *error;
      return false;
    }
    const std::string kept = plan.kind == BackupPlan::kMake ? plan.name : TempName(path);
    VEKReplaceOptions replace;
    replace.expected = &a->lock->State();
    replace.break_links = o_.break_links;
    replace.sync_folder = false;  // once a folder, at the end of the run
    VEKReplaceRefusal refusal = VEKReplaceRefusal::kNone;
    if (VEKReplaceFile(a->temp.c_str(), path.c_str(), kept.c_str(), replace, error, notes,
                       &refusal) != 0) {
      *error = (refusal == VEKReplaceRefusal::kChanged ? "left as the other program left it: "
                                                        : "left as it was: ") +
               *error;
      return false;
    }
    a->backup = plan.kind;
    std::string reason;
    switch (plan.kind) {
      case BackupPlan::kMake:
        break;
      case BackupPlan::kReplace:
        if (VEKRenameFile(kept.c_str(), plan.name.c_str(), &reason) != 0) {
          a->outcome = Outcome::kFailed;
          Message(a, path, "replaced, but the older backup " + plan.name +
                               " could not be replaced: " + reason +
                               "; the old record is kept as " + kept);
          break;
        }
        Message(a, path, "the older backup " + plan.name + " is replaced by the record as it was");
        break;
      case BackupPlan::kKeep:
      case BackupPlan::kNone:
        if (VEKRemoveFile(kept.c_str(), &reason) != 0)
          Message(a, path, "replaced; its old version is left as " + kept + ": " + reason);
        if (plan.kind == BackupPlan::kKeep)
          Message(a, path, "its backup " + plan.name +
                               " from an earlier run is kept as it is (the record before that run)");
        break;
    }
    return true;
  }

  PassRequest Request() const {
    PassRequest request;
    request.threads = walk_threads_;
    return request;
  }

  // A name beside path that nothing else uses, of the one scheme of the
  // writers (platform/VEKTemporaryName.h), which folder scans pass over.
  static std::string TempName(const std::string& path) { return TemporaryNameFor(path); }

  const ApplyOptions& o_;
  const Inputs& inputs_;
  const std::vector<std::string> targets_;
  const std::vector<std::string> also_named_;  // --in-place: another name of it here
  const bool out_terminal_, err_terminal_;
  unsigned walk_threads_ = 0;  // worker threads for the walk of a record
  std::atomic<bool> stopped_{false};
};

// Refusals before anything is read: a target under --out that exists or
// that two records would share, a record under --in-place that is a
// symbolic link. Fills targets for --out, and for --in-place the other
// name of each record named twice (such a record would be edited twice,
// the second time over the first one's result: it is left as it is, the
// others go on).
bool Refusal(const ApplyOptions& o, const Inputs& inputs, std::vector<std::string>* targets,
             std::vector<std::string>* also_named, std::string* error) {
  targets->assign(inputs.paths.size(), std::string());
  also_named->assign(inputs.paths.size(), std::string());
  // A record read from standard input has no name to be written under, nor
  // a file to be replaced.
  if (o.mode != Mode::kDryRun) {
    for (const FoundPath& f : inputs.paths) {
      if (f.path != "-") continue;
      *error = std::string("-: a record on standard input has no file to be written ") +
               (o.mode == Mode::kOut ? "under --out" : "back to") +
               ": save it to a file first, or use --dry-run";
      return false;
    }
  }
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
    std::map<VEKFileId, std::size_t> seen;
    for (std::size_t i = 0; i < inputs.paths.size(); ++i) {
      const FoundPath& f = inputs.paths[i];
      if (f.kind != FoundPath::kRecord) continue;
      std::string reason;
      if (VEKGetPathKind(f.path.c_str(), false, &reason) == VEKPathKind::kLink) {
        *error = f.path + " is a symbolic link: --in-place replaces only the files it names";
        return false;
      }
      VEKFileId id;
      if (VEKGetFileId(f.path.c_str(), &id)) {
        const auto [at, fresh] = seen.emplace(id, i);
        if (!fresh) {
          (*also_named)[i] = inputs.paths[at->second].path;
          if ((*also_named)[at->second].empty()) (*also_named)[at->second] = f.path;
        }
      }
    }
  }
  return true;
}

}  // namespace

int RunApply(const ApplyOptions& options, const Inputs& inputs) {
  std::vector<std::string> targets, also_named;
  std::string refusal;
  if (!Refusal(options, inputs, &targets, &also_named, &refusal)) {
    std::string err;
    err += MessageHead() + ": ";
    AppendField(&err, refusal, StandardError().IsTerminal());
    err += "; nothing was written\n";
    StandardError().text().append(err);
    StandardError().Flush();
    return 2;
  }
  // A standard output that went away is a failed write, said and acted on,
  // not the end of the process.
  if (options.mode != Mode::kDryRun) VEKFailWritesToClosedPipes();
  SuiteOutput output("apply", inputs.paths.size());
  Applier applier(options, inputs, targets, std::move(also_named),
                  output.OutTerminal(), output.ErrTerminal());
  RunOutcome outcome;
  std::size_t done = 0, read = 0, changed = 0, unchanged = 0, failed = 0;
  std::size_t backups[4] = {0, 0, 0, 0};  // by BackupPlan::Kind
  std::vector<std::int64_t> changes(options.edits.size(), 0);
  // Once standard output fails, nothing more is published: the record it
  // failed at, and the ones published before it, for the message.
  std::string stopped_at;
  std::vector<std::string> published;
  RunInOrder<Applied>(
      inputs.paths.size(), inputs.jobs, [&](std::size_t i) { return applier.Record(i); },
      [&](std::size_t i, Applied& a) {
        ++done;
        if (!stopped_at.empty() || a.kind == Applied::kSkipped) {
          applier.Drop(&a);
          return;
        }
        const std::string& path = inputs.paths[i].path;
        // A record's lines are out before it is published.
        output.Emit(a.out, {});
        if (!a.temp.empty() ? !output.FlushOut() : output.OutFailed()) {
          stopped_at = path;
          applier.Stop();
          applier.Drop(&a);
          return;
        }
        if (!a.temp.empty() && applier.Publish(i, &a))
          published.push_back(options.mode == Mode::kOut ? targets[i] : path);
        if (a.kind != Applied::kNotRead) ++read;
        if (a.kind == Applied::kChanged) ++changed;
        if (a.kind == Applied::kUnchanged) ++unchanged;
        if (a.kind == Applied::kFailed) ++failed;
        if (a.kind == Applied::kChanged) ++backups[a.backup];
        if (a.outcome == Outcome::kFailed) outcome.ReportFailure();
        if (a.outcome == Outcome::kDefects) outcome.ReportDefect();
        for (std::size_t k = 0; k < changes.size(); ++k) changes[k] += a.changes[k];
        output.Emit({}, a.err);
      },
      [&] { output.Tick(done); });
  // The new names last: each folder a record was published in is synced
  // once, before the run says it is done.
  std::set<std::string> folders;
  for (const std::string& p : published)
    if (folders.insert(FolderOf(p)).second) VEKSyncFolderOf(p.c_str());

  if (!stopped_at.empty()) {
    const bool terminal = output.ErrTerminal();
    std::string err = MessageHead() + ": standard output could not be written: the run stopped; ";
    AppendField(&err, stopped_at, terminal);
    err += " and the records after it were left as they were\n";
    const char* what = options.mode == Mode::kOut ? "written" : "replaced";
    if (published.empty()) {
      err += MessageHead() + ": no record was " + what + "\n";
    } else {
      err += MessageHead() + ": the records " + what + " before it stopped:\n";
      for (const std::string& p : published) {
        err += "  ";
        AppendField(&err, p, terminal);
        err += '\n';
      }
    }
    output.Emit({}, err);
    return 1;
  }

  std::int64_t all_changes = 0;
  for (const std::int64_t c : changes) all_changes += c;
  std::string summary;
  if (options.json) {
    json edits = json::array();
    for (std::size_t k = 0; k < options.edits.size(); ++k)
      edits.push_back({{"edit", k + 1}, {"text", options.edits[k].Text()}, {"changes", changes[k]}});
    json line = {{"kind", "summary"},
                 {"records", read},
                 {"changed", changed},
                 {"unchanged", unchanged},
                 {"failed", failed},
                 {"edits", std::move(edits)}};
    if (options.mode == ApplyOptions::Mode::kInPlace)
      line["backups"] = {{"made", backups[BackupPlan::kMake]},
                         {"replaced", backups[BackupPlan::kReplace]},
                         {"kept", backups[BackupPlan::kKeep]},
                         {"none", backups[BackupPlan::kNone]}};
    summary = JsonLine(line);
  } else if (!Choices().quiet) {
    summary = "# records " + std::to_string(read) + "\tchanged " + std::to_string(changed) +
              "\tunchanged " + std::to_string(unchanged) + "\tfailed " + std::to_string(failed) +
              "\n";
    for (std::size_t k = 0; k < options.edits.size(); ++k) {
      summary += "# edit " + std::to_string(k + 1) + "\t";
      AppendField(&summary, options.edits[k].Text(), output.OutTerminal());
      summary += "\tchanges " + std::to_string(changes[k]) + "\n";
    }
    if (options.mode == ApplyOptions::Mode::kInPlace)
      summary += "# backups\tmade " + std::to_string(backups[BackupPlan::kMake]) + "\treplaced " +
               std::to_string(backups[BackupPlan::kReplace]) + "\tkept " +
               std::to_string(backups[BackupPlan::kKeep]) + "\tnone " +
               std::to_string(backups[BackupPlan::kNone]) + "\n";
  }
  output.Emit(summary, {});
  if (!output.Finish()) return 1;
  // Nothing changed anywhere: no edit matched, or every match already held
  // its new value.
  if (all_changes == 0) outcome.ReportNoMatch();
  return static_cast<int>(outcome.Get());
}

}  // namespace vek::suite
