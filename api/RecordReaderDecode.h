// A record block made into the API's transaction: straight from the
// block's bytes for a plain transaction (interactions closed by "CEOB"),
// through the text forms' shape of its blocs for any other. The values of
// the transaction given are reused, so that reading a record allocates
// only while its transactions grow.
#ifndef VEK_API_RECORDREADERDECODE_H_
#define VEK_API_RECORDREADERDECODE_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "record/RecordReader.h"
#include "textform/BlockShape.h"
#include "vek/Record.h"
#include "vek/RecordView.h"

namespace vek {
inline namespace v1 {

// The block's length size when it is longer than the fewest bytes; 0
// otherwise.
int LengthSizeOf(const vek::RecordBlock& block);

// The interactions of plain transactions as views into their blocks.
struct PlainViews {
  std::vector<InteractionView> interactions;

  void Clear() { interactions.clear(); }
};

// Appends the interactions of a plain transaction (interactions closed by
// the end bloc "CEOB", its length in the fewest bytes) to *views, straight
// from the block's payload. False, *views as it was, when the block is
// anything else. TransactionDecoder reads plain transactions into values
// by the same parser.
bool DecodePlainViews(const vek::RecordBlock& block, PlainViews* views);

// Appends views of the interactions of t, seen in its values.
void AppendViewsOfValues(const Transaction& t, std::vector<InteractionView>* views);

// One decoder a thread: it keeps scratch memory from block to block.
class TransactionDecoder {
 public:
  // Fills *t from block (its number set by the caller).
  void Take(const vek::RecordBlock& block, Transaction* t);

  // Elements taken off the values, kept for the next transactions.
  struct Spares {
    std::vector<Interaction> interactions;
    std::vector<Item> items;
  };

 private:
  textform::TransactionShape shape_;
  Spares spares_;
};

// The views of a run of blocks (a chunk of a file), every form of
// transaction: plain ones straight from their bytes, any other decoded
// into values (TransactionDecoder) and seen through them. The memory is
// kept from run to run.
class BlockViews {
 public:
  void Clear();
  // Adds the transaction of block (its number set); the views are ready
  // once Finish has been called, valid until the next Clear, as long as
  // the blocks' bytes.
  void Add(const vek::RecordBlock& block);
  void Finish();

  const std::vector<TransactionView>& transactions() const { return transactions_; }

 private:
  std::vector<TransactionView> transactions_;
  std::vector<std::size_t> first_interaction_;  // one a transaction
  std::vector<std::size_t> full_of_;            // one a transaction: its place in full_, or kNone
  std::vector<std::size_t> ends_;               // Finish's scratch
  PlainViews views_;
  std::vector<Transaction> full_;  // the transactions of other forms; full_used_ of them in use
  std::size_t full_used_ = 0;
  TransactionDecoder decoder_;
};

}  // namespace v1
}  // namespace vek

#endif  // VEK_API_RECORDREADERDECODE_H_
