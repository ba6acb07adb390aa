// vekrec diff over many pairs of records: two trees (diff A B, A and B
// folders that are not record folders), or each record under some paths and
// its backup (diff --against-backups PATH...).
//
// Two trees are paired by the records' paths below A and below B (found as
// api/RecordFinder.h finds them, sorted byte-wise); a record and its
// backup (api/BackupNames.h) are paired under the record's path as
// printed, the backup on side a. One line a pair, in that order, fields
// separated by tabs:
//
//   REL  same
//   REL  changed  N       N: the interactions that differ (only in a, only
//                         in b, or aligned with fields that differ)
//   REL  only-in-a
//   REL  only-in-b        (for --against-backups: a record without backup)
//
// with details, each changed pair's lines as diff of two records prints
// them (suite/RecordDiff.h) follow its line; then the summary lines
//
//   # pairs N  same N  changed N  only-in-a N  only-in-b N  failed N
//   # interactions that differ N
//
// A pair that cannot be compared (a record that cannot be read, or is not
// one) gets no line: its messages go to standard error, and it counts as
// failed. A damaged record is compared up to its damage, as by diff.
//
// With json, JSON Lines: {"kind":"pair","record":REL,"status":STATUS} with
// "interactions":N for a changed pair (and with details its difference as
// diff --json gives it, under "difference"), then {"kind":"summary",
// "pairs":N,"same":N,"changed":N,"only_in_a":N,"only_in_b":N,"failed":N,
// "interactions":N}.
//
// Status: 1 when a pair could not be compared (or standard output not
// written); else 3 when damage was met; else 4 when any pair differs; else
// 0.
#ifndef VEK_SUITE_TREEDIFF_H_
#define VEK_SUITE_TREEDIFF_H_

#include <string>
#include <vector>

#include "api/BackupNames.h"
#include "suite/RecordDiff.h"
#include "api/RecordFinder.h"

namespace vek::suite {

struct TreeDiffOptions {
  DiffOptions diff;
  bool details = false;
  unsigned jobs = 1;
  ScanRules rules;
};

// True when path is a folder to be compared as a tree: a folder whose name
// does not end in ".rec".
bool IsTree(const std::string& path);

int DiffTrees(const std::string& a, const std::string& b, const TreeDiffOptions& options);

int DiffAgainstBackups(const std::vector<std::string>& paths, const BackupPolicy& policy,
                       const TreeDiffOptions& options);

}  // namespace vek::suite

#endif  // VEK_SUITE_TREEDIFF_H_
