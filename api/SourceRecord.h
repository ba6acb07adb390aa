// One record read in the calling thread, in a run of its own (run/Run.h)
// whose outputs are buffers in memory: the record stream reads its header
// and then its transaction blocks, and reports damage and defects to the
// run's error output and outcome, as for vekrecord. Any number of these can
// be read at once in different threads.
//
// What the engine prints for vekrecord's console (run().out) is of no use
// here; DiscardOutput() drops it as it comes. run().err keeps every error
// and warning, for api/ErrorDigest.h.
#ifndef VEK_SUITE_SOURCERECORD_H_
#define VEK_SUITE_SOURCERECORD_H_

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/TransactionEditor.h"
#include "platform/VEKOutput.h"
#include "record/RecordReader.h"
#include "record/VEKRecordStream.h"
#include "run/Run.h"
#include "record/BlockInteractions.h"

namespace vek::suite {

// The interactions of one block as the walk meets their blocs, read as
// BlockInteractions reads them, up to where that would stop. It selects
// every interaction: the walk goes on as without it.
class BlocCollector : public InteractionFilter {
 public:
  void Restart() {
    count = 0;
    stopped_ = false;
  }
  bool Selects(std::string_view bloc, std::string* failure) override;

  std::vector<BlocInteraction> list;  // the first count are this block's
  std::size_t count = 0;

 private:
  bool stopped_ = false;
};

class SourceRecord {
 public:
  explicit SourceRecord(const std::string& path);
  ~SourceRecord();
  SourceRecord(const SourceRecord&) = delete;
  SourceRecord& operator=(const SourceRecord&) = delete;

  enum class Opened {
    kYes,        // the header has been read
    kNotRecord,  // the file does not begin with the record file header
    kNo,         // it cannot be opened; the reason is on run().err
  };
  Opened Open();

  // The next transaction block; the view is valid until the next call.
  // False at the end of the record (its clean end, an end marker, or damage,
  // which is then reported).
  bool Next(std::string_view* block);

  // Reads the transaction blocks to the end through the walk of no tool, so
  // that every defect vekrecord reports goes to run(), and hands each
  // interaction to f(const BlocInteraction&), as BlockInteractions reads
  // it. Each block is read once: the walk hands over each interaction's
  // bloc as it goes, and a block's interactions go to f once the walk has
  // taken the whole block. What the walk throws (RunAborted for a record
  // malformed beyond repair, std::bad_alloc) is the caller's; f then has
  // nothing of that block.
  template <class F>
  void ForEachInteraction(F&& f) {
    const ToolVariables none;
    BlocCollector collected;
    TransactionEditor editor(run_, none, /*build=*/false, nullptr, &collected);
    std::string_view block;
    while (Next(&block)) {
      collected.Restart();
      editor.Process(block);
      DiscardOutput();
      for (std::size_t i = 0; i < collected.count; ++i) f(std::as_const(collected.list[i]));
    }
  }
  // After the end: the damage the record ended on, or null.
  const RecordDamage* Damage() const;
  // Transaction blocks delivered by Next so far.
  int Transactions() const { return transactions_; }

  Run& run() { return run_; }
  VEKRecordStream& stream() { return *stream_; }
  void DiscardOutput() { out_.text().clear(); }
  std::string ErrorText() { return err_.text().str(); }

 private:
  OutputBuffer out_, err_;
  Run run_;
  std::unique_ptr<VEKRecordStream> stream_;
  int transactions_ = 0;
};

}  // namespace vek::suite

#endif  // VEK_SUITE_SOURCERECORD_H_
