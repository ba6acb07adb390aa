#include "engine/VEKRecordEngine.h"

#include "engine/SourcePrologue.h"
#include "engine/TransactionEditor.h"
#include "engine/TransactionWalk.h"
#include "platform/VEKTrace.h"
#include "run/RunParameters.h"
#include "run/ToolTable.h"

namespace {

// The tool's editor, as the walk drives it.
class ToolVisitor : public vek::BlockVisitor {
 public:
  ToolVisitor(vek::Run& run, const vek::ToolVariables& tool, bool build)
      : editor_(run, tool, build) {}
  void StartAfter(int transactions) override { editor_.StartAfter(transactions); }
  Result Visit(std::string_view block) override {
    return editor_.Process(block) == vek::TransactionEditor::Result::kDone ? Result::kDone
                                                                          : Result::kRefused;
  }
  bool Unchanged() const override { return editor_.Unchanged(); }
  std::string_view Block() override { return editor_.Block(); }
  bool Matched() const { return editor_.Matched(); }

 private:
  vek::TransactionEditor editor_;
};

class ToolVisitors : public vek::VisitorMaker {
 public:
  explicit ToolVisitors(const vek::ToolVariables& tool) : tool_(tool) {}
  std::unique_ptr<vek::BlockVisitor> Make(vek::Run& run, bool build) override {
    return std::make_unique<ToolVisitor>(run, tool_, build);
  }
  void Take(vek::BlockVisitor& visitor) override {
    matched = matched || static_cast<ToolVisitor&>(visitor).Matched();
  }

  bool matched = false;  // an interaction met the tool's condition

 private:
  const vek::ToolVariables& tool_;
};

}  // namespace

VEKRecordEngine::VEKRecordEngine(vek::Run& r) : run_(r) {
  char destination[16] = "STDOUT";
  int* flag = nullptr;
  run_.trace_handle = traopen("RecordDebug", 0, &flag, destination, 255,
                              "System traces for debug mode ");
  // The switch is read once: a run does not change its mind half way.
  run_.trace = flag != nullptr && *flag != 0;
}

vek::Status VEKRecordEngine::Run(const vek::ToolVariables& tool) {
  tool_ = tool;
  if (run_.trace) {
    if (tool_._PFindPath)
      traprint(run_.trace_handle, vek::kTraceLevel, "Analyse _PFindPath= %s _PFindPathLg= %d\n",
               tool_._PFindPath->c_str(), static_cast<int>(tool_._PFindPath->size()));
    if (tool_._PNewPath)
      traprint(run_.trace_handle, vek::kTraceLevel, "Analyse _PNewPath= %s _PNewPathLg= %d\n",
               tool_._PNewPath->c_str(), static_cast<int>(tool_._PNewPath->size()));
  }

  try {
    source_ = std::make_unique<VEKRecordStream>(VEKRecordStream::kReplay, run_);
    int fd = source_->Open(VEKRecordStream::kReplay);
    vek::PrintSourcePrologue(run_, *source_);
    if (run_.trace) traprint(run_.trace_handle, vek::kTraceLevel, " open source fd = %d\n", fd);

    // The reading tools have no target.
    const vek::ToolRow* row = vek::FindTool(run_.tool_mode);
    if (row == nullptr || row->writes_target) {
      target_ = std::make_unique<VEKRecordStream>(VEKRecordStream::kCapture, run_);
      fd = target_->Open(VEKRecordStream::kCapture);
      if (run_.trace) traprint(run_.trace_handle, vek::kTraceLevel, " open target fd = %d\n", fd);
    }
  } catch (const vek::RunAborted&) {
    AbandonTarget();
    return vek::Status::Aborted("the record cannot be opened");
  }

  const bool dump = run_.tool_mode == vek::kToolCheck;
  // The -Check document's frame around the transactions.
  vek::TransactionEditor frame(run_, tool_, false);
  if (dump) frame.StartDump();
  ToolVisitors visitors(tool_);
  // The block of every transaction is built for a target; with tracing on
  // also without one, since the traces give its sizes.
  vek::WalkOptions options;
  options.build = run_.trace;
  switch (vek::WalkTransactions(run_, *source_, target_.get(), visitors, options)) {
    case vek::WalkEnd::kDone:
    case vek::WalkEnd::kStopped:
      break;
    case vek::WalkEnd::kRefused:
      return vek::Status::InvalidArgument("a change was refused");
    case vek::WalkEnd::kAborted:
      return vek::Status::Aborted("the record ended the run");
  }
  if (dump) frame.EndDump();
  // A find that listed nothing, an edit whose condition nothing met: the
  // answer is no. -Check lists every interaction, even of an empty record.
  if (!visitors.matched && !dump) run_.outcome.ReportNoMatch();
  return vek::Status::Ok();
}

vek::Status VEKRecordEngine::Finish() {
  if (run_.outcome.Failed()) AbandonTarget();
  vek::Status status;
  if (source_) status.Update(source_->Finish());
  if (target_) status.Update(target_->Finish());
  source_.reset();
  target_.reset();
  return status;
}

void VEKRecordEngine::AbandonTarget() {
  if (target_) target_->Abandon();
}

VEKRecordEngine::~VEKRecordEngine() {
  // Not finished: nothing is published (the stream abandons what it was
  // writing when it goes unclosed).
  AbandonTarget();
}
