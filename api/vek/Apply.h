// vekrec apply as a function, without writing (dry_run) or into a new tree
// (out): the changes a list of edits makes to each record, as values.
//
//   vek::ApplyOptions o;  // dry run
//   const vek::ApplyResult r = vek::Apply({"suite/"}, {"-ChangePath Main/OK Main/Done"}, o);
//   for (const vek::AppliedRecord& rec : r.records)
//     for (const vek::ApplyChange& c : rec.changes) std::cout << c.ident << ' ' << c.field << '\n';
//
// The edits are the texts -e takes ("-ChangePath OLD NEW", selector words
// and an edit: "--path P set-event E"). With out, every record is written
// under that folder at the path it has below where it was found, never
// over an existing file; nothing is written otherwise. Nothing is printed.
#ifndef VEK_APPLY_H_
#define VEK_APPLY_H_

#include <cstdint>
#include <string>
#include <vector>

#include "vek/Export.h"

namespace vek {
inline namespace v1 {

// One change, as a "change" line of apply --json gives it.
struct ApplyChange {
  std::int64_t transaction = 0;
  std::string ident;
  std::string field;  // "path", "event", "data", "deleted", "inserted"
  // path, event, data: the old and the new value (data: as the console
  // shows it, of type type); deleted: old the interaction's path;
  // inserted: old the anchor's ident, new the inserted one's path.
  std::string old_text, new_text;
  int num = 0;        // data: the item's place
  std::string type;   // data: the item's type name
  std::string where;  // inserted: "before" or "after"
};

struct AppliedRecord {
  std::string record;
  std::string target;  // with out: where it was written
  std::string status;  // "changed", "unchanged" or "failed"
  bool defects = false;  // damage or defects: the readable part was edited
  std::vector<ApplyChange> changes;
  std::vector<std::string> messages;
};

struct ApplyResult {
  std::vector<AppliedRecord> records;
  std::vector<std::int64_t> edit_changes;  // the changes of each edit
  // 0 something changed; 4 nothing changed; 3 a record had damage or
  // defects; 1 a record failed; 2 refused before any record was read
  // (error says why).
  int exit_status = 0;
  std::string error;
};

struct ApplyOptions {
  std::string out;  // a folder for the new records; empty: a dry run
};

VEK_API ApplyResult Apply(const std::vector<std::string>& paths, const std::vector<std::string>& edits,
                  const ApplyOptions& options = {});

}  // namespace v1
}  // namespace vek

#endif  // VEK_APPLY_H_
