// VEKRecordEngine: one run of one tool over one source record.
//
// ExecuteTools creates it after the command line has been accepted, calls
// Run once and destroys it. The engine owns its streams and archives for the
// length of the run; blocks allocated during the walk are collected in
// DataBlocks (and ChangedDataBlocks) and freed by the destructor.
#ifndef VEK_ENGINE_VEKRECORDENGINE_H_
#define VEK_ENGINE_VEKRECORDENGINE_H_

#include "platform/VEKRawCollPV.h"
#include "record/VEKRecordArchive.h"
#include "record/VEKRecordStream.h"

class VEKRecordEngine {
 public:
  VEKRecordEngine();  // opens the "RecordDebug" trace channel
  ~VEKRecordEngine();

  VEKRecordEngine(const VEKRecordEngine&) = delete;
  VEKRecordEngine& operator=(const VEKRecordEngine&) = delete;

  // Sets the tool variables from RunParameters, opens the streams, walks the
  // record. Returns the walk's result.
  int Run();

  // The walk over the source's transactions (engine/WalkTransactions.cpp).
  int WalkTransactions();

  VEKRecordArchive* BlocArchive = nullptr;         // reader over one bloc
  VEKRecordStream* SourceStream = nullptr;         // replay, owned
  VEKRecordStream* TargetStream = nullptr;         // capture, owned
  VEKRecordArchive* TransactionArchive = nullptr;  // reader over one block
  VEKRecordArchive* OutputArchive = nullptr;       // writer of one block
  VEKRawCollPV DataBlocks;  // heap blocks of the run, freed by ~VEKRecordEngine
};

#endif  // VEK_ENGINE_VEKRECORDENGINE_H_
