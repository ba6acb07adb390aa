// The two forms of vekrec diff's output, fed in the order of the records:
// the header fields that differ, then each interaction only in A, only in
// B, or in both with fields that differ.
//
// Text, one line each, fields separated by tabs (suite/FieldText.h):
//
//   header  FIELD  A-VALUE  B-VALUE          vendor, tool, version, date
//   -  TRANSACTION  IDENT  PATH  EVENT       only in A (its transaction in A)
//   +  TRANSACTION  IDENT  PATH  EVENT       only in B (its transaction in B)
//   ~  TRANSACTION  IDENT  WHAT  A-VALUE  B-VALUE
//                                            in both (its transaction in A)
//
// where WHAT is "path", "event", "data N" (the Nth data item; its values
// are "TYPE: VALUE", api/DataValueText.h, or "-" where that side has no
// Nth item) or "transaction" (the interaction "begins" a transaction on
// one side and "continues" the one before on the other).
//
// JSON: one object; docs/vekrec.1 gives its members. HTML: one page.
#ifndef VEK_SUITE_DIFFOUTPUT_H_
#define VEK_SUITE_DIFFOUTPUT_H_

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/VEKOutput.h"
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

// by: "ident" or "path", for the JSON.
std::unique_ptr<DiffWriter> MakeTextDiffWriter(OutputBuffer& out);
std::unique_ptr<DiffWriter> MakeJsonDiffWriter(OutputBuffer& out, std::string_view a,
                                               std::string_view b, std::string_view by);
// One HTML page of the look of dump --html (suite/HtmlDiffWriter.cpp).
std::unique_ptr<DiffWriter> MakeHtmlDiffWriter(OutputBuffer& out, std::string_view a,
                                               std::string_view b, std::string_view by);
// Writes nothing: for a caller that wants the counts alone.
std::unique_ptr<DiffWriter> MakeSilentDiffWriter();

}  // namespace vek::suite

#endif  // VEK_SUITE_DIFFOUTPUT_H_
