/*
 * Runs each transaction block through a row of stages, one per edit, where a stage reads the
 * source block or the block that the last stage to change it made. A stage wraps one of two kinds
 * of editor behind the same few calls, so the loop in Process need not know which it has.
 */
#include "api/EditChain.h"

namespace vek::suite {
namespace {

// A tool's selector, as the editor asks it.
class SelectorFilter : public InteractionFilter {
 public:
  explicit SelectorFilter(const Selector& selector) : match_(selector) {}
  // Only kYes selects; any other result counts as not selected, with the reason, if there is one,
  // left in failure.
  bool Selects(std::string_view bloc, std::string* failure) override {
    return match_.SelectsBloc(bloc, failure) == SelectorMatch::Result::kYes;
  }

 private:
  SelectorMatch match_;
};

const ToolVariables kNoTool;

}  // namespace

// Exactly one of editor and selected is set. The editor is given a raw pointer to filter, which is
// declared first so that it is destroyed after the editor.
struct EditChain::Stage {
  std::unique_ptr<SelectorFilter> filter;
  std::unique_ptr<TransactionEditor> editor;
  std::unique_ptr<SelectedEdit> selected;

  bool Process(std::string_view block, int transactions) {
    // Told before each block, because a stage does not see the transactions that an earlier stage
    // left without a block and its own count would fall behind.
    if (editor) editor->StartAfter(transactions);
    if (editor) return editor->Process(block) == TransactionEditor::Result::kDone;
    return selected->Process(block) == SelectedEdit::Result::kDone;
  }
  bool Unchanged() const { return editor ? editor->Unchanged() : selected->Unchanged(); }
  std::string_view Block() { return editor ? editor->Block() : selected->Block(); }
  bool Matched() const { return editor ? editor->Matched() : selected->Matched(); }
};

EditChain::EditChain(Run& run, const std::vector<Edit>& edits,
                     const std::vector<ChangeObserver*>& observers) {
  if (!edits.empty() && edits[0].kind != EditKind::kTool)
    walk_ = std::make_unique<TransactionEditor>(run, kNoTool, /*build=*/false);
  for (std::size_t k = 0; k < edits.size(); ++k) {
    ChangeObserver* observer = k < observers.size() ? observers[k] : nullptr;
    auto stage = std::make_unique<Stage>();
    if (edits[k].kind == EditKind::kTool) {
      if (!edits[k].selector.Empty())
        stage->filter = std::make_unique<SelectorFilter>(edits[k].selector);
      stage->editor = std::make_unique<TransactionEditor>(run, edits[k].variables, /*build=*/true,
                                                          observer, stage->filter.get());
    } else {
      stage->selected = std::make_unique<SelectedEdit>(run, edits[k], observer);
    }
    stages_.push_back(std::move(stage));
  }
}

// Defined here, where Stage is complete, as the unique_ptrs to it need for their deletion.
EditChain::~EditChain() = default;

EditChain::Result EditChain::Process(std::string_view source, std::string_view* block,
                                     bool* unchanged) {
  const int before = transactions_++;
  if (walk_) {
    walk_->StartAfter(before);
    // The result is not looked at: the walk is there to report, and the stages decide whether the
    // record is refused.
    walk_->Process(source);
  }
  std::string_view current = source;
  *unchanged = true;
  for (const std::unique_ptr<Stage>& stage : stages_) {
    if (!stage->Process(current, before)) return Result::kRefused;
    // current stays as it was, so if only the second of three edits changes the block, the third
    // reads the second's block and *unchanged ends up false.
    if (stage->Unchanged()) continue;
    current = stage->Block();
    *unchanged = false;
    // With no block left the later edits are not run, so they cannot match this transaction
    // either.
    if (current.empty()) break;
  }
  *block = current;
  return Result::kDone;
}

bool EditChain::Matched(std::size_t k) const { return stages_[k]->Matched(); }

bool EditChain::AnyMatched() const {
  for (const std::unique_ptr<Stage>& stage : stages_)
    if (stage->Matched()) return true;
  return false;
}

}  // namespace vek::suite
