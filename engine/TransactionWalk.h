// The walk over a record's transaction blocks, as every editing and
// reading pass runs it: each block read from the source goes to a visitor,
// which decides what becomes of it and reports (engine/TransactionEditor
// for vekrecord's tools, the edit chain for vekrec apply); the block it
// becomes goes into the target, where there is one: an unchanged block in
// the very item it was read in, with the CRC its reader checked, a changed
// one written again. A refusal abandons the target: nothing of it is
// published.
//
// With run.read_threads above 0, traces off and an output that is not a
// terminal, the blocks are walked in batches on worker threads, each batch
// with a visitor of its own, and the outputs and the target written in the
// order of the record: byte for byte what the walk in one thread gives.
//
// A walk holds no state beyond its call: walks of different records may
// go on in different threads at once.
#ifndef VEK_ENGINE_TRANSACTIONWALK_H_
#define VEK_ENGINE_TRANSACTIONWALK_H_

#include <cstddef>
#include <memory>
#include <string_view>

#include "record/VEKRecordStream.h"
#include "run/Run.h"

namespace vek {

// The walk in threads hands the blocks on in batches that end with the
// block that brings them to this many bytes or more: with a target, whose
// batches also carry the blocks they become, larger ones (the reading
// thread hands on fewer), and without one smaller ones, which hold less
// memory.
inline constexpr std::size_t kEditBatchBytes = std::size_t{192} << 10;
inline constexpr std::size_t kReadBatchBytes = std::size_t{64} << 10;

// What a walk does with each transaction block.
class BlockVisitor {
 public:
  virtual ~BlockVisitor() = default;

  enum class Result {
    kDone,     // the block was walked; Unchanged() and Block() say what it became
    kRefused,  // a change was refused (its error printed): the run fails
    kStop,     // the block was walked and the visitor needs no more: the
               // walk ends here, this block not written
  };
  // The visitor takes the walk up behind this many transactions (those of
  // the batches before its own).
  virtual void StartAfter(int transactions) = 0;
  // One transaction block. A record malformed beyond repair ends the run
  // with vek::RunAborted, which the walk takes.
  virtual Result Visit(std::string_view block) = 0;
  // After kDone: the block goes on as read, or as Block() (empty: no block;
  // a view valid until the next Visit).
  virtual bool Unchanged() const = 0;
  virtual std::string_view Block() = 0;
};

// The visitors of one walk: one for the walk in one thread, one for each
// batch in threads (a batch may be walked twice: the first visitor is then
// dropped unheard).
class VisitorMaker {
 public:
  virtual ~VisitorMaker() = default;
  // A visitor over run's outputs and outcome; build: it makes the blocks.
  virtual std::unique_ptr<BlockVisitor> Make(Run& run, bool build) = 0;
  // A visitor's walk is over: what it found joins the walk's, in the order
  // of the record.
  virtual void Take(BlockVisitor& visitor) = 0;
};

enum class WalkEnd {
  kDone,     // every block walked to the end of the record
  kRefused,  // a change was refused: the run failed, the target abandoned
  kStopped,  // a visitor asked to stop
  kAborted,  // the record ended the run (its error printed, the run failed)
};

struct WalkOptions {
  // The visitors' console output is of no use to the caller: it is dropped
  // as it comes instead of going to run.out.
  bool discard_output = false;
  // Make the blocks even without a target (the traces give their sizes).
  bool build = false;
};

// Walks source (a replay stream opened on run) into target (a capture
// stream opened on run, or null). What the stream says as it reads
// (damage) and what the visitors print go to run's outputs in the order
// of the one-thread walk.
WalkEnd WalkTransactions(Run& run, VEKRecordStream& source, VEKRecordStream* target,
                         VisitorMaker& maker, const WalkOptions& options = {});

}  // namespace vek

#endif  // VEK_ENGINE_TRANSACTIONWALK_H_
