/*
 * Feeds a transaction block through one editor after another, each reading the block the last
 * change left, until every edit has run, one refuses, or the block is gone.
 */
#include "suite/EditChain.h"

namespace vek::suite {

EditChain::EditChain(Run& run, const std::vector<Edit>& edits,
                     const std::vector<ChangeObserver*>& observers) {
  // Edits past the end of a shorter observers list get a null observer.
  for (std::size_t k = 0; k < edits.size(); ++k)
    editors_.push_back(std::make_unique<TransactionEditor>(
        run, edits[k].variables, /*build=*/true, k < observers.size() ? observers[k] : nullptr));
}

EditChain::Result EditChain::Process(std::string_view source, std::string_view* block,
                                     bool* unchanged) {
  std::string_view current = source;
  *unchanged = true;
  for (const std::unique_ptr<TransactionEditor>& editor : editors_) {
    if (editor->Process(current) == TransactionEditor::Result::kRefused) return Result::kRefused;
    // current keeps its old view, so *block can point at an earlier editor's block.
    if (editor->Unchanged()) continue;
    current = editor->Block();
    *unchanged = false;
    if (current.empty()) break;
  }
  *block = current;
  return Result::kDone;
}

bool EditChain::AnyMatched() const {
  for (const std::unique_ptr<TransactionEditor>& editor : editors_)
    if (editor->Matched()) return true;
  return false;
}

}  // namespace vek::suite
