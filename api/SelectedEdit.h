// One of the edits that need no ident (api/EditList.h: set-path,
// replace-prefix, set-event, set-data, delete, insert-before, insert-after)
// over the transactions of a record, one transaction block at a time, as a
// TransactionEditor runs one of vekrecord's tools: each interaction its
// selector selects is changed, left out, or gets the copies beside it; every
// other bloc goes on as its very bytes.
//
// An interaction changed is written again in the writers' form (its three
// fields with code 1, every length in its shortest form); a change that
// leaves it as it was is no change. A bloc the walk cannot read as an
// interaction, and whatever follows the end-of-transaction bloc, goes on as
// it is: defects are the walk's to report (api/EditChain.h runs one).
// Deleting every interaction of a transaction deletes the transaction, as
// -Delete does.
#ifndef VEK_SUITE_SELECTEDEDIT_H_
#define VEK_SUITE_SELECTEDEDIT_H_

#include <string>
#include <string_view>
#include <vector>

#include "engine/ToolVariables.h"
#include "engine/TransactionEditor.h"
#include "engine/TransactionWriter.h"
#include "run/Run.h"
#include "api/EditList.h"
#include "api/Selector.h"

namespace vek::suite {

class SelectedEdit {
 public:
  // edit outlives this; observer, when given, hears of every change.
  SelectedEdit(Run& run, const Edit& edit, ChangeObserver* observer);

  enum class Result { kDone, kRefused };
  // One transaction block; kRefused when a change is refused (its error
  // printed on the run's error output).
  Result Process(std::string_view block);

  bool Unchanged() const { return pass_ || writer_.Unchanged(); }
  // The block it became (empty: none), when not Unchanged().
  const std::string& Block() { return writer_.Finish(); }
  // The selector selected an interaction (and, for replace-prefix, its
  // path had the prefix) somewhere so far.
  bool Matched() const { return matched_; }

 private:
  // What becomes of one selected interaction. False when refused.
  bool Change(const SelectorFields& f, std::string_view bloc, std::size_t start,
              std::size_t end);
  bool NewPath(const SelectorFields& f, std::string* path, bool* touches);
  void Refuse(const std::string& explanation, std::string_view ident, const std::string& what);
  void Note(const ChangeNote& note) {
    if (observer_ != nullptr) observer_->OnChange(note);
  }

  Run& run_;
  const Edit& edit_;
  ChangeObserver* observer_;
  SelectorMatch match_;
  ToolVariables data_change_;  // set-data: the value as -ChangeData takes it
  std::string folded_old_;     // replace-prefix: OLD, lowered under -i
  // insert: the ident and path of each copy, for the notes
  std::vector<SelectorFields> copies_;
  TransactionWriter writer_;
  bool pass_ = false;
  bool matched_ = false;
  std::vector<DataItem> data_;
  std::string bloc_out_, new_path_, scratch_, old_text_;
};

}  // namespace vek::suite

#endif  // VEK_SUITE_SELECTEDEDIT_H_
