// vekrec apply as a function, without writing (dry_run), into a new tree
// (out), or in place with backups (InPlaceOptions): the changes a list of
// edits makes to each record, as values.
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
//
// In place, each record an edit changed replaces its source, the old one
// kept as its backup, exactly as `vekrec apply --in-place` does it:
//
//   vek::InPlaceOptions o;
//   o.backup = "numbered";  // record.rec.~1~, .~2~, ...
//   const vek::InPlaceResult r = vek::Apply({"suite/"}, {"-ChangePath Main/OK Main/Done"}, o);
//   if (r.exit_status == 0) std::cout << r.summary.backups.made << " backups made\n";
#ifndef VEK_APPLY_H_
#define VEK_APPLY_H_

#include <cstdint>
#include <optional>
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

// In place. Each record is locked from its reading to its replacement
// (another program's lock is waited for up to a minute, then the record is
// left as it is); a record no edit changed, or one with damage or defects,
// is left untouched, and so is one that another writer changed meanwhile.
// The new record is written beside the source and synced, and takes its
// name in one step, the old one going to its backup name: whoever reads
// the name, even after the process was killed, finds the old record or
// the new one, whole. Records are edited one after the other.
struct InPlaceOptions {
  // The backup control, as --backup[=CONTROL] takes it. Unset (no
  // --backup): the first backup NAME + suffix is made once and then kept
  // as it is, so the record as it was before the first edit stays at hand.
  // "none" or "off": no backup; "simple" or "never": NAME + suffix,
  // replacing an older one; "numbered" or "t": NAME.~N~, N one above the
  // highest there is; "existing" or "nil": numbered where the record has
  // numbered backups, else simple. Empty, as --backup without CONTROL:
  // the control VERSION_CONTROL names, else existing, and the suffix
  // SIMPLE_BACKUP_SUFFIX when suffix is unset. Another word is refused.
  std::optional<std::string> backup;
  // The suffix of a simple backup, as --suffix takes it; unset: "~" (or
  // SIMPLE_BACKUP_SUFFIX, above). Not empty, without '/', not ending in
  // ".rec".
  std::optional<std::string> suffix;
  // Replace a record that has other names (hard links) too, this name
  // only; without it such a record is left as it is (it fails).
  bool break_links = false;
};

// What became of the old records that were replaced, as the "backups" of
// the summary of apply --json counts them.
struct ApplyBackups {
  std::int64_t made = 0;      // kept under a backup name that was free
  std::int64_t replaced = 0;  // kept in place of an older backup of that name
  std::int64_t kept = 0;      // not kept: a backup from an earlier run is left as it is
  std::int64_t none = 0;      // not kept: no backup asked for
};

// The summary line of apply --json: records read, changed, unchanged and
// failed (a path that names no record is not read, and not counted as
// failed; its record's status is "failed" all the same).
struct ApplySummary {
  std::int64_t records = 0, changed = 0, unchanged = 0, failed = 0;
  ApplyBackups backups;
};

// An ApplyResult with the summary; a record replaced has its own path as
// its target. error (exit status 2) for what the command refuses before
// any record is read: an edit that does not parse, a backup control or
// suffix it does not take, a record on standard input or that is a
// symbolic link.
struct InPlaceResult : ApplyResult {
  ApplySummary summary;
};

VEK_API InPlaceResult Apply(const std::vector<std::string>& paths,
                            const std::vector<std::string>& edits, const InPlaceOptions& options);

}  // namespace v1
}  // namespace vek

#endif  // VEK_APPLY_H_
