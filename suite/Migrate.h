// vekrec migrate: the edit list that brings the paths of a suite of records
// to the paths an application now has, written for vekrec apply -f -, with
// its evidence; never a guess.
//
// A stale path is one the records use and the known paths (a known-paths
// file, api/KnownPaths.h) do not hold. Where it leaves the known tree
// (api/PathTree.h), the first of its nodes that is not known, is the node
// that changed: a folder when stale paths lie below it, else the path's own
// last component. Each rule below says what took a stale path's place:
//
//   folder renamed  a sibling of the changed folder holds the counterpart
//                   of every stale path below it (and of the folder itself
//                   when the records use it), no other folder does, and no
//                   recording uses it
//   folder moved    the same, of the one other folder of the same name
//   leaf renamed    the path's folder, still known, holds exactly one known
//                   sibling whose name is close (api/CloseNames.h) and
//                   that no recording uses
//   leaf moved      the path's folder is still known and its last component
//                   is known under exactly one other folder, a path no
//                   recording uses
//   learned         the renames that --learn finds (suite/LearnedRenames.h),
//                   every aligned pair of the path agreeing, onto a known
//                   path that no recording uses (the records and the old
//                   recordings learned from); into another folder only when
//                   some of its pairs carry data items
//
// A path gets an edit only when the rules that speak for it name one and the
// same new path, no learned pair disagrees (or says the path stayed), and no
// other stale path is to become that new path too. Otherwise the path is
// unresolved: a "# unresolved" line says why, with the candidates, and no
// edit is written for it.
//
// The edits are anchored: a changed folder whose stale paths all go where
// its rule says is one edit for every path below it,
//
//   --path-prefix OLD replace-prefix OLD NEW
//
// and every other path one edit of its own, "--path OLD set-path NEW". Each
// edit has a "#" line above it: what it changes, the interactions and
// records it fixes, and the evidence. The first line sums it all up. The
// edits touch disjoint sets of paths, so their order does not matter; they
// come sorted byte-wise by OLD, the unresolved lines among them.
#ifndef VEK_SUITE_MIGRATE_H_
#define VEK_SUITE_MIGRATE_H_

#include <cstdint>
#include <string>

#include "suite/LearnedRenames.h"
#include "suite/PathCensus.h"
#include "api/PathTree.h"

namespace vek::suite {

struct MigrateResult {
  std::string text;  // the edit list
  std::int64_t stale_paths = 0, stale_interactions = 0;
  std::int64_t edits = 0, fixed_paths = 0, fixed_interactions = 0;
  std::int64_t unresolved_paths = 0;
};

// learned: null without --learn.
MigrateResult ProposeEdits(const Census& census, const PathTree& known, const Learned* learned);

}  // namespace vek::suite

#endif  // VEK_SUITE_MIGRATE_H_
