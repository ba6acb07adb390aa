/*
 * Sorts the blocs of one block into interactions, end blocs and raw ones, with the items of them
 * all in one shared vector that each bloc refers to by index and count.
 */
#include "textform/BlockShape.h"

#include "platform/RecordFormat.h"

namespace vek::textform {

namespace fmt = vek::format;

bool TransactionShape::Take(const RecordBlock& block) {
  blocs_.clear();
  items_.clear();
  plain_ = false;
  if (block.code != fmt::kBlockType || !ScanMemoryForm(block.payload, &bloc_items_) ||
      bloc_items_.empty())
    return false;
  for (const MemoryItem& item : bloc_items_) {
    BlocShape b;
    b.code = item.code;
    b.bytes = item.payload;
    b.first = items_.size();
    if (item.code == fmt::kChar && AppendMemoryForm(item.payload, &items_) &&
        items_.size() > b.first && items_[b.first].code == fmt::kChar) {
      b.count = items_.size() - b.first;
      if (b.count == 1 && items_[b.first].payload.starts_with(fmt::kEndOfTransactionPrefix)) {
        b.kind = BlocShape::kEnd;
      } else if (b.count >= 3 && items_[b.first + 1].code == fmt::kChar &&
                 items_[b.first + 2].code == fmt::kChar) {
        b.kind = BlocShape::kInteraction;
      }
    }
    if (b.kind == BlocShape::kRaw) {
      // Drops what a refused bloc may have appended, so that the next bloc's items start where
      // this one's would have.
      items_.resize(b.first);
      b.count = 0;
    }
    blocs_.push_back(b);
  }
  // The end ident must equal the prefix here, though kEnd asks only that it begin with it: "CEOB2"
  // closes a transaction that is not plain.
  plain_ = !block.LongLength() && blocs_.size() >= 2 && blocs_.back().kind == BlocShape::kEnd &&
           EndIdent(blocs_.back()) == fmt::kEndOfTransactionPrefix;
  for (std::size_t i = 0; plain_ && i + 1 < blocs_.size(); ++i)
    plain_ = blocs_[i].kind == BlocShape::kInteraction;
  return true;
}

}  // namespace vek::textform
