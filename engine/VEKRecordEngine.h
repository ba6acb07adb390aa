// VEKRecordEngine: one run of one tool over one source record.
//
// ExecuteTools creates it after the command line has been accepted, calls
// Run once, then Finish, whose Status says whether the target was
// published, and destroys it. The engine owns its streams for the length
// of the run; everything the walk needs it holds in reusable buffers, so
// that memory stays flat whatever the size of the record.
#ifndef VEK_ENGINE_VEKRECORDENGINE_H_
#define VEK_ENGINE_VEKRECORDENGINE_H_

#include <memory>

#include "engine/ToolVariables.h"
#include "platform/Status.h"
#include "record/VEKRecordStream.h"
#include "run/Run.h"

class VEKRecordEngine {
 public:
  // Opens the "RecordDebug" trace channel. The run gives the tool, the
  // names and the outputs, and receives the outcome.
  explicit VEKRecordEngine(vek::Run& run);
  // A target that Finish did not publish is abandoned.
  ~VEKRecordEngine();

  VEKRecordEngine(const VEKRecordEngine&) = delete;
  VEKRecordEngine& operator=(const VEKRecordEngine&) = delete;

  // Takes the tool's variables, opens the streams, walks the record
  // (engine/TransactionWalk.h). Ok when the walk reached the record's end
  // (the run's outcome tells defects and no match); InvalidArgument when a
  // change was refused; Aborted when the record could not be opened or
  // ended the run. Every failure is framed on the run's error output and
  // fails the run's outcome; the target is then abandoned.
  vek::Status Run(const vek::ToolVariables& tool);

  // The end of the run: releases the source and publishes the target,
  // unless the run failed (it is then abandoned). The Status of the
  // publishing: an IOError, framed and failing the run, when the target
  // could not be published.
  vek::Status Finish();

  // Drops the target being written: nothing is published.
  void AbandonTarget();

 private:
  vek::Run& run_;
  vek::ToolVariables tool_;
  std::unique_ptr<VEKRecordStream> source_;  // replay
  std::unique_ptr<VEKRecordStream> target_;  // capture; null for the
                                             // reading tools
};

#endif  // VEK_ENGINE_VEKRECORDENGINE_H_
