// vekrec check as a function: every record read to its end, and for each
// what check says of it, as values.
//
//   for (const vek::CheckedRecord& r : vek::Check({"suite/"}))
//     if (r.status != vek::CheckedRecord::Status::kOk) std::cout << r.record << '\n';
//
// The counts are of what could be read: for damage, up to the block where
// it is (the header block counting as 1, at that byte offset of the file),
// with what vekrec salvage would keep reading on past it. Nothing is
// printed, and nothing ends the process; records of different calls may be
// checked in different threads at once.
#ifndef VEK_CHECK_H_
#define VEK_CHECK_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vek/Export.h"

namespace vek {
inline namespace v1 {

// One interaction whose path a known-paths list does not hold.
struct StaleInteraction {
  std::int64_t transaction = 0;
  std::string ident;
  std::string path;
  std::string nearest;  // the closest known path, or empty when none is close
};

struct CheckedRecord {
  enum class Status {
    kOk,         // read to its end, clean
    kDamaged,    // damage at block, offset
    kDefects,    // read to its end, with defects (defect is the first)
    kNotRecord,  // a file named itself that is not a record file
    kFailed,     // a path that cannot be read; messages say why
  };
  std::string record;  // the path, as a folder's records are named under it
  Status status = Status::kOk;
  std::int64_t transactions = 0;  // transaction blocks read
  std::int64_t interactions = 0;  // interactions in them
  // kDamaged: the damaged block (the header block is 1), its byte offset,
  // and the damage in words ("CRC mismatch").
  std::int64_t block = 0;
  std::int64_t offset = 0;
  std::string damage;
  // kDamaged: what salvage would keep; salvage_nothing when it would keep
  // nothing at all.
  std::int64_t salvage_transactions = 0;
  std::int64_t salvage_interactions = 0;
  bool salvage_nothing = false;
  // kDefects: the first defect, in words.
  std::string defect;
  // With known paths: the interactions whose path is not known, in order.
  std::vector<StaleInteraction> stale;
  // What the reading said (damage, defects, warnings, why it failed), one
  // message an entry, without the path.
  std::vector<std::string> messages;
};

// "ok", "damaged", "defects", "not-a-record", "failed".
VEK_API std::string_view StatusName(CheckedRecord::Status status);

struct CheckOptions {
  // A known-paths file (- for standard input): each record's interactions
  // whose path it does not hold are listed in stale. Empty: none.
  std::string known_paths;
};

// The records that paths name (files, and folders searched for records as
// vekrec searches them), checked in order. A path that cannot be read is a
// kFailed entry. A known-paths file that cannot be read checks nothing: the
// list is empty, with *error (when given) saying why.
VEK_API std::vector<CheckedRecord> Check(const std::vector<std::string>& paths,
                                 const CheckOptions& options = {}, std::string* error = nullptr);

}  // namespace v1
}  // namespace vek

#endif  // VEK_CHECK_H_
