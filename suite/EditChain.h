// A list of edits over the transactions of one record in one pass: each
// transaction block goes through the editor of the first edit, the block it
// becomes through the editor of the second, and so on; a transaction that
// an edit leaves without a block goes no further. Every edit has its own
// editor (engine/TransactionEditor.h) with its own variables and counts, so
// the result is the chain of single vekrecord runs, one edit after the
// other, each on the target of the one before.
#ifndef VEK_SUITE_EDITCHAIN_H_
#define VEK_SUITE_EDITCHAIN_H_

#include <memory>
#include <string_view>
#include <vector>

#include "engine/TransactionEditor.h"
#include "run/Run.h"
#include "suite/EditList.h"

namespace vek::suite {

class EditChain {
 public:
  // edits and observers (one for each edit, or null) outlive the chain.
  EditChain(Run& run, const std::vector<Edit>& edits,
            const std::vector<ChangeObserver*>& observers);

  enum class Result {
    kDone,     // the block went through every edit
    kRefused,  // an edit refused a change (its error printed): the record fails
  };
  // One transaction block. After kDone: *unchanged when the block goes on
  // as the source block itself; otherwise *block is what it became (empty:
  // no block), a view valid until the next call.
  Result Process(std::string_view source, std::string_view* block, bool* unchanged);

  // Edit k met its condition somewhere so far.
  bool Matched(std::size_t k) const { return editors_[k]->Matched(); }
  bool AnyMatched() const;

 private:
  std::vector<std::unique_ptr<TransactionEditor>> editors_;
};

}  // namespace vek::suite

#endif  // VEK_SUITE_EDITCHAIN_H_
