#include "engine/VEKRecordEngine.h"

#include "platform/VEKTrace.h"
#include "run/RunParameters.h"
#include "run/ToolTable.h"

VEKRecordEngine::VEKRecordEngine(vek::Run& r) : run(r) {
  char destination[16] = "STDOUT";
  int* flag = nullptr;
  run.trace_handle = traopen("RecordDebug", 0, &flag, destination, 255,
                             "System traces for debug mode ");
  // The switch is read once: a run does not change its mind half way.
  run.trace = flag != nullptr && *flag != 0;
}

int VEKRecordEngine::Run(const vek::ToolVariables& tool) {
  Tool = tool;
  if (run.trace) {
    if (Tool._PFindPath)
      traprint(run.trace_handle, vek::kTraceLevel, "Analyse _PFindPath= %s _PFindPathLg= %d\n",
               Tool._PFindPath->c_str(), static_cast<int>(Tool._PFindPath->size()));
    if (Tool._PNewPath)
      traprint(run.trace_handle, vek::kTraceLevel, "Analyse _PNewPath= %s _PNewPathLg= %d\n",
               Tool._PNewPath->c_str(), static_cast<int>(Tool._PNewPath->size()));
  }

  SourceStream = std::make_unique<VEKRecordStream>(VEKRecordStream::kReplay, run);
  int fd = SourceStream->Open(VEKRecordStream::kReplay);
  if (run.trace) traprint(run.trace_handle, vek::kTraceLevel, " open source fd = %d\n", fd);

  // The reading tools have no target.
  const vek::ToolRow* row = vek::FindTool(run.tool_mode);
  if (row == nullptr || row->writes_target) {
    TargetStream = std::make_unique<VEKRecordStream>(VEKRecordStream::kCapture, run);
    fd = TargetStream->Open(VEKRecordStream::kCapture);
    if (run.trace) traprint(run.trace_handle, vek::kTraceLevel, " open target fd = %d\n", fd);
  }

  return WalkTransactions();
}

void VEKRecordEngine::AbandonTarget() {
  if (TargetStream) TargetStream->Abandon();
}

VEKRecordEngine::~VEKRecordEngine() {
  if (SourceStream) SourceStream->Close();
  if (TargetStream) TargetStream->Close();
}
