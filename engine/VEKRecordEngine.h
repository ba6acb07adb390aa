// VEKRecordEngine: one run of one tool over one source record.
//
// ExecuteTools creates it after the command line has been accepted, calls
// Run once and destroys it. The engine owns its streams for the length of
// the run; everything the walk needs it holds in reusable buffers, so that
// memory stays flat whatever the size of the record.
#ifndef VEK_ENGINE_VEKRECORDENGINE_H_
#define VEK_ENGINE_VEKRECORDENGINE_H_

#include <memory>

#include "engine/ToolVariables.h"
#include "record/VEKRecordStream.h"
#include "run/Run.h"

class VEKRecordEngine {
 public:
  // Opens the "RecordDebug" trace channel. The run gives the tool, the
  // names and the outputs, and receives the outcome.
  explicit VEKRecordEngine(vek::Run& run);
  ~VEKRecordEngine();

  VEKRecordEngine(const VEKRecordEngine&) = delete;
  VEKRecordEngine& operator=(const VEKRecordEngine&) = delete;

  // Takes the tool's variables, opens the streams, walks the record.
  // Returns the walk's result. A record that cannot be opened or read ends
  // the run with vek::RunAborted.
  int Run(const vek::ToolVariables& tool);

  // The walk over the source's transactions (engine/WalkTransactions.cpp).
  int WalkTransactions();
  // The walk in run.read_threads threads besides this one
  // (engine/WalkInThreads.cpp); true when an interaction met the tool's
  // condition. *refused_change: an edit was refused, the target abandoned
  // and the run failed.
  bool WalkInThreads(bool* refused_change);

  // Drops the target being written: nothing is published.
  void AbandonTarget();

  vek::Run& run;
  vek::ToolVariables Tool;
  std::unique_ptr<VEKRecordStream> SourceStream;  // replay
  std::unique_ptr<VEKRecordStream> TargetStream;  // capture; null for the
                                                  // reading tools
};

#endif  // VEK_ENGINE_VEKRECORDENGINE_H_
