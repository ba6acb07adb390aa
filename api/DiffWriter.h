// What a comparison of two records finds, handed to a writer in the order
// of the records: the header fields that differ, then each interaction
// only in A, only in B, or in both with fields that differ
// (api/RecordCompare.h finds them; suite/DiffOutput.h prints them, and
// api/vek/Diff.h keeps them as values).
#ifndef VEK_API_DIFFWRITER_H_
#define VEK_API_DIFFWRITER_H_

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "record/BlockInteractions.h"

namespace vek::suite {

// One side of a data item that differs; absent where that side has none.
struct DiffItem {
  bool present = false;
  std::uint8_t code = 0;
  std::string_view payload;
};

// A field of two aligned interactions that differs.
struct FieldChange {
  enum Kind { kPath, kEvent, kData, kTransaction };
  Kind kind = kPath;
  std::string_view a, b;  // path, event, or "begins" / "continues"
  int number = 0;         // kData: the item's position, from 1
  DiffItem item_a, item_b;
};

struct DiffCounts {
  long long same = 0;     // aligned, nothing differs
  long long changed = 0;  // aligned, fields differ
  long long removed = 0;  // only in A
  long long added = 0;    // only in B
  long long header = 0;   // header fields that differ
};

class DiffWriter {
 public:
  virtual ~DiffWriter() = default;
  virtual void HeaderField(std::string_view field, std::string_view a, std::string_view b) = 0;
  virtual void Removed(int transaction, const BlocInteraction& interaction) = 0;
  virtual void Added(int transaction, const BlocInteraction& interaction) = 0;
  virtual void Changed(int transaction_a, int transaction_b, std::string_view ident,
                       std::span<const FieldChange> fields) = 0;
  // After the last: the counts, what was said about damage ("a" or "b",
  // the message), and the exit status.
  virtual void Finish(const DiffCounts& counts,
                      std::span<const std::pair<char, std::string>> damage, int status) = 0;
};

}  // namespace vek::suite

#endif  // VEK_API_DIFFWRITER_H_
