// Transactions read and decoded ahead of the caller, in threads, and handed
// to it in the order of the file.
//
// Worker threads take turns at the file, in a fixed round: each reads the
// next blocks (checked as they are read) into a batch of some tens of KiB,
// then decodes that batch into the API's transactions while the next worker
// reads; the caller takes the transactions, batch after batch, in order.
// Each worker has two batches of its own, reused from round to round, so
// that memory stays small whatever the size of the record and the values a
// worker decodes into stay in its core's cache: a worker waits for its
// batch to come free, the caller for the batch that is due.
//
// The block reader is the workers' from Start until Next has given false
// (or the read-ahead is stopped): the caller then finds the end, or the
// damage, in the block reader as a reader in one thread would.
#ifndef VEK_API_RECORDREADERAHEAD_H_
#define VEK_API_RECORDREADERAHEAD_H_

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "api/RecordReaderDecode.h"
#include "record/RecordReader.h"
#include "vek/Record.h"

// The record layer's block reader, named before the API's RecordReader
// (vek::v1::RecordReader) comes into view.
namespace vek {
using BlockReader = RecordReader;
}  // namespace vek

namespace vek {
inline namespace v1 {

class ReadAhead {
 public:
  ReadAhead() = default;
  ~ReadAhead() { Stop(); }
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // Starts reading the open file from its next block, the blocks counting
  // on from number, and decoding in workers threads. False when the threads
  // cannot be started: nothing has been read then.
  bool Start(BlockReader* file, std::uint64_t number, std::size_t workers);

  // The next transaction, swapped with *t (whose memory the read-ahead
  // reuses). False once the file has given its last block; the threads have
  // then stopped.
  bool Next(Transaction* t);

  // Stops the threads once they are done with the batch in hand; nothing
  // more is read.
  void Stop();

 private:
  struct Batch {
    // kBusy: a worker fills and decodes it; kReady: for the caller.
    enum class State { kFree, kBusy, kReady };
    State state = State::kFree;
    std::string bytes;                    // the blocks' payloads, one after the other
    std::vector<vek::RecordBlock> blocks;  // their payloads point into bytes once filled
    std::vector<std::size_t> ends;        // where each payload ends in bytes
    std::vector<Transaction> transactions;
    std::size_t count = 0;  // transactions decoded
    bool last = false;      // the file has no block after these
    TransactionDecoder decoder;
  };

  // Reads the next blocks of the file into *b; true when the file has none
  // after them.
  bool Fill(Batch* b);
  void WorkLoop(std::size_t worker);

  BlockReader* file_ = nullptr;
  std::uint64_t number_ = 0;  // of the last block read
  std::vector<Batch> batches_;
  std::size_t workers_ = 0;  // batch n is worker n % workers_'s

  std::mutex mu_;  // the batches' states and what follows
  std::vector<std::condition_variable> turns_;  // a worker's: its turn, its batch free
  std::condition_variable decoded_;  // the caller: the batch due is ready
  std::uint64_t filling_ = 0;        // the batch to read next
  bool file_done_ = false;           // the file's last block has been read
  bool going_ = false;               // every worker has started
  bool stopping_ = false;

  // The caller's side.
  std::uint64_t due_ = 0;     // the batch the caller takes from
  Batch* current_ = nullptr;  // the batch due, once ready
  std::size_t at_ = 0;        // its next transaction
  bool ended_ = false;

  std::vector<std::thread> threads_;
};

}  // namespace v1
}  // namespace vek

#endif  // VEK_API_RECORDREADERAHEAD_H_
