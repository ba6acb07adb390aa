// A record block made into the API's transaction: straight from the
// block's bytes for a plain transaction (interactions closed by "CEOB"),
// through the text forms' shape of its blocs for any other. The values of
// the transaction given are reused, so that reading a record allocates
// only while its transactions grow.
#ifndef VEK_API_RECORDREADERDECODE_H_
#define VEK_API_RECORDREADERDECODE_H_

#include <vector>

#include "record/RecordReader.h"
#include "textform/BlockShape.h"
#include "vek/Record.h"

namespace vek {
inline namespace v1 {

// The block's length size when it is longer than the fewest bytes; 0
// otherwise.
int LengthSizeOf(const vek::RecordBlock& block);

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

}  // namespace v1
}  // namespace vek

#endif  // VEK_API_RECORDREADERDECODE_H_
