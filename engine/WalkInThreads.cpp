// The walk of a reading tool (-Check, -FindPath, -FindCmd) in several
// threads. The caller's thread reads the blocks and hands them on in
// batches; worker threads walk each batch with an editor of their own into
// memory; the batches' output is written in the order of the record
// (platform/VEKOrderedPipeline.h). The output is byte for byte that of the
// walk in one thread:
//
// - an editor carries nothing from one transaction to the next but the
//   transaction's number, and each batch is given the number it starts at;
// - a batch whose walk wrote to the error output, or ended the run, is
//   walked once more where the output is written, straight into the run's
//   outputs, so that the lines of both streams keep their order (damaged
//   records only pay for this);
// - what the source stream says as it reads (damage) is held back until
//   the blocks read before it have been written about.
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

struct Batch {
  std::string blocks;             // the blocks, one after the other
  std::vector<std::size_t> ends;  // where each ends in blocks
  int first = 0;                  // the transactions before the batch
  std::string said_before;        // the stream's errors before its first block

  // The walk's result in a worker.
  vek::OutputBuffer out;
  vek::OutputBuffer err;
  vek::RunOutcome outcome;
  bool matched = false;
  bool again = false;  // it is walked once more, straight into the outputs

  std::string_view Block(std::size_t i) const {
    const std::size_t start = i == 0 ? 0 : ends[i - 1];
    return std::string_view(blocks).substr(start, ends[i] - start);
  }
  void Add(const char* block, int length) {
    blocks.append(block, static_cast<std::size_t>(length));
    ends.push_back(blocks.size());
  }
  bool Empty() const { return ends.empty() && said_before.empty(); }
  void Reset(int transactions) {
    if (blocks.capacity() > kBatchKeep) std::string().swap(blocks);
    blocks.clear();
    ends.clear();
    first = transactions;
    said_before.clear();
    out.text().clear();
    err.text().clear();
    outcome = vek::RunOutcome();
    matched = false;
    again = false;
  }
};

// Walks the batch's blocks with an editor over run. False when a block
// ended the run (vek::RunAborted, its error printed).
bool WalkBatch(vek::Run& run, const vek::ToolVariables& tool, const Batch& b,
               bool* matched) {
  vek::TransactionEditor editor(run, tool, false);
  editor.StartAfter(b.first);
  bool walked = true;
  try {
    // A reading tool changes nothing, so refuses nothing.
    for (std::size_t i = 0; i < b.ends.size(); ++i) editor.Process(b.Block(i));
  } catch (const vek::RunAborted&) {
    walked = false;
  }
  *matched = editor.Matched();
  return walked;
}

}  // namespace

bool VEKRecordEngine::WalkInThreads() {
  vek::OutputBuffer& out = *run.out;
  vek::OutputBuffer& err = *run.err;
  // What the stream prints while reading waits here for its turn.
  vek::OutputBuffer said;
  run.err = &said;

  vek::RunOutcome walked;  // of the batches, as they are written
  bool matched = false;
  std::atomic<bool> stop{false};   // a batch ended the run: read no further
  std::exception_ptr failure;      // what ended it, other than RunAborted

  auto make = [&](Batch& b, std::size_t) {
    vek::Run r;
    r.tool_mode = run.tool_mode;
    r.test_input = run.test_input;
    r.out = &b.out;
    r.err = &b.err;
    try {
      b.again = !WalkBatch(r, Tool, b, &b.matched) || !b.err.text().empty();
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
      return;
    }
    vek::Run r;
    r.tool_mode = run.tool_mode;
    r.test_input = run.test_input;
    r.out = &out;
    r.err = &err;
    bool batch_matched = false;
    try {
      if (!WalkBatch(r, Tool, b, &batch_matched)) stop.store(true);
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
  if (stop.load()) throw vek::RunAborted();
  // What the stream said at the end of the record, after every block.
  if (!said.text().empty()) {
    err.Append(said.text().view());
    err.Flush();
  }
  if (reading_failure) std::rethrow_exception(reading_failure);
  return matched;
}
