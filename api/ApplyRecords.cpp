// vek::Apply: the pass of api/ApplyPass.h over each record, its changes
// kept as values, and with an out folder each record published under it.
#include <set>

#include "api/ApplyPass.h"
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

}  // namespace

ApplyResult Apply(const std::vector<std::string>& paths, const std::vector<std::string>& edit_texts,
                  const ApplyOptions& options) {
  ApplyResult result;
  result.exit_status = 2;
  std::vector<suite::Edit> edits;
  for (std::size_t k = 0; k < edit_texts.size(); ++k) {
    suite::EditListResult r =
        suite::ParseEditList(edit_texts[k], "-e " + std::to_string(k + 1), false);
    if (!r.error.empty()) {
      result.error = r.error;
      return result;
    }
    for (suite::Edit& e : r.edits) edits.push_back(std::move(e));
  }
  if (edits.empty()) {
    result.error = "no edit given";
    return result;
  }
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

}  // namespace v1
}  // namespace vek
