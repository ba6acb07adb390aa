// vekrec apply: a list of edits over every record, in one pass a record
// (api/EditChain.h), with the results going to one of three places:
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
//
// A change that sets what is already there is no change: it is neither
// printed nor counted, and a record with no other change is unchanged.
// A record is published (renamed into place, or linked in under --out)
// only once its lines are written out: when standard output fails, it and
// the records after it are left as they were and the run stops (status 1).
//   kDryRun   nothing written
//
// Every change is printed, one line each (fields separated by tabs):
//
//   PATH  TRANSACTION  IDENT  path|event|data N|deleted  OLD  NEW
//
// then a summary: "# records N  changed N  unchanged N  failed N",
// "# edit K  EDIT  changes N" for each edit, and with kInPlace
// "# backups  made N  replaced N  kept N  none N" (a backup from an earlier
// run that was kept as it is, or replaced, is said on standard error too).
// With json, the same as JSON Lines: a "change" object a change, then a
// "summary" (docs/json-output.md), with kInPlace its "backups".
//
// A new record keeps its source's header block byte for byte (its capture
// date included); only its transactions change.
//
// A record where a change is refused (a value that does not convert, a new
// path or event that is empty), or that is malformed beyond repair, is
// reported and left as it was; the others go on. Status: 1 when any record
// failed (or a path cannot be read, or names no record); else 3 when any
// had damage or defects; else 4 when nothing changed anywhere; else 0.
// Refusals before any record is read (an existing target) are status 2.
#ifndef VEK_SUITE_APPLY_H_
#define VEK_SUITE_APPLY_H_

#include <string>
#include <vector>

#include "api/BackupNames.h"
#include "api/EditList.h"
#include "suite/InputOptions.h"

namespace vek::suite {

struct ApplyOptions {
  enum class Mode { kOut, kInPlace, kDryRun };
  std::vector<Edit> edits;
  Mode mode = Mode::kDryRun;
  std::string out_folder;            // kOut
  BackupPolicy backup;               // kInPlace
  bool break_links = false;          // kInPlace: replace a name of a record with several
  bool json = false;                 // JSON Lines (docs/json-output.md)
};

int RunApply(const ApplyOptions& options, const Inputs& inputs);

}  // namespace vek::suite

#endif  // VEK_SUITE_APPLY_H_
