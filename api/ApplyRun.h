// A run of a list of edits over the records found, record by record, with
// the results going to one of three places:
//
//   kOut      a new tree under a folder, mirroring the inputs
//             (api/MirrorPath.h), every record written, never over an
//             existing file; a record with damage or defects gets what
//             vekrecord writes of it (the readable part)
//   kInPlace  each record an edit changed replaces its source in one step
//             (platform/VEKReplace.h), the old file kept as its backup
//             says (api/BackupNames.h); a record no edit changed, or one
//             with damage or defects, is left untouched. The source is
//             locked (platform/VEKEditLock.h) from its reading to its
//             replacement, which is refused when another writer changed it
//             meanwhile; a record with other names is refused unless
//             break_links, one named twice in the run always
//   kDryRun   nothing written
//
// Record(i) does the work of one record (it may run in threads, a record
// each) and leaves a record to publish complete and synced under its
// temporary name; Publish(i) then gives it its name, in the order of the
// records, once the caller has said what it had to of it. vek::Apply runs
// it for the library, vekrec apply (suite/Apply.h) for the command line;
// both count what came of it in an ApplyTally.
#ifndef VEK_API_APPLYRUN_H_
#define VEK_API_APPLYRUN_H_

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "api/ApplyPass.h"
#include "api/BackupNames.h"
#include "api/EditList.h"
#include "api/RecordFinder.h"
#include "platform/VEKEditLock.h"
#include "platform/VEKPendingFiles.h"
#include "run/RunOutcome.h"

namespace vek::suite {

struct ApplyRequest {
  enum class Mode { kOut, kInPlace, kDryRun };
  std::vector<Edit> edits;
  Mode mode = Mode::kDryRun;
  std::string out_folder;            // kOut
  BackupPolicy backup;               // kInPlace
  bool break_links = false;          // kInPlace: replace a name of a record with several
};

// What came of one record. A record to publish (kChanged under kInPlace,
// every record written under kOut) is complete and synced under its
// temporary name until Publish.
struct Applied {
  enum Kind { kChanged, kUnchanged, kFailed, kNotRead, kSkipped };
  Kind kind = kUnchanged;
  Outcome outcome = Outcome::kOk;
  bool matched = false;
  std::vector<std::int64_t> changes;       // for each edit
  std::vector<AppliedChange> noted;        // the changes, in the order of the record
  std::vector<std::string> messages;       // what is said of the record, in order
  std::string temp;                        // the record to publish; empty: none
  std::unique_ptr<PendingFile> pending;    // temp, for the signals
  std::unique_ptr<VEKEditLock> lock;       // kInPlace: the source, held
  BackupPlan::Kind backup = BackupPlan::kNone;  // kInPlace, a record replaced
};

class ApplyRun {
 public:
  // jobs: the threads the caller runs Record in; what is left over for each
  // record walks its blocks in threads.
  ApplyRun(const ApplyRequest& request, const std::vector<FoundPath>& paths, unsigned jobs);

  // The refusals before anything is read: a record on standard input where
  // one is written, a target under kOut that exists or that two records
  // would share, a record under kInPlace that is a symbolic link; false
  // with *error for one of them. Call it before Record. A record named
  // twice under kInPlace (it would be edited twice, the second time over
  // the first one's result) is not refused: it is left as it is, the
  // others go on.
  bool Prepare(std::string* error);

  // The work of record i: its changes and messages, and a record to publish.
  Applied Record(std::size_t i);

  // The record's temporary file takes the name it was written for: the
  // source's under kInPlace, the target's under kOut. False, with the
  // record failed and its temporary file removed, when that cannot be.
  bool Publish(std::size_t i, Applied* a);

  // A record that is not to be published after all (the run stopped).
  void Drop(Applied* a);

  // No record is published from now on; those under way are dropped.
  void Stop() { stopped_.store(true); }

  // Under kOut, where record i is written (empty for what is no record).
  const std::string& Target(std::size_t i) const { return targets_[i]; }

 private:
  bool Arm(Applied* a, const std::string& temp) const;
  void Take(Applied* a, const Pass& p) const;
  void InPlace(Applied* a, const std::string& path);
  bool Replace(const std::string& path, Applied* a, std::string* error, std::string* notes);
  PassRequest Request() const;

  const ApplyRequest& o_;
  const std::vector<FoundPath>& paths_;
  std::vector<std::string> targets_;
  std::vector<std::string> also_named_;  // kInPlace: another name of it here
  unsigned walk_threads_ = 0;            // worker threads for the walk of a record
  std::atomic<bool> stopped_{false};
};

// What a run's summary says, counted record by record as they are published.
struct ApplyTally {
  explicit ApplyTally(std::size_t edits) : changes(edits, 0) {}

  void Add(const Applied& a);

  std::size_t read = 0, changed = 0, unchanged = 0, failed = 0;
  std::size_t backups[4] = {0, 0, 0, 0};  // by BackupPlan::Kind, of the records replaced
  std::vector<std::int64_t> changes;      // for each edit
  RunOutcome outcome;

  // The status: 1 a record failed; 3 damage or defects; 4 nothing changed
  // anywhere; 0 otherwise.
  int Status();
};

}  // namespace vek::suite

#endif  // VEK_API_APPLYRUN_H_
