// How a transaction block is shown by the text forms (the XML text form,
// the JSON Lines form, the HTML view): each bloc item sorted by the form
// it can be shown in without losing a byte.
//
//   interaction  a code 1 bloc in memory form (lengths in the shortest
//                form) of at least three items whose first three, ident,
//                path and event, have code 1; the rest are its data items
//   end          a code 1 bloc in memory form of one code 1 item that
//                begins with "CEOB": an end-of-transaction bloc
//   raw          any other bloc, shown as its bytes
//
// A block is a transaction when it is a memory form (lengths in the
// shortest form) of at least one item, with code 1. It is *plain* when it is
// what the writers make: interactions closed by one end bloc "CEOB", and its
// length in the shortest form; a plain transaction is shown as its
// interactions alone, the others with every bloc. A form that cannot carry
// the ident of an end bloc as it is (the XML form takes plain text only)
// shows that bloc by its bytes, as a raw one.
#ifndef VEK_TEXTFORM_BLOCKSHAPE_H_
#define VEK_TEXTFORM_BLOCKSHAPE_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "record/MemoryForm.h"
#include "textform/RecordBlocks.h"

namespace vek::textform {

struct BlocShape {
  enum Kind { kInteraction, kEnd, kRaw };
  Kind kind = kRaw;
  std::uint8_t code = 1;   // of the bloc item
  std::string_view bytes;  // the bloc item's payload
  std::size_t first = 0;   // its items in the shape's items (kInteraction, kEnd)
  std::size_t count = 0;
};

// The blocs of one block. Reused from block to block, so that memory is
// allocated only when a block has more items than any before it. The views
// point into the block's payload.
class TransactionShape {
 public:
  // False when the block is not a transaction (it is then shown as a raw
  // block).
  bool Take(const RecordBlock& block);

  const std::vector<BlocShape>& blocs() const { return blocs_; }
  std::span<const MemoryItem> ItemsOf(const BlocShape& b) const {
    return std::span<const MemoryItem>(items_.data() + b.first, b.count);
  }
  // The ident of an end bloc.
  std::string_view EndIdent(const BlocShape& b) const { return items_[b.first].payload; }
  // True when the block taken is a plain transaction.
  bool plain() const { return plain_; }

 private:
  std::vector<MemoryItem> bloc_items_;
  std::vector<BlocShape> blocs_;
  std::vector<MemoryItem> items_;
  bool plain_ = false;
};

}  // namespace vek::textform

#endif  // VEK_TEXTFORM_BLOCKSHAPE_H_
