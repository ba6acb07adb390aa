// A list of edits over the transactions of one record in one pass: each
// transaction block goes through the first edit, the block it becomes
// through the second, and so on; a transaction that an edit leaves without
// a block goes no further. Every edit has its own editor with its own
// variables and counts, so the result is the chain of single runs, one edit
// after the other, each on the target of the one before.
//
// vekrecord's tools run in a TransactionEditor (engine/TransactionEditor.h),
// behind their selector when they have one; the edits that need no ident in
// a SelectedEdit (api/SelectedEdit.h). When the first edit is one of
// those, a walk of no tool reads each source block first, so that the run
// reports every defect vekrecord would.
#ifndef VEK_SUITE_EDITCHAIN_H_
#define VEK_SUITE_EDITCHAIN_H_

#include <memory>
#include <string_view>
#include <vector>

#include "engine/TransactionEditor.h"
#include "run/Run.h"
#include "api/EditList.h"
#include "api/SelectedEdit.h"

namespace vek::suite {

class EditChain {
 public:
  // edits and observers (one for each edit, or null) outlive the chain.
  EditChain(Run& run, const std::vector<Edit>& edits,
            const std::vector<ChangeObserver*>& observers);
  ~EditChain();

  enum class Result {
    kDone,     // the block went through every edit
    kRefused,  // an edit refused a change (its error printed): the record fails
  };
  // One transaction block. After kDone: *unchanged when the block goes on
  // as the source block itself; otherwise *block is what it became (empty:
  // no block), a view valid until the next call.
  Result Process(std::string_view source, std::string_view* block, bool* unchanged);

  // The chain takes the walk up behind this many source transactions. Each
  // editor numbers a transaction by its place in the source, whichever
  // edits it went through before.
  void StartAfter(int transactions) { transactions_ = transactions; }

  // Edit k met its condition somewhere so far.
  bool Matched(std::size_t k) const;
  bool AnyMatched() const;

 private:
  struct Stage;
  std::unique_ptr<TransactionEditor> walk_;  // reports the defects; or null
  std::vector<std::unique_ptr<Stage>> stages_;
  int transactions_ = 0;  // source transactions before the next block
};

}  // namespace vek::suite

#endif  // VEK_SUITE_EDITCHAIN_H_
