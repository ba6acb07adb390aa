// The one walk over a record's transaction blocks (engine/TransactionWalk.h):
// in the caller's thread, or in batches on worker threads.
//
// The walk in threads: the caller's thread reads the blocks and hands them
// on in batches; worker threads walk each batch with a visitor of its own
// into memory, and with a target also take the block each transaction
// becomes, with its CRC; the batches' output, and their blocks into the
// target, are written in the order of the record
// (platform/VEKOrderedPipeline.h). The output and the target are byte for
// byte those of the walk in one thread:
//
// - a visitor carries nothing from one transaction to the next but the
//   transaction's number, and each batch is given the number it starts at;
// - a batch whose walk wrote to the error output, ended the run, refused a
//   change or stopped is walked once more where the output is written,
//   straight into the run's outputs and the target, so that the lines of
//   both streams keep their order (damaged records only pay for this); a
//   refusal there ends the walk as it does in one thread, nothing
//   published;
// - what the source stream says as it reads (damage) is held back until
//   the blocks read before it have been written about;
// - a block that no visitor changed goes into the target in the item it
//   was read in, with the CRC its reader checked.
#include <atomic>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/TransactionWalk.h"
#include "platform/VEKOrderedPipeline.h"
#include "platform/VEKTrace.h"
#include "run/RunParameters.h"

namespace vek {
namespace {

// Blocks are handed on in batches of about kEditBatchBytes or
// kReadBatchBytes (engine/TransactionWalk.h); no more than kBytesInHand of
// them are read ahead of what has been written.
constexpr std::size_t kBytesInHand = std::size_t{4} << 20;
// An edit's batches beyond one a worker, so that the reading thread fills
// the next while the workers walk theirs and one is being written.
constexpr std::size_t kEditSpareBatches = 2;
// A batch that held a very large block gives its memory back.
constexpr std::size_t kBatchKeep = std::size_t{1} << 20;

using BlockItem = VEKRecordStream::BlockItem;

struct Batch {
  std::string blocks;             // the blocks, one after the other
  std::vector<std::size_t> ends;  // where each ends in blocks
  std::vector<BlockItem> read;    // how each was read (with a target)
  int first = 0;                  // the transactions before the batch
  std::string said_before;        // the stream's errors before its first block

  // The walk's result in a worker.
  OutputBuffer out;
  OutputBuffer err;
  RunOutcome outcome;
  std::unique_ptr<BlockVisitor> visitor;
  bool again = false;  // it is walked once more, straight into the outputs
  // With a target: the file items of the blocks it becomes, as the target
  // takes them in one write.
  std::string items;

  std::string_view Block(std::size_t i) const {
    const std::size_t start = i == 0 ? 0 : ends[i - 1];
    return std::string_view(blocks).substr(start, ends[i] - start);
  }
  void Add(const char* block, int length) {
    blocks.append(block, static_cast<std::size_t>(length));
    ends.push_back(blocks.size());
  }
  bool Empty() const { return ends.empty() && said_before.empty(); }
  void Reset(int transactions, std::size_t batch_bytes) {
    if (blocks.capacity() > kBatchKeep) std::string().swap(blocks);
    if (items.capacity() > kBatchKeep) std::string().swap(items);
    blocks.clear();
    // An edit's batch: room for it and the block that ends it, as a rule,
    // so that the blocks are not moved as it fills.
    if (batch_bytes >= kEditBatchBytes) blocks.reserve(batch_bytes + batch_bytes / 4);
    ends.clear();
    read.clear();
    first = transactions;
    said_before.clear();
    out.text().clear();
    err.text().clear();
    outcome = RunOutcome();
    visitor.reset();
    again = false;
    items.clear();
  }
};

// Walks the batch's blocks with visitor. put(i) hears of block i after it
// was walked to its end (the visitor's Unchanged() and Block() tell what
// it became).
template <typename Put>
WalkEnd WalkBatch(BlockVisitor& visitor, const Batch& b, Put put) {
  visitor.StartAfter(b.first);
  try {
    for (std::size_t i = 0; i < b.ends.size(); ++i) {
      switch (visitor.Visit(b.Block(i))) {
        case BlockVisitor::Result::kDone: break;
        case BlockVisitor::Result::kRefused: return WalkEnd::kRefused;
        case BlockVisitor::Result::kStop: return WalkEnd::kStopped;
      }
      put(i);
    }
  } catch (const RunAborted&) {
    return WalkEnd::kAborted;
  }
  return WalkEnd::kDone;
}

// A run for a batch's visitor: the walk's own but for its outputs.
Run BatchRun(const Run& run, OutputBuffer* out, OutputBuffer* err) {
  Run r;
  r.tool_mode = run.tool_mode;
  r.source_name = run.source_name;
  r.target_name = run.target_name;
  r.test_input = run.test_input;
  r.out = out;
  r.err = err;
  return r;
}

WalkEnd WalkInThreads(Run& run, VEKRecordStream& source, VEKRecordStream* target,
                      VisitorMaker& maker, const WalkOptions& options) {
  OutputBuffer& out = *run.out;
  OutputBuffer& err = *run.err;
  // What the stream prints while reading waits here for its turn.
  OutputBuffer said;
  run.err = &said;
  const bool build = target != nullptr;
  const std::size_t batch_bytes = build ? kEditBatchBytes : kReadBatchBytes;

  RunOutcome walked;  // of the batches, as they are written
  std::atomic<bool> stop{false};  // a batch ended the walk: read no further
  WalkEnd end = WalkEnd::kDone;   // how, once stop
  std::exception_ptr failure;     // what ended it, other than RunAborted

  auto make = [&](Batch& b, std::size_t) {
    Run r = BatchRun(run, &b.out, &b.err);
    // The block each transaction becomes, in its file item with the CRC:
    // an unchanged one in the item it was read in.
    bool taken = true;
    auto put = [&b, &taken, build](std::size_t i) {
      if (!build) return;
      const bool unchanged = b.visitor->Unchanged();
      const std::string_view block = unchanged ? b.Block(i) : b.visitor->Block();
      if (block.empty()) return;  // every bloc was left out
      const BlockItem item = VEKRecordStream::ItemToWrite(block, unchanged ? &b.read[i] : nullptr);
      taken = taken && VEKRecordStream::AppendBlockItem(&b.items, block, item);
    };
    try {
      b.visitor = maker.Make(r, build || options.build);
      // A block the target would not take fails the record where the
      // target is written: the second walk.
      b.again = WalkBatch(*b.visitor, b, put) != WalkEnd::kDone || !b.err.text().empty() ||
                !taken;
    } catch (...) {
      b.again = true;  // memory ran out, say: the second walk tells
    }
    b.outcome = r.outcome;
  };
  auto emit = [&](Batch& b) {
    if (stop.load()) return;
    if (!b.said_before.empty()) {
      err.Append(b.said_before);
      err.Flush();
    }
    if (!b.again) {
      if (!options.discard_output) out.Write(b.out.text().view());
      walked.Merge(b.outcome);
      maker.Take(*b.visitor);
      if (build) target->WriteBlockItems(&b.items);
      return;
    }
    // Once more, as the walk in one thread goes.
    b.visitor.reset();
    b.out.text().clear();
    Run r = BatchRun(run, options.discard_output ? &b.out : &out, &err);
    WalkEnd batch_end = WalkEnd::kDone;
    try {
      std::unique_ptr<BlockVisitor> visitor = maker.Make(r, build || options.build);
      auto put = [&](std::size_t i) {
        if (options.discard_output) b.out.text().clear();
        if (!build) return;
        if (visitor->Unchanged()) {
          target->WriteBlockItem(b.Block(i),
                                 VEKRecordStream::ItemToWrite(b.Block(i), &b.read[i]));
        } else if (const std::string_view block = visitor->Block(); !block.empty()) {
          target->WriteBlock(block.data(), static_cast<int>(block.size()));
        }
      };
      batch_end = WalkBatch(*visitor, b, put);
      maker.Take(*visitor);
    } catch (...) {
      failure = std::current_exception();
      stop.store(true);
    }
    if (batch_end == WalkEnd::kRefused) {
      // Nothing of a run that refused a change is published.
      r.outcome.ReportFailure();
      if (target != nullptr) target->Abandon();
    }
    if (batch_end != WalkEnd::kDone) {
      end = batch_end;
      stop.store(true);
    }
    walked.Merge(r.outcome);
  };

  std::exception_ptr reading_failure;
  {
    // An edit's batches are larger: fewer of them, to hold no more memory.
    OrderedPipeline<Batch> pipeline(run.read_threads, kBytesInHand, make, emit,
                                    build ? run.read_threads + kEditSpareBatches : 0);
    int transactions = 0;
    Batch* b = &pipeline.Next();
    b->Reset(transactions, batch_bytes);
    try {
      while (!stop.load()) {
        char* block = nullptr;
        int length = 0;
        if (source.ReadBlock(&block, &length) != VEKRecordStream::kDone) break;
        if (!said.text().empty()) {
          // Said before this block: after the blocks before it.
          if (!b->Empty()) {
            pipeline.Submit(b->blocks.size());
            b = &pipeline.Next();
            b->Reset(transactions, batch_bytes);
          }
          b->said_before = said.Take();
        }
        b->Add(block, length);
        if (build) b->read.push_back(source.LastBlockItem());
        ++transactions;
        if (b->blocks.size() >= batch_bytes) {
          pipeline.Submit(b->blocks.size());
          b = &pipeline.Next();
          b->Reset(transactions, batch_bytes);
        }
      }
    } catch (...) {
      reading_failure = std::current_exception();
    }
    if (!b->Empty()) pipeline.Submit(b->blocks.size());
    pipeline.Finish();
  }

  run.err = &err;
  run.outcome.Merge(walked);
  if (failure) std::rethrow_exception(failure);
  if (stop.load()) return end;
  // What the stream said at the end of the record, after every block.
  if (!said.text().empty()) {
    err.Append(said.text().view());
    err.Flush();
  }
  if (reading_failure) std::rethrow_exception(reading_failure);
  return WalkEnd::kDone;
}

WalkEnd WalkBlocks(Run& run, VEKRecordStream& source, VEKRecordStream* target,
                   BlockVisitor& visitor, const WalkOptions& options) {
  visitor.StartAfter(0);
  int block_length = 0;
  for (;;) {
    char* block = nullptr;
    int length = 0;
    const int read = source.ReadBlock(&block, &length);
    if (read == VEKRecordStream::kDone) block_length = length;
    if (run.trace) traprint(run.trace_handle, kTraceLevel, "Read LgBuffer memoire =%d\n",
                            block_length);
    if (read != VEKRecordStream::kDone) break;

    const BlockVisitor::Result result =
        visitor.Visit(std::string_view(block, static_cast<std::size_t>(length)));
    if (options.discard_output) run.out->text().clear();
    if (result == BlockVisitor::Result::kRefused) return WalkEnd::kRefused;
    if (result == BlockVisitor::Result::kStop) return WalkEnd::kStopped;
    if (target == nullptr) continue;
    if (visitor.Unchanged()) {
      target->CopyBlock(source);
    } else if (const std::string_view out = visitor.Block(); !out.empty()) {
      target->WriteBlock(out.data(), static_cast<int>(out.size()));
    }
  }
  return WalkEnd::kDone;
}

WalkEnd WalkInOneThread(Run& run, VEKRecordStream& source, VEKRecordStream* target,
                        VisitorMaker& maker, const WalkOptions& options) {
  std::unique_ptr<BlockVisitor> visitor = maker.Make(run, target != nullptr || options.build);
  WalkEnd end = WalkEnd::kDone;
  try {
    end = WalkBlocks(run, source, target, *visitor, options);
  } catch (const RunAborted&) {
    end = WalkEnd::kAborted;
  }
  // What the visitor found is the walk's, however the walk ended.
  maker.Take(*visitor);
  return end;
}

}  // namespace

WalkEnd WalkTransactions(Run& run, VEKRecordStream& source, VEKRecordStream* target,
                         VisitorMaker& maker, const WalkOptions& options) {
  WalkEnd end = WalkEnd::kDone;
  try {
    // With its traces off, a walk may go on in several threads; not onto a
    // terminal, which shows each line as it is made (and in its own form).
    if (!run.trace && run.read_threads > 0 && !run.out->IsTerminal())
      end = WalkInThreads(run, source, target, maker, options);
    else
      end = WalkInOneThread(run, source, target, maker, options);
  } catch (const RunAborted&) {
    // Printed where it happened; the outcome says failed.
    end = WalkEnd::kAborted;
  }
  if (end == WalkEnd::kRefused) run.outcome.ReportFailure();
  // Nothing of a run that refused a change, or that the record ended, is
  // published.
  if ((end == WalkEnd::kRefused || end == WalkEnd::kAborted) && target != nullptr)
    target->Abandon();
  return end;
}

}  // namespace vek
