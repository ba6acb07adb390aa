// vekrec diff of two records as a function: what differs, as values.
//
//   const vek::DiffResult d = vek::Diff("before.rec", "after.rec");
//   for (const vek::DiffChange& c : d.changes)
//     if (c.kind == vek::DiffChange::Kind::kRemoved) std::cout << "- " << c.ident << '\n';
//
// The interactions are aligned by their idents (or by their paths and
// events, by_path); then, in the order of the records, each interaction
// only in A (removed), only in B (added), and each aligned pair whose path,
// event, data items or place at the start of a transaction differ (changed)
// is a change. The header's vendor, tool and version are compared, its date
// only with compare_date. Texts are the records' bytes. Nothing is printed.
#ifndef VEK_DIFF_H_
#define VEK_DIFF_H_

#include <cstdint>
#include <string>
#include <vector>

#include "vek/Export.h"

namespace vek {
inline namespace v1 {

// A data item as the record holds it: its place (from 1), type code and
// bytes (numbers little-endian).
struct DiffDataItem {
  int num = 0;
  std::uint8_t code = 0;
  std::string bytes;
};

// A header field that differs: "vendor", "tool", "version" or "date".
struct DiffHeaderField {
  std::string field;
  std::string a, b;
};

// A field of two aligned interactions that differs.
struct DiffField {
  std::string field;  // "path", "event", "data" or "transaction"
  // path, event: the texts; transaction: "begins" or "continues".
  std::string a, b;
  // data: the item's place, and each side's item (absent where that side
  // has no item of that place).
  int num = 0;
  bool a_present = false, b_present = false;
  DiffDataItem item_a, item_b;
};

struct DiffChange {
  enum class Kind { kRemoved, kAdded, kChanged };
  Kind kind = Kind::kRemoved;
  // kRemoved, kAdded: the interaction and its transaction in its record.
  std::int64_t transaction = 0;
  std::string ident;  // kChanged too: the ident of A's interaction
  std::string path, event;
  std::vector<DiffDataItem> data;
  // kChanged: the transactions in A and in B, and what differs.
  std::int64_t transaction_a = 0, transaction_b = 0;
  std::vector<DiffField> fields;
};

// A message about one side: 'a' or 'b', its record, what is said (damage,
// an interaction that cannot be read whole; the readable part is compared).
struct DiffMessage {
  char side = 'a';
  std::string record;
  std::string message;
};

struct DiffResult {
  std::string record_a, record_b;
  std::string by;  // "ident" or "path"
  std::vector<DiffHeaderField> header;
  std::vector<DiffChange> changes;
  std::int64_t same = 0, changed = 0, removed = 0, added = 0, header_fields = 0;
  std::vector<DiffMessage> messages;
  // 0 nothing differs; 4 something differs; 3 either record is damaged or
  // has an interaction that cannot be read whole; 1 they could not be
  // compared, error says why (its record and the reason); 2 a folder holds
  // no record or more than one.
  int exit_status = 0;
  std::string error_record, error;
};

struct DiffOptions {
  bool by_path = false;
  bool compare_date = false;
};

// a and b: record files, or folders that hold exactly one record each (a
// record folder NAME.rec and its capture.rec).
VEK_API DiffResult Diff(const std::string& a, const std::string& b, const DiffOptions& options = {});

// "removed", "added", "changed".
VEK_API const char* KindName(DiffChange::Kind kind);

}  // namespace v1
}  // namespace vek

#endif  // VEK_DIFF_H_
