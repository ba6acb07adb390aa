#include "api/ApplyPass.h"

#include <iterator>
#include <memory>
#include <new>

#include "api/EditChain.h"
#include "api/SourceRecord.h"
#include "engine/TransactionWalk.h"
#include "platform/VEKString.h"
#include "record/VEKRecordStream.h"

namespace vek::suite {
namespace {

// The changes of one edit, noted as values.
class ChangeRecorder : public ChangeObserver {
 public:
  // transaction: the number of the source transaction being walked.
  ChangeRecorder(std::vector<AppliedChange>* noted, const int& transaction, std::size_t edit)
      : noted_(noted), transaction_(transaction), edit_(edit) {}

  void OnChange(const ChangeNote& n) override {
    // An edit that sets what is already there changes nothing.
    if (n.same) return;
    ++count;
    noted_->push_back({edit_, transaction_, n.kind, std::string(UpToNul(n.ident)),
                       std::string(UpToNul(n.old_text)), std::string(UpToNul(n.new_text)),
                       n.position, n.type});
  }

  std::int64_t count = 0;

 private:
  std::vector<AppliedChange>* noted_;
  const int& transaction_;
  std::size_t edit_;
};

// The edits over a record, or over one batch of its blocks, as the walk
// drives them: the chain, and its change lines with their counts.
class ChainVisitor : public BlockVisitor {
 public:
  ChainVisitor(Run& run, const std::vector<Edit>& edits, bool stop_at_change)
      : stop_at_change_(stop_at_change) {
    std::vector<ChangeObserver*> observers;
    for (std::size_t k = 0; k < edits.size(); ++k) {
      notes.push_back(std::make_unique<ChangeRecorder>(&noted, transaction_, k));
      observers.push_back(notes.back().get());
    }
    chain = std::make_unique<EditChain>(run, edits, observers);
  }

  void StartAfter(int transactions) override {
    transaction_ = transactions;
    chain->StartAfter(transactions);
  }
  Result Visit(std::string_view block) override {
    ++transaction_;
    if (chain->Process(block, &block_, &unchanged_) == EditChain::Result::kRefused)
      return Result::kRefused;
    return stop_at_change_ && Noted() ? Result::kStop : Result::kDone;
  }
  bool Unchanged() const override { return unchanged_; }
  std::string_view Block() override { return block_; }

  std::vector<AppliedChange> noted;  // the changes
  std::vector<std::unique_ptr<ChangeRecorder>> notes;  // for each edit
  std::unique_ptr<EditChain> chain;

 private:
  bool Noted() const {
    for (const auto& n : notes)
      if (n->count != 0) return true;
    return false;
  }

  bool stop_at_change_;
  int transaction_ = 0;
  std::string_view block_;
  bool unchanged_ = true;
};

// The visitors of one pass, and what they found, in the order of the record.
class ChainVisitors : public VisitorMaker {
 public:
  ChainVisitors(Pass* pass, const std::vector<Edit>& edits, bool stop_at_change)
      : pass_(pass), edits_(edits), stop_at_change_(stop_at_change) {}

  std::unique_ptr<BlockVisitor> Make(Run& run, bool) override {
    return std::make_unique<ChainVisitor>(run, edits_, stop_at_change_);
  }
  void Take(BlockVisitor& visitor) override {
    auto& v = static_cast<ChainVisitor&>(visitor);
    pass_->noted.insert(pass_->noted.end(), std::make_move_iterator(v.noted.begin()),
                        std::make_move_iterator(v.noted.end()));
    for (std::size_t k = 0; k < v.notes.size(); ++k) pass_->changes[k] += v.notes[k]->count;
    pass_->matched = pass_->matched || v.chain->AnyMatched();
  }

 private:
  Pass* pass_;
  const std::vector<Edit>& edits_;
  bool stop_at_change_;
};

}  // namespace

Pass RunPass(const std::vector<Edit>& edits, const std::string& path, const PassRequest& request) {
  Pass p;
  p.changes.assign(edits.size(), 0);
  SourceRecord source(path);
  if (source.Open() != SourceRecord::Opened::kYes) {
    p.outcome = Outcome::kFailed;
    p.errors = source.ErrorText();
    return p;
  }
  Run& run = source.run();
  run.read_threads = request.threads;
  ChainVisitors visitors(&p, edits, request.stop_at_change);
  std::unique_ptr<VEKRecordStream> target;
  try {
    if (!request.target.empty()) {
      run.target_name = request.target;
      target = std::make_unique<VEKRecordStream>(VEKRecordStream::kCapture, run);
      target->KeepHeaderOf(&source.stream());
      target->Open(VEKRecordStream::kCapture);
      source.DiscardOutput();
    }
    WalkOptions options;
    options.discard_output = true;
    p.stopped = WalkTransactions(run, source.stream(), target.get(), visitors, options) ==
                WalkEnd::kStopped;
  } catch (const RunAborted&) {
    // Said on the error output where it happened; the outcome is failed.
  } catch (const std::bad_alloc&) {
    run.outcome.ReportFailure();
    run.err->text().append("memory ran out\n");
  }
  if (!p.matched && !p.stopped) run.outcome.ReportNoMatch();
  if (target != nullptr) {
    if (run.outcome.Failed() ||
        (!request.publish_defects && run.outcome.Get() == Outcome::kDefects))
      target->Abandon();
    // A record that could not be written is framed on the error output.
    if (!target->Finish().ok()) run.outcome.ReportFailure();
  }
  p.outcome = run.outcome.Get();
  p.errors = source.ErrorText();
  return p;
}


}  // namespace vek::suite
