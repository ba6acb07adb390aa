// vek::Apply: the pass of api/ApplyPass.h over each record, its changes
// kept as values, and with an out folder each record published under it;
// in place, the run of api/ApplyRun.h that vekrec apply --in-place makes.
#include <set>

#include "api/ApplyPass.h"
#include "api/ApplyRun.h"
#include "api/BackupNames.h"
#include "api/ErrorDigest.h"
#include "api/MirrorPath.h"
#include "api/RecordFinder.h"
#include "api/vek/Apply.h"
#include "platform/VEKFolder.h"
#include "platform/VEKReplace.h"
#include "platform/VEKString.h"
#include "platform/VEKSystem.h"
#include "platform/VEKTemporaryName.h"
#include "record/DataTypes.h"

namespace vek {
inline namespace v1 {
namespace {

ApplyChange ChangeOf(const suite::AppliedChange& n) {
  ApplyChange c;
  c.transaction = n.transaction;
  c.ident = n.ident;
  c.old_text = n.old_text;
  c.new_text = n.new_text;
  switch (n.kind) {
    case ChangeNote::kPath: c.field = "path"; break;
    case ChangeNote::kEvent: c.field = "event"; break;
    case ChangeNote::kData:
      c.field = "data";
      c.num = n.position;
      c.type = n.type != nullptr ? n.type->name : "???";
      break;
    case ChangeNote::kDelete: c.field = "deleted"; break;
    case ChangeNote::kInsert:
      c.field = "inserted";
      c.where = n.position < 0 ? "before" : "after";
      break;
  }
  return c;
}

// The edits of the texts, each as -e takes it; false with *error for one
// that does not parse, or when there is none.
bool ParseEdits(const std::vector<std::string>& texts, std::vector<suite::Edit>* edits,
                std::string* error) {
  for (std::size_t k = 0; k < texts.size(); ++k) {
    suite::EditListResult r = suite::ParseEditList(texts[k], "-e " + std::to_string(k + 1), false);
    if (!r.error.empty()) {
      *error = r.error;
      return false;
    }
    for (suite::Edit& e : r.edits) edits->push_back(std::move(e));
  }
  if (edits->empty()) {
    *error = "no edit given";
    return false;
  }
  return true;
}

const char* StatusOf(suite::Applied::Kind kind) {
  switch (kind) {
    case suite::Applied::kChanged: return "changed";
    case suite::Applied::kUnchanged: return "unchanged";
    default: return "failed";
  }
}

}  // namespace

ApplyResult Apply(const std::vector<std::string>& paths, const std::vector<std::string>& edit_texts,
                  const ApplyOptions& options) {
  ApplyResult result;
  result.exit_status = 2;
  std::vector<suite::Edit> edits;
  if (!ParseEdits(edit_texts, &edits, &result.error)) return result;
  const std::vector<suite::FoundPath> found = suite::FindRecords(paths);
  std::vector<std::string> targets(found.size());
  if (!options.out.empty()) {
    std::string reason;
    const VEKPathKind kind = VEKGetPathKind(options.out.c_str(), true, &reason);
    if (kind != VEKPathKind::kMissing && kind != VEKPathKind::kFolder) {
      result.error = options.out + ": the out folder is not a folder";
      return result;
    }
    std::set<std::string> taken;
    for (std::size_t i = 0; i < found.size(); ++i) {
      const suite::FoundPath& f = found[i];
      if (f.kind != suite::FoundPath::kRecord) continue;
      if (f.path == "-") {
        result.error = "-: a record on standard input has no name to be written under";
        return result;
      }
      if (!suite::MirrorPath(options.out, f.path, &targets[i], &reason)) {
        result.error = f.path + ": " + reason;
        return result;
      }
      if (!taken.insert(targets[i]).second) {
        result.error = targets[i] + ": two records would be written there (" + f.path +
                       " is one)";
        return result;
      }
      if (VEKGetPathKind(targets[i].c_str(), false, &reason) != VEKPathKind::kMissing) {
        result.error = targets[i] + " exists and is never overwritten";
        return result;
      }
    }
  }
  result.edit_changes.assign(edits.size(), 0);
  RunOutcome outcome;
  bool changed_any = false;
  for (std::size_t i = 0; i < found.size(); ++i) {
    const suite::FoundPath& f = found[i];
    AppliedRecord a;
    a.record = f.path;
    if (f.kind != suite::FoundPath::kRecord) {
      a.status = f.blocks_follow ? "unchanged" : "failed";
      a.defects = f.blocks_follow;
      a.messages.push_back(f.kind == suite::FoundPath::kNotRecord ? suite::NotRecordMessage(f)
                                                                   : f.error);
      f.blocks_follow ? outcome.ReportDefect() : outcome.ReportFailure();
      result.records.push_back(std::move(a));
      continue;
    }
    suite::PassRequest request;
    std::string error;
    if (!targets[i].empty()) {
      if (VEKMakeFolders(suite::FolderOf(targets[i]).c_str(), &error) != 0) {
        a.status = "failed";
        a.messages.push_back("its folder under the out folder cannot be made: " + error);
        outcome.ReportFailure();
        result.records.push_back(std::move(a));
        continue;
      }
      request.target = TemporaryNameFor(targets[i]);
    }
    const suite::Pass p = suite::RunPass(edits, f.path, request);
    for (const suite::ErrorMessage& m : suite::DigestErrors(p.errors))
      a.messages.push_back(m.Text());
    if (p.outcome == Outcome::kFailed) {
      a.status = "failed";
      outcome.ReportFailure();
      result.records.push_back(std::move(a));
      continue;
    }
    if (!request.target.empty()) {
      if (VEKPublishFile(request.target.c_str(), targets[i].c_str(), false, &error) != 0) {
        std::string ignored;
        VEKRemoveFile(request.target.c_str(), &ignored);
        a.status = "failed";
        a.messages.push_back("not written: " + error);
        outcome.ReportFailure();
        result.records.push_back(std::move(a));
        continue;
      }
      a.target = targets[i];
    }
    if (p.outcome == Outcome::kDefects) outcome.ReportDefect();
    for (const suite::AppliedChange& n : p.noted) a.changes.push_back(ChangeOf(n));
    for (std::size_t k = 0; k < p.changes.size(); ++k) result.edit_changes[k] += p.changes[k];
    a.defects = p.outcome == Outcome::kDefects;
    a.status = p.Changes() != 0 ? "changed" : "unchanged";
    changed_any = changed_any || p.Changes() != 0;
    result.records.push_back(std::move(a));
  }
  if (!changed_any) outcome.ReportNoMatch();
  result.exit_status = static_cast<int>(outcome.Get());
  return result;
}

InPlaceResult Apply(const std::vector<std::string>& paths, const std::vector<std::string>& edit_texts,
                    const InPlaceOptions& options) {
  InPlaceResult result;
  result.exit_status = 2;
  suite::ApplyRequest request;
  request.mode = suite::ApplyRequest::Mode::kInPlace;
  request.break_links = options.break_links;
  if (!ParseEdits(edit_texts, &request.edits, &result.error)) return result;
  suite::BackupWords words;
  words.backup = options.backup.has_value();
  words.control = options.backup.value_or("");
  words.suffix_given = options.suffix.has_value();
  words.suffix = options.suffix.value_or("");
  if (!suite::ResolveBackupPolicy(words, &request.backup, &result.error)) return result;
  // The backups of this run's suffix are passed over in folders, as the
  // command passes them over.
  suite::ScanRules rules = suite::DefaultScanRules();
  rules.backup_suffixes.push_back(request.backup.suffix);
  const std::vector<suite::FoundPath> found = suite::FindRecords(paths, rules);
  suite::ApplyRun run(request, found, 1);
  if (!run.Prepare(&result.error)) return result;
  suite::ApplyTally tally(request.edits.size());
  std::vector<std::string> replaced;
  for (std::size_t i = 0; i < found.size(); ++i) {
    suite::Applied a = run.Record(i);
    AppliedRecord r;
    r.record = found[i].path;
    if (!a.temp.empty() && run.Publish(i, &a)) {
      r.target = found[i].path;
      replaced.push_back(found[i].path);
    }
    if (a.kind != suite::Applied::kSkipped) tally.Add(a);
    r.status = StatusOf(a.kind);
    r.defects = a.outcome == Outcome::kDefects;
    for (const suite::AppliedChange& n : a.noted) r.changes.push_back(ChangeOf(n));
    r.messages = std::move(a.messages);
    result.records.push_back(std::move(r));
  }
  // The new names last: each folder a record was replaced in is synced once.
  std::set<std::string> folders;
  for (const std::string& p : replaced)
    if (folders.insert(suite::FolderOf(p)).second) VEKSyncFolderOf(p.c_str());
  result.edit_changes = tally.changes;
  result.summary.records = static_cast<std::int64_t>(tally.read);
  result.summary.changed = static_cast<std::int64_t>(tally.changed);
  result.summary.unchanged = static_cast<std::int64_t>(tally.unchanged);
  result.summary.failed = static_cast<std::int64_t>(tally.failed);
  result.summary.backups.made = static_cast<std::int64_t>(tally.backups[suite::BackupPlan::kMake]);
  result.summary.backups.replaced =
      static_cast<std::int64_t>(tally.backups[suite::BackupPlan::kReplace]);
  result.summary.backups.kept = static_cast<std::int64_t>(tally.backups[suite::BackupPlan::kKeep]);
  result.summary.backups.none = static_cast<std::int64_t>(tally.backups[suite::BackupPlan::kNone]);
  result.exit_status = tally.Status();
  return result;
}

}  // namespace v1
}  // namespace vek
