// The walk of a record in several threads, for the reading tools (-Check,
// -FindPath, -FindCmd) and the editing tools alike. The caller's thread
// reads the blocks and hands them on in batches; worker threads walk each
// batch with an editor of their own into memory, and for an editing tool
// also make the block each transaction becomes, with its CRC; the batches'
// output, and their blocks into the target, are written in the order of the
// record (platform/VEKOrderedPipeline.h). The output and the target are
// byte for byte those of the walk in one thread:
//
// - an editor carries nothing from one transaction to the next but the
//   transaction's number, and each batch is given the number it starts at;
// - a batch whose walk wrote to the error output, ended the run or refused
//   a change is walked once more where the output is written, straight
//   into the run's outputs and the target, so that the lines of both
//   streams keep their order (damaged records only pay for this); a
//   refusal there ends the walk as it does in one thread, nothing published;
// - what the source stream says as it reads (damage) is held back until
//   the blocks read before it have been written about;
// - a block that no tool changed goes into the target in the item it was
//   read in, with the CRC its reader checked.
#include <atomic>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "engine/TransactionEditor.h"
#include "engine/VEKRecordEngine.h"
#include "platform/VEKOrderedPipeline.h"

namespace {

// Blocks are handed on in batches of about this many bytes; no more than
// kBytesInHand of them are read ahead of what has been written.
constexpr std::size_t kBatchBytes = std::size_t{64} << 10;
constexpr std::size_t kBytesInHand = std::size_t{4} << 20;
// A batch that held a very large block gives its memory back.
constexpr std::size_t kBatchKeep = std::size_t{1} << 20;

using BlockItem = VEKRecordStream::BlockItem;

// What one transaction puts into the target.
struct Written {
  bool none = false;         // no block: every bloc was left out
  bool from_source = false;  // the source block itself, else in made
  std::size_t start = 0;     // where it lies in made
  std::size_t end = 0;
  BlockItem item;
};

struct Batch {
  std::string blocks;             // the blocks, one after the other
  std::vector<std::size_t> ends;  // where each ends in blocks
  std::vector<BlockItem> items;   // how each was read (with a target)
  int first = 0;                  // the transactions before the batch
  std::string said_before;        // the stream's errors before its first block

  // The walk's result in a worker.
  vek::OutputBuffer out;
  vek::OutputBuffer err;
  vek::RunOutcome outcome;
  bool matched = false;
  bool again = false;  // it is walked once more, straight into the outputs
  std::string made;               // the blocks that changed, one after the other
  std::vector<Written> written;   // for each block (with a target)

  std::string_view Block(std::size_t i) const {
    const std::size_t start = i == 0 ? 0 : ends[i - 1];
    return std::string_view(blocks).substr(start, ends[i] - start);
  }
  std::string_view Made(const Written& w) const {
    return std::string_view(made).substr(w.start, w.end - w.start);
  }
  void Add(const char* block, int length) {
    blocks.append(block, static_cast<std::size_t>(length));
    ends.push_back(blocks.size());
  }
  bool Empty() const { return ends.empty() && said_before.empty(); }
  void Reset(int transactions) {
    if (blocks.capacity() > kBatchKeep) std::string().swap(blocks);
    if (made.capacity() > kBatchKeep) std::string().swap(made);
    blocks.clear();
    ends.clear();
    items.clear();
    first = transactions;
    said_before.clear();
    out.text().clear();
    err.text().clear();
    outcome = vek::RunOutcome();
    matched = false;
    again = false;
    made.clear();
    written.clear();
  }
};

// How the walk of a batch ended.
enum class Walk {
  kDone,
  kAborted,  // a block ended the run (vek::RunAborted, its error printed)
  kRefused,  // a change was refused (its error printed)
};

// Walks the batch's blocks with an editor over run. With build, the editor
// makes the block each transaction becomes and put(i, editor) hears of it
// after block i (the editor's Unchanged() and Block() tell what it is);
// without, nothing is built and put is not called.
template <typename Put>
Walk WalkBatch(vek::Run& run, const vek::ToolVariables& tool, const Batch& b, bool build,
               bool* matched, Put put) {
  vek::TransactionEditor editor(run, tool, build);
  editor.StartAfter(b.first);
  Walk walk = Walk::kDone;
  try {
    for (std::size_t i = 0; i < b.ends.size(); ++i) {
      if (editor.Process(b.Block(i)) == vek::TransactionEditor::Result::kRefused) {
        walk = Walk::kRefused;
        break;
      }
      if (build) put(i, editor);
    }
  } catch (const vek::RunAborted&) {
    walk = Walk::kAborted;
  }
  *matched = editor.Matched();
  return walk;
}

}  // namespace

bool VEKRecordEngine::WalkInThreads(bool* refused_change) {
  *refused_change = false;
  vek::OutputBuffer& out = *run.out;
  vek::OutputBuffer& err = *run.err;
  // What the stream prints while reading waits here for its turn.
  vek::OutputBuffer said;
  run.err = &said;
  VEKRecordStream* const target = TargetStream.get();
  const bool build = target != nullptr;

  vek::RunOutcome walked;  // of the batches, as they are written
  bool matched = false;
  std::atomic<bool> stop{false};     // a batch ended the run: read no further
  std::atomic<bool> refused{false};  // ... by refusing a change
  std::exception_ptr failure;        // what ended it, other than RunAborted

  auto make = [&](Batch& b, std::size_t) {
    vek::Run r;
    r.tool_mode = run.tool_mode;
    r.test_input = run.test_input;
    r.out = &b.out;
    r.err = &b.err;
    // The block each transaction becomes, and its item with the CRC.
    auto put = [&b](std::size_t i, vek::TransactionEditor& editor) {
      Written w;
      if (editor.Unchanged()) {
        w.from_source = true;
        w.item = VEKRecordStream::ItemToWrite(b.Block(i), &b.items[i]);
      } else if (const std::string& block = editor.Block(); block.empty()) {
        w.none = true;
      } else {
        w.start = b.made.size();
        b.made += block;
        w.end = b.made.size();
        w.item = VEKRecordStream::ItemToWrite(block, nullptr);
      }
      b.written.push_back(w);
    };
    try {
      b.again = WalkBatch(r, Tool, b, build, &b.matched, put) != Walk::kDone ||
                !b.err.text().empty();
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
      out.Write(b.out.text().view());
      walked.Merge(b.outcome);
      matched = matched || b.matched;
      if (build) {
        for (std::size_t i = 0; i < b.written.size(); ++i) {
          const Written& w = b.written[i];
          if (w.none) continue;
          target->WriteBlockItem(w.from_source ? b.Block(i) : b.Made(w), w.item);
        }
      }
      return;
    }
    // Once more, as the walk in one thread goes.
    vek::Run r;
    r.tool_mode = run.tool_mode;
    r.test_input = run.test_input;
    r.out = &out;
    r.err = &err;
    bool batch_matched = false;
    auto put = [&](std::size_t i, vek::TransactionEditor& editor) {
      if (editor.Unchanged()) {
        target->WriteBlockItem(b.Block(i), VEKRecordStream::ItemToWrite(b.Block(i), &b.items[i]));
      } else if (const std::string& block = editor.Block(); !block.empty()) {
        target->WriteBlock(block.data(), static_cast<int>(block.size()));
      }
    };
    try {
      switch (WalkBatch(r, Tool, b, build, &batch_matched, put)) {
        case Walk::kDone: break;
        case Walk::kAborted: stop.store(true); break;
        case Walk::kRefused:
          // Nothing of a run that refused a change is published.
          r.outcome.ReportFailure();
          if (target != nullptr) target->Abandon();
          refused.store(true);
          stop.store(true);
          break;
      }
    } catch (...) {
      failure = std::current_exception();
      stop.store(true);
    }
    walked.Merge(r.outcome);
    matched = matched || batch_matched;
  };

  std::exception_ptr reading_failure;
  {
    vek::OrderedPipeline<Batch> pipeline(run.read_threads, kBytesInHand, make, emit);
    int transactions = 0;
    Batch* b = &pipeline.Next();
    b->Reset(transactions);
    try {
      while (!stop.load()) {
        char* block = nullptr;
        int length = 0;
        const int read = SourceStream->ReadBlock(&block, &length);
        if (read != 0) break;
        if (!said.text().empty()) {
          // Said before this block: after the blocks before it.
          if (!b->Empty()) {
            pipeline.Submit(b->blocks.size());
            b = &pipeline.Next();
            b->Reset(transactions);
          }
          b->said_before = said.Take();
        }
        b->Add(block, length);
        if (build) b->items.push_back(SourceStream->LastBlockItem());
        ++transactions;
        if (b->blocks.size() >= kBatchBytes) {
          pipeline.Submit(b->blocks.size());
          b = &pipeline.Next();
          b->Reset(transactions);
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
  if (refused.load()) {
    *refused_change = true;
    return matched;
  }
  if (stop.load()) throw vek::RunAborted();
  // What the stream said at the end of the record, after every block.
  if (!said.text().empty()) {
    err.Append(said.text().view());
    err.Flush();
  }
  if (reading_failure) std::rethrow_exception(reading_failure);
  return matched;
}
