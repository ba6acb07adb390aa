#include "api/ApplyRun.h"

#include <algorithm>
#include <map>
#include <set>

#include "api/ErrorDigest.h"
#include "api/MirrorPath.h"
#include "platform/VEKFolder.h"
#include "platform/VEKOrderedPipeline.h"
#include "platform/VEKReplace.h"
#include "platform/VEKSystem.h"
#include "platform/VEKTemporaryName.h"

namespace vek::suite {
namespace {

using Mode = ApplyRequest::Mode;

// How long an in-place edit waits for another program's lock on its record
// before it leaves the record as it is.
constexpr int kLockWaitSeconds = 60;

void Fail(Applied* a, std::string message) {
  a->kind = Applied::kFailed;
  a->outcome = Outcome::kFailed;
  a->messages.push_back(std::move(message));
}

}  // namespace

ApplyRun::ApplyRun(const ApplyRequest& request, const std::vector<FoundPath>& paths,
                   unsigned jobs)
    : o_(request),
      paths_(paths),
      targets_(paths.size()),
      also_named_(paths.size()) {
  // The jobs go to the records first; what is left over for each record
  // walks its blocks in threads.
  const std::size_t records = std::max<std::size_t>(paths.size(), 1);
  const std::size_t per_record = jobs / records;
  walk_threads_ =
      per_record > 1 ? static_cast<unsigned>(std::min(per_record - 1, MachineWorkers())) : 0;
}

bool ApplyRun::Prepare(std::string* error) {
  // A record read from standard input has no name to be written under, nor
  // a file to be replaced.
  if (o_.mode != Mode::kDryRun) {
    for (const FoundPath& f : paths_) {
      if (f.path != "-") continue;
      *error = std::string("-: a record on standard input has no file to be written ") +
               (o_.mode == Mode::kOut ? "under --out" : "back to") +
               ": save it to a file first, or use --dry-run";
      return false;
    }
  }
  if (o_.mode == Mode::kOut) {
    std::string reason;
    const VEKPathKind kind = VEKPathKindOf(o_.out_folder.c_str(), true);
    if (kind != VEKPathKind::kMissing && kind != VEKPathKind::kFolder) {
      *error = o_.out_folder + ": the --out folder is not a folder";
      return false;
    }
    std::set<std::string> taken;
    for (std::size_t i = 0; i < paths_.size(); ++i) {
      const FoundPath& f = paths_[i];
      if (f.kind != FoundPath::kRecord) continue;
      std::string& target = targets_[i];
      if (!MirrorPath(o_.out_folder, f.path, &target, &reason)) {
        *error = f.path + ": " + reason;
        return false;
      }
      if (!taken.insert(target).second) {
        *error = target + ": two records would be written there (" + f.path + " is one)";
        return false;
      }
      if (VEKPathKindOf(target.c_str(), false) != VEKPathKind::kMissing) {
        *error = target + " exists and is never overwritten: choose a new --out folder, or "
                          "move it away first";
        return false;
      }
    }
  }
  if (o_.mode == Mode::kInPlace) {
    std::map<VEKFileId, std::size_t> seen;
    for (std::size_t i = 0; i < paths_.size(); ++i) {
      const FoundPath& f = paths_[i];
      if (f.kind != FoundPath::kRecord) continue;
      if (VEKPathKindOf(f.path.c_str(), false) == VEKPathKind::kLink) {
        *error = f.path + " is a symbolic link: --in-place replaces only the files it names";
        return false;
      }
      VEKFileId id;
      if (VEKGetFileId(f.path.c_str(), &id)) {
        const auto [at, fresh] = seen.emplace(id, i);
        if (!fresh) {
          also_named_[i] = paths_[at->second].path;
          if (also_named_[at->second].empty()) also_named_[at->second] = f.path;
        }
      }
    }
  }
  return true;
}

Applied ApplyRun::Record(std::size_t i) {
  const FoundPath& found = paths_[i];
  Applied a;
  a.changes.assign(o_.edits.size(), 0);
  if (stopped_.load() || Ending()) {
    a.kind = Applied::kSkipped;
    return a;
  }
  if (found.blocks_follow) {
    // Damaged: nothing of it can be read as it is.
    a.outcome = Outcome::kDefects;
    a.messages.push_back(NotRecordMessage(found));
    a.messages.push_back(o_.mode == Mode::kOut ? "not written" : "left untouched");
    return a;
  }
  if (found.kind != FoundPath::kRecord) {
    a.kind = Applied::kNotRead;
    a.outcome = Outcome::kFailed;
    a.messages.push_back(found.kind == FoundPath::kNotRecord ? NotRecordText(found.path)
                                                             : found.error);
    return a;
  }
  switch (o_.mode) {
    case Mode::kDryRun:
      Take(&a, RunPass(o_.edits, found.path, Request()));
      break;
    case Mode::kOut: {
      if (const Status s = VEKMakeFolders(FolderOf(targets_[i]).c_str()); !s.ok()) {
        Fail(&a, "its folder under the --out folder cannot be made: " + s.message());
        return a;
      }
      PassRequest request = Request();
      request.target = TemporaryNameFor(targets_[i]);
      if (!Arm(&a, request.target)) return a;
      Take(&a, RunPass(o_.edits, found.path, request));
      if (a.kind != Applied::kFailed) a.temp = request.target;
      break;
    }
    case Mode::kInPlace:
      if (!also_named_[i].empty()) {
        Fail(&a, "left as it was: it is the record also named " + also_named_[i] +
                     " here, and would be edited twice; name it once");
        return a;
      }
      InPlace(&a, found.path);
      break;
  }
  return a;
}

bool ApplyRun::Publish(std::size_t i, Applied* a) {
  const std::string& path = paths_[i].path;
  std::string error, notes;
  bool done = false;
  {
    // Every name this makes or removes is made or removed within the
    // step, so that a signal's sweep never meets one half made.
    PublishingStep step;
    if (!step.Allowed()) {
      error = "the run is ending on a signal";
    } else if (o_.mode == Mode::kOut) {
      const Status s = VEKPublishFile(a->temp.c_str(), targets_[i].c_str(), false);
      if (!s.ok()) error = s.message();
      done = s.ok();
    } else {
      done = Replace(path, a, &error, &notes);
    }
    if (!done) VEKRemoveFile(a->temp.c_str());
  }
  a->pending.reset();
  a->lock.reset();
  a->temp.clear();
  if (done) {
    if (!notes.empty()) a->messages.push_back("replaced, but " + notes);
    return true;
  }
  a->kind = Applied::kFailed;
  a->outcome = Outcome::kFailed;
  a->changes.assign(o_.edits.size(), 0);
  a->messages.push_back(o_.mode == Mode::kOut ? "not written: " + error : error);
  return false;
}

void ApplyRun::Drop(Applied* a) {
  if (!a->temp.empty()) VEKRemoveFile(a->temp.c_str());
  a->pending.reset();
  a->lock.reset();
  a->temp.clear();
}

// Keeps the name of the record's temporary file for the signals, before
// the file is made.
bool ApplyRun::Arm(Applied* a, const std::string& temp) const {
  a->pending = std::make_unique<PendingFile>();
  if (a->pending->Arm(temp.c_str())) return true;
  a->pending.reset();
  Fail(a, "not written: no room is left to keep the name of its temporary file");
  return false;
}

// The pass's outcome, changes and messages become the record's.
void ApplyRun::Take(Applied* a, const Pass& p) const {
  a->outcome = p.outcome;
  a->matched = p.matched;
  for (const ErrorMessage& m : DigestErrors(p.errors)) a->messages.push_back(m.Text());
  if (p.outcome == Outcome::kFailed) {
    a->kind = Applied::kFailed;
    a->messages.push_back(o_.mode == Mode::kOut       ? "not written"
                          : o_.mode == Mode::kInPlace ? "left as it was"
                                                      : "it would be left as it was");
    return;
  }
  a->changes = p.changes;
  a->noted = p.noted;
  a->kind = p.Changes() != 0 ? Applied::kChanged : Applied::kUnchanged;
}

// The record is locked for the edit. A first pass says whether an edit
// changes the record at all; only then is the record written again, beside
// the source, to be put in its place once the caller has said its changes.
void ApplyRun::InPlace(Applied* a, const std::string& path) {
  auto lock = std::make_unique<VEKEditLock>();
  if (const Status s = lock->Lock(path.c_str(), kLockWaitSeconds); s.IsBusy()) {
    Fail(a, "left as it was: another program holds its lock (it is editing it)");
    return;
  } else if (!s.ok()) {
    Fail(a, "left as it was: it cannot be locked for the edit: " + s.message());
    return;
  }
  if (lock->State().links > 1 && !o_.break_links) {
    Fail(a, "left as it was: it has " + std::to_string(lock->State().links) +
                " names (hard links), which would keep the old record; --break-links "
                "replaces this name only");
    return;
  }
  PassRequest probe = Request();
  probe.stop_at_change = true;
  const Pass first = RunPass(o_.edits, path, probe);
  if (!first.stopped) {
    Take(a, first);  // no change: the record is not touched
    return;
  }
  PassRequest write = Request();
  write.target = TemporaryNameFor(path);
  write.publish_defects = false;
  // The new record has a name of its own from its publishing to its
  // rename: a signal in between removes it.
  if (!Arm(a, write.target)) return;
  const Pass p = RunPass(o_.edits, path, write);
  if (p.outcome == Outcome::kDefects) {
    a->outcome = p.outcome;
    a->matched = p.matched;
    for (const ErrorMessage& m : DigestErrors(p.errors)) a->messages.push_back(m.Text());
    a->messages.push_back("left untouched: the record has damage or defects");
    a->kind = Applied::kUnchanged;
    return;
  }
  Take(a, p);
  if (a->kind == Applied::kFailed) return;
  if (a->kind == Applied::kUnchanged) {
    VEKRemoveFile(write.target.c_str());
    return;
  }
  a->temp = write.target;
  a->lock = std::move(lock);
}

// The new record takes the place of the source, the old one going to its
// backup name in the replacing step itself when that name is free;
// otherwise to a name of its own, from which it then takes the place of
// the older backup, or is removed. False with *error ("left as ...") when
// the source is left as it was.
bool ApplyRun::Replace(const std::string& path, Applied* a, std::string* error,
                       std::string* notes) {
  BackupPlan plan;
  if (!PlanBackup(o_.backup, path, &plan, error)) {
    *error = "left as it was: its backup cannot be named: " + *error;
    return false;
  }
  const std::string kept = plan.kind == BackupPlan::kMake ? plan.name : TemporaryNameFor(path);
  VEKReplaceOptions replace;
  replace.expected = &a->lock->State();
  replace.break_links = o_.break_links;
  replace.sync_folder = false;  // once a folder, at the end of the run
  if (const Status s = VEKReplaceFile(a->temp.c_str(), path.c_str(), kept.c_str(), replace, notes);
      !s.ok()) {
    *error = (s.IsChanged() ? "left as the other program left it: " : "left as it was: ") +
             s.message();
    return false;
  }
  a->backup = plan.kind;
  switch (plan.kind) {
    case BackupPlan::kMake:
      break;
    case BackupPlan::kReplace:
      if (const Status s = VEKRenameFile(kept.c_str(), plan.name.c_str()); !s.ok()) {
        a->outcome = Outcome::kFailed;
        a->messages.push_back("replaced, but the older backup " + plan.name +
                              " could not be replaced: " + s.message() +
                              "; the old record is kept as " + kept);
        break;
      }
      a->messages.push_back("the older backup " + plan.name +
                            " is replaced by the record as it was");
      break;
    case BackupPlan::kKeep:
    case BackupPlan::kNone:
      if (const Status s = VEKRemoveFile(kept.c_str()); !s.ok())
        a->messages.push_back("replaced; its old version is left as " + kept + ": " +
                              s.message());
      if (plan.kind == BackupPlan::kKeep)
        a->messages.push_back("its backup " + plan.name +
                              " from an earlier run is kept as it is (the record before that "
                              "run)");
      break;
  }
  return true;
}

PassRequest ApplyRun::Request() const {
  PassRequest request;
  request.threads = walk_threads_;
  return request;
}

void ApplyTally::Add(const Applied& a) {
  if (a.kind != Applied::kNotRead) ++read;
  if (a.kind == Applied::kChanged) ++changed;
  if (a.kind == Applied::kUnchanged) ++unchanged;
  if (a.kind == Applied::kFailed) ++failed;
  if (a.kind == Applied::kChanged) ++backups[a.backup];
  if (a.outcome == Outcome::kFailed) outcome.ReportFailure();
  if (a.outcome == Outcome::kDefects) outcome.ReportDefect();
  for (std::size_t k = 0; k < changes.size() && k < a.changes.size(); ++k)
    changes[k] += a.changes[k];
}

int ApplyTally::Status() {
  // Nothing changed anywhere: no edit matched, or every match already held
  // its new value.
  std::int64_t all = 0;
  for (const std::int64_t c : changes) all += c;
  if (all == 0) outcome.ReportNoMatch();
  return static_cast<int>(outcome.Get());
}

}  // namespace vek::suite
