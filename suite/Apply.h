// vekrec apply: a list of edits over every record, in one pass a record
// (api/EditChain.h), the run of api/ApplyRun.h with its lines and summary:
// into a new tree under a folder (kOut), each changed record replacing its
// source with its backup (kInPlace), or nothing written (kDryRun).
//
// A change that sets what is already there is no change: it is neither
// printed nor counted, and a record with no other change is unchanged.
// A record is published (renamed into place, or linked in under --out)
// only once its lines are written out: when standard output fails, it and
// the records after it are left as they were and the run stops (status 1).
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

#include "api/ApplyRun.h"
#include "suite/InputOptions.h"

namespace vek::suite {

struct ApplyOptions : ApplyRequest {
  bool json = false;                 // JSON Lines (docs/json-output.md)
};

int RunApply(const ApplyOptions& options, const Inputs& inputs);

}  // namespace vek::suite

#endif  // VEK_SUITE_APPLY_H_
