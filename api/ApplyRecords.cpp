// vek::Apply: the run of api/ApplyRun.h that vekrec apply makes (a dry
// run, into a new tree, or in place), one record after the other, its
// changes and counts kept as values.
#include <set>

#include "api/ApplyPass.h"
#include "api/ApplyRun.h"
#include "api/BackupNames.h"
#include "api/MirrorPath.h"
#include "api/RecordFinder.h"
#include "api/vek/Apply.h"
#include "platform/VEKReplace.h"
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

// The run of the command over the records found, one after the other: each
// record's values in result, the summary's counts in tally. False with
// result->error when the run is refused before any record is read.
bool RunRecords(const suite::ApplyRequest& request, const std::vector<suite::FoundPath>& found,
                ApplyResult* result, suite::ApplyTally* tally) {
  suite::ApplyRun run(request, found, 1);
  if (!run.Prepare(&result->error)) return false;
  const bool in_place = request.mode == suite::ApplyRequest::Mode::kInPlace;
  std::vector<std::string> published;
  for (std::size_t i = 0; i < found.size(); ++i) {
    suite::Applied a = run.Record(i);
    AppliedRecord r;
    r.record = found[i].path;
    if (!a.temp.empty() && run.Publish(i, &a)) {
      r.target = in_place ? found[i].path : run.Target(i);
      published.push_back(r.target);
    }
    if (a.kind != suite::Applied::kSkipped) tally->Add(a);
    r.status = StatusOf(a.kind);
    r.defects = a.outcome == Outcome::kDefects;
    for (const suite::AppliedChange& n : a.noted) r.changes.push_back(ChangeOf(n));
    r.messages = std::move(a.messages);
    result->records.push_back(std::move(r));
  }
  // The new names last: each folder a record was published in is synced
  // once.
  std::set<std::string> folders;
  for (const std::string& p : published)
    if (folders.insert(suite::FolderOf(p)).second) VEKSyncFolderOf(p.c_str());
  return true;
}

}  // namespace

ApplyResult Apply(const std::vector<std::string>& paths, const std::vector<std::string>& edit_texts,
                  const ApplyOptions& options) {
  ApplyResult result;
  result.exit_status = 2;
  suite::ApplyRequest request;
  request.mode = options.out.empty() ? suite::ApplyRequest::Mode::kDryRun
                                     : suite::ApplyRequest::Mode::kOut;
  request.out_folder = options.out;
  if (!ParseEdits(edit_texts, &request.edits, &result.error)) return result;
  const std::vector<suite::FoundPath> found = suite::FindRecords(paths);
  suite::ApplyTally tally(request.edits.size());
  if (!RunRecords(request, found, &result, &tally)) return result;
  result.edit_changes = tally.changes;
  result.exit_status = tally.Status();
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
  suite::ApplyTally tally(request.edits.size());
  if (!RunRecords(request, found, &result, &tally)) return result;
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
