// The transactions of a record file as views, read in chunks at fixed
// offsets, checked and decoded there, in worker threads or in the caller's
// own, and handed to the caller in the order of the file.
//
// Chunk k is the file's bytes from start + k * kChunkBytes (or the size
// given to Start), read with a
// few bytes more, so that the head of any block that begins in it is in
// it. A chunk's blocks can be framed only once the previous chunk's have
// been, so framing (the blocks' heads, and the whole of a block that runs
// past its chunk, read apart) goes chunk after chunk in turn, while the
// reading, the checksums and the decoding of different chunks go on at
// once in different threads.
//
// Chunks do only plain sailing: blocks framed and checked whole. At the
// first block that is anything else (a length that does not read, an empty
// block, a block cut by the end of the file, a checksum that does not
// match, a read that fails, memory that cannot be had), and at the end of
// the file as it was at the start, the caller reads on from that block one
// block at a time through the record reader's ReadBlockAt, to the file's
// end as it is then, which says what is wrong in the words reading in
// order says it. So the blocks, the end and the damage are those of the
// record reader, of a file that grows or becomes shorter while it is read
// too (but for the chunks already read ahead).
#ifndef VEK_API_CHUNKREADER_H_
#define VEK_API_CHUNKREADER_H_

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "api/ChunkBytes.h"
#include "api/RecordReaderDecode.h"
#include "record/RecordReader.h"
#include "vek/RecordView.h"

// The record layer's block reader, named before the API's RecordReader
// (vek::v1::RecordReader) comes into view.
namespace vek {
using BlockReader = RecordReader;
}  // namespace vek

namespace vek {
inline namespace v1 {

class ChunkReader {
 public:
  ChunkReader() = default;
  ~ChunkReader() { Stop(); }
  ChunkReader(const ChunkReader&) = delete;
  ChunkReader& operator=(const ChunkReader&) = delete;

  // Starts reading the file open as descriptor (a descriptor of its own is
  // taken) at offset, where a block begins, the blocks numbered on from
  // number; in workers threads, or in the caller's alone for 0. False when
  // the file cannot be read so (a pipe) or the threads cannot be started:
  // nothing has been read then.
  bool Start(int descriptor, long long offset, std::uint64_t number, std::size_t workers,
             std::size_t chunk_bytes = kChunkBytes);

  // The next transaction, valid until the next call. False at the end of
  // the file, at damage (Damage()), or when the file cannot be read
  // (Error()); the threads have then stopped.
  bool Next(TransactionView* view);

  // The damage reading stopped at: its block counts the transactions as
  // numbers do (the first after the start is number + 1).
  const std::optional<RecordDamage>& Damage() const { return damage_; }
  // Why the file could not be read on; empty unless a read failed.
  const std::string& Error() const { return error_; }

  // Stops the threads once they are done with the chunk in hand.
  void Stop();

 private:
  struct alignas(64) Chunk {
    // What follows the chunk's blocks: the next chunk's; the end of the
    // file; the block at stop_offset, to be read on its own; nothing, the
    // record having ended in an earlier chunk.
    enum class Ends { kOn, kFileEnd, kStop, kVoid };
    alignas(64) std::atomic<std::uint64_t> ready{0};  // k + 1 once chunk k is ready in it
    std::uint64_t index = 0;
    std::string bytes;   // the file from the chunk's offset
    std::size_t size = 0;
    bool read_failed = false;
    std::string spill;   // a block that runs past the chunk, read whole
    std::vector<vek::RecordBlock> blocks;
    Ends ends = Ends::kOn;
    bool long_block = false;  // kStop at a block too long to read apart
    long long stop_offset = 0;      // kStop, kFileEnd: where the blocks read one at a time begin
    std::uint64_t stop_number = 0;  // the number of the last block before it
    BlockViews views;
  };

  // Starts the chunks from offset, a block's start, the blocks numbered on
  // from number. False when the threads cannot be started.
  bool Begin(long long offset, std::uint64_t number);
  // Reading block by block after a long block: the chunks again from the
  // next block on, unless it is long too.
  void Resume();
  void Read(Chunk* c, std::uint64_t k);
  // Frames c's blocks on from *offset, the last block's number *number;
  // both are then where the next chunk goes on.
  void Frame(Chunk* c, std::uint64_t k, long long* offset, std::uint64_t* number);
  void Check(Chunk* c);
  void WorkLoop(std::size_t worker);
  void EndChunks();  // the threads stop; what follows is read block by block or not at all
  // The chunks end; the blocks from offset on, the last before numbered
  // number, are read one at a time.
  void ToBlocks(long long offset, std::uint64_t number);
  // Waits on cv until ready(): for up to spin on the processor, then
  // asleep. Wake(cv) after what ready() reads has changed.
  template <typename Ready>
  void Await(std::condition_variable& cv, Ready ready, std::chrono::microseconds spin);
  void Wake(std::condition_variable& cv);

  BlockReader file_;  // opened at offsets on the file: the reads of every thread
  std::size_t chunk_bytes_ = kChunkBytes;
  long long start_ = 0;
  long long size_ = 0;           // of the file when started
  std::uint64_t chunks_ = 0;     // the chunks the file's bytes after start_ make
  std::unique_ptr<Chunk[]> slots_;  // chunk k in slots_[k % slot_count_], worker k % workers_'s
  std::size_t slot_count_ = 0;
  std::size_t workers_ = 0;
  std::size_t workers_asked_ = 0;

  // The threads wait on the atomics below for a moment, then asleep on
  // condition variables of this mutex.
  std::mutex mu_;
  std::vector<std::condition_variable> turns_;  // a worker's: its slot free, its turn to frame
  std::condition_variable ready_;  // the caller: the chunk due is ready
  // Each on a cache line of its own: threads wait reading one while
  // another thread writes the next.
  alignas(64) std::atomic<std::uint64_t> framed_{0};    // chunks framed
  alignas(64) std::atomic<std::uint64_t> released_{0};  // chunks the caller is done with
  alignas(64) std::atomic<std::uint64_t> last_chunk_{0};  // no chunk after it holds a block
  std::atomic<bool> stopping_{false};
  // Where chunk framed_ goes on: written by the worker that frames before
  // framed_ moves on, read by the next one after.
  alignas(64) long long entry_offset_ = 0;
  std::uint64_t entry_number_ = 0;
  bool entry_ended_ = false;  // the record has ended before chunk framed_
  std::vector<std::thread> threads_;

  // The caller's side.
  enum class Mode { kChunks, kBlocks, kDone };
  Mode mode_ = Mode::kChunks;
  std::uint64_t due_ = 0;        // the chunk to take next
  Chunk* current_ = nullptr;
  std::size_t at_ = 0;           // its next transaction
  long long block_offset_ = 0;   // kBlocks: the next block's
  std::uint64_t block_number_ = 0;
  BlockViews block_views_;
  bool resume_ = false;  // kBlocks after a long block: the chunks again after it
  long long blocks_from_ = 0;  // where kBlocks began
  std::optional<RecordDamage> damage_;
  std::string error_;
};

}  // namespace v1
}  // namespace vek

#endif  // VEK_API_CHUNKREADER_H_
