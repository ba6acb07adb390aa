#include "api/ChunkReader.h"

#include <algorithm>
#include <chrono>
#include <new>
#include <string_view>
#include <thread>
#include <utility>

#include "platform/Coding.h"
#include "platform/RecordFormat.h"
#include "platform/VEKCrc32.h"
#include "platform/VEKInputFile.h"

namespace vek {
inline namespace v1 {

namespace fmt = vek::format;

namespace {

// The bytes read past a chunk's end: the longest head of a block that
// begins in it.
constexpr std::size_t kHeadBytes = 1 + fmt::kMaxVarintBytes;

// A block longer than this many chunks is long: read by the caller alone.
constexpr std::size_t kLongBlock = 4;

// How long a thread waits on the processor before it sleeps. The turns of
// the chunks to be framed pass from worker to worker every few
// microseconds: a worker that slept would be woken late, and every chunk
// after with it, so a worker waits for its turn longest.
constexpr std::chrono::microseconds kTurnSpin{1000};
constexpr std::chrono::microseconds kSpin{100};

inline void Pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#else
  std::this_thread::yield();
#endif
}

}  // namespace

template <typename Ready>
void ChunkReader::Await(std::condition_variable& cv, Ready ready, std::chrono::microseconds spin) {
  if (ready()) return;
  const auto until = std::chrono::steady_clock::now() + spin;
  do {
    for (int i = 0; i < 64; ++i) {
      if (ready()) return;
      Pause();
    }
  } while (std::chrono::steady_clock::now() < until);
  std::unique_lock<std::mutex> lock(mu_);
  cv.wait(lock, ready);
}

void ChunkReader::Wake(std::condition_variable& cv) {
  // Through the mutex, so that a thread between its last look and its
  // sleep sleeps before the notice, and gets it.
  { std::lock_guard<std::mutex> lock(mu_); }
  cv.notify_one();
}

bool ChunkReader::Start(int descriptor, long long offset, std::uint64_t number,
                        std::size_t workers, std::size_t chunk_bytes) {
  if (chunk_bytes == 0) return false;
  chunk_bytes_ = chunk_bytes;
  if (file_.OpenAt(descriptor, 0) != BlockReader::Opened::kYes) return false;
  size_ = file_.FileSize();
  // Not a file of a size to read at offsets (a pipe, a device), or one
  // that has become shorter: read in order, as ever.
  if (size_ < offset) return false;
  {
    // Read at an offset, the file must give its bytes there.
    char probe = 0;
    std::size_t got = 0;
    if (size_ > offset && (!file_.Input().ReadAt(offset, &probe, 1, &got).ok() || got != 1))
      return false;
  }
  workers_asked_ = workers;
  return Begin(offset, number);
}

bool ChunkReader::Begin(long long offset, std::uint64_t number) {
  start_ = offset;
  const auto bytes = static_cast<std::uint64_t>(size_ > offset ? size_ - offset : 0);
  chunks_ = (bytes + chunk_bytes_ - 1) / chunk_bytes_;
  last_chunk_ = chunks_ > 0 ? chunks_ - 1 : 0;
  entry_offset_ = offset;
  entry_number_ = number;
  entry_ended_ = false;
  framed_ = 0;
  released_ = 0;
  stopping_ = false;
  due_ = 0;
  current_ = nullptr;
  at_ = 0;
  mode_ = Mode::kChunks;
  if (chunks_ == 0) {
    ToBlocks(offset, number);  // nothing left but what the file may have gained
    return true;
  }
  workers_ = std::min<std::uint64_t>(workers_asked_, chunks_ > 1 ? chunks_ : 0);
  // Two a worker: one in its hands, one ready or the caller's.
  slot_count_ = workers_ == 0 ? 1 : 2 * workers_;
  slots_ = std::make_unique<Chunk[]>(slot_count_);
  turns_ = std::vector<std::condition_variable>(workers_);
  try {
    for (std::size_t w = 0; w < workers_; ++w) threads_.emplace_back([this, w] { WorkLoop(w); });
  } catch (...) {
    Stop();
    return false;
  }
  return true;
}

void ChunkReader::Read(Chunk* c, std::uint64_t k) {
  const long long at = start_ + static_cast<long long>(k * chunk_bytes_);
  const std::size_t want = chunk_bytes_ + kHeadBytes;
  c->index = k;
  c->size = 0;
  // A long block read apart last time gives its memory back.
  if (c->spill.capacity() > 2 * chunk_bytes_) std::string().swap(c->spill);
  try {
    if (c->bytes.size() < want) c->bytes.resize(want);
  } catch (const std::bad_alloc&) {
    c->read_failed = true;  // the caller reads its blocks, as reading in order would
    return;
  }
  c->read_failed = !file_.Input().ReadAt(at, c->bytes.data(), want, &c->size).ok();
}

void ChunkReader::Frame(Chunk* c, std::uint64_t k, long long* offset, std::uint64_t* number) {
  c->blocks.clear();
  c->ends = Chunk::Ends::kOn;
  c->long_block = false;
  const long long at = start_ + static_cast<long long>(k * chunk_bytes_);
  const long long end = at + static_cast<long long>(chunk_bytes_);
  // Worked on here and given back once: *offset and *number are read by
  // the other threads' cores.
  long long o = *offset;
  std::uint64_t n = *number;
  auto stop = [&] {
    c->ends = Chunk::Ends::kStop;
    c->stop_offset = o;
    c->stop_number = n;
  };
  auto file_end = [&] {
    c->ends = Chunk::Ends::kFileEnd;
    c->stop_offset = o;
    c->stop_number = n;
  };
  while (o < end) {
    if (o == size_) {
      file_end();
      break;
    }
    const auto p = static_cast<std::size_t>(o - at);
    if (c->read_failed || p >= c->size) {
      stop();  // the file gave fewer bytes than it had
      break;
    }
    const char* item = c->bytes.data() + p;
    const ItemHead h = ReadItemHead(std::string_view(item, std::min(kHeadBytes, c->size - p)));
    if (h.read != VarintResult::kOk || h.length == 0) {
      stop();
      break;
    }
    const long long total = 1 + static_cast<long long>(h.used) + h.length +
                            static_cast<long long>(fmt::kCrcSize);
    if (total > size_ - o) {
      stop();  // cut by the end of the file
      break;
    }
    if (p + static_cast<std::size_t>(total) > c->size) {
      // It runs past the chunk: read whole, apart, unless it is long; the
      // caller reads a long block itself, as reading in order reads it, so
      // that memory holds one at a time.
      if (static_cast<std::size_t>(total) > kLongBlock * chunk_bytes_) {
        stop();
        c->long_block = true;
        break;
      }
      try {
        c->spill.resize(static_cast<std::size_t>(total));
      } catch (const std::bad_alloc&) {
        stop();  // the caller reads it, and fails, as reading in order would
        break;
      }
      std::size_t got = 0;
      if (!file_.Input().ReadAt(o, c->spill.data(), c->spill.size(), &got).ok() ||
          got != c->spill.size()) {
        stop();
        break;
      }
      item = c->spill.data();
    }
    try {
      c->blocks.emplace_back();
    } catch (const std::bad_alloc&) {
      stop();
      break;
    }
    vek::RecordBlock& b = c->blocks.back();
    b.code = h.code;
    b.length_size = static_cast<int>(h.used);
    b.payload = std::string_view(item + 1 + h.used, h.length);
    b.offset = o;
    b.size = total;
    b.number = ++n;
    o += total;
  }
  if (c->ends == Chunk::Ends::kOn && o == size_) file_end();
  *offset = o;
  *number = n;
}

void ChunkReader::Check(Chunk* c) {
  c->views.Clear();
  auto stop_at = [&](std::size_t j) {
    c->ends = Chunk::Ends::kStop;
    c->stop_offset = c->blocks[j].offset;
    c->stop_number = c->blocks[j].number - 1;
    c->long_block = false;  // the stop is here now, not at the long block framing met
    c->blocks.resize(j);
  };
  try {
    for (std::size_t j = 0; j < c->blocks.size(); ++j) {
      vek::RecordBlock& b = c->blocks[j];
      const char* item = b.payload.data() - 1 - b.length_size;
      const std::size_t framed = static_cast<std::size_t>(b.size) - fmt::kCrcSize;
      b.crc = DecodeFixed32(item + framed);
      if (Crc32(0, item, framed) != b.crc) {
        stop_at(j);
        break;
      }
      c->views.Add(b);
    }
    c->views.Finish();
  } catch (const std::bad_alloc&) {
    // Out of memory for the views: the caller reads the chunk's blocks one
    // at a time, and fails where reading in order fails.
    c->views.Clear();
    if (!c->blocks.empty()) stop_at(0);
  }
}

void ChunkReader::WorkLoop(std::size_t worker) {
  // Chunk k is worker k % workers_'s, in its slot k % (2 * workers_): a
  // worker reuses memory its own core has touched.
  std::condition_variable& turn = turns_[worker];
  std::condition_variable& next_turn = turns_[(worker + 1) % workers_];
  for (std::uint64_t k = worker;; k += workers_) {
    Chunk* c = &slots_[k % slot_count_];
    // Its slot free: the chunk before in it released.
    Await(turn, [&] { return stopping_ || k > last_chunk_ || k < released_ + slot_count_; }, kSpin);
    if (stopping_ || k > last_chunk_) return;
    Read(c, k);
    Await(turn, [&] { return stopping_ || framed_.load(std::memory_order_acquire) == k; },
          kTurnSpin);
    if (stopping_) return;
    // Only this worker frames now: the next waits for framed_.
    const bool ended = entry_ended_;
    if (ended) {
      c->blocks.clear();
      c->ends = Chunk::Ends::kVoid;
    } else {
      Frame(c, k, &entry_offset_, &entry_number_);
      if (c->ends != Chunk::Ends::kOn) {
        entry_ended_ = true;
        last_chunk_ = k;
      }
    }
    framed_.store(k + 1, std::memory_order_release);
    Wake(next_turn);
    if (c->ends != Chunk::Ends::kVoid) Check(c);
    c->ready.store(k + 1, std::memory_order_release);
    Wake(ready_);
  }
}

void ChunkReader::Stop() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    stopping_ = true;
  }
  ready_.notify_all();
  for (std::condition_variable& turn : turns_) turn.notify_all();
  for (std::thread& t : threads_) t.join();
  threads_.clear();
}

void ChunkReader::ToBlocks(long long offset, std::uint64_t number) {
  EndChunks();
  block_offset_ = offset;
  block_number_ = number;
  blocks_from_ = offset;
  // On from here the file is read to its end as it is now, as reading in
  // order reads it: a file that has grown since the start goes on, one
  // that has become shorter ends there.
  file_.RefreshSize();
  mode_ = Mode::kBlocks;
}

void ChunkReader::Resume() {
  // After a long block, chunks again, unless the next block is long too.
  const long long end = file_.ItemEndAt(block_offset_);
  if (end != 0 && static_cast<std::size_t>(end - block_offset_) > kLongBlock * chunk_bytes_) return;
  resume_ = false;
  if (!Begin(block_offset_, block_number_)) {
    // No threads to be had: the calling thread reads the chunks alone.
    workers_asked_ = 0;
    Begin(block_offset_, block_number_);
  }
}

void ChunkReader::EndChunks() {
  Stop();
  current_ = nullptr;
  slots_.reset();
  slot_count_ = 0;
}

bool ChunkReader::Next(TransactionView* view) {
  for (;;) {
    switch (mode_) {
      case Mode::kDone:
        return false;
      case Mode::kChunks:
        if (current_ != nullptr) {
          const std::vector<TransactionView>& ts = current_->views.transactions();
          if (at_ < ts.size()) {
            *view = ts[at_++];
            return true;
          }
          switch (current_->ends) {
            case Chunk::Ends::kOn:
              break;
            case Chunk::Ends::kVoid:  // never the caller's: the record ended before
              EndChunks();
              mode_ = Mode::kDone;
              return false;
            case Chunk::Ends::kFileEnd:
            case Chunk::Ends::kStop:
              resume_ = current_->long_block;
              ToBlocks(current_->stop_offset, current_->stop_number);
              continue;
          }
          if (workers_ > 0) {
            released_.store(due_, std::memory_order_release);
            // Its slot is next for the chunk slot_count_ on, that worker's.
            Wake(turns_[(due_ - 1) % workers_]);
          }
          current_ = nullptr;
        }
        if (due_ == chunks_) {  // every chunk framed on: the end of the file
          ToBlocks(entry_offset_, entry_number_);
          continue;
        }
        if (workers_ == 0) {
          Chunk* c = &slots_[0];
          Read(c, due_);
          Frame(c, due_, &entry_offset_, &entry_number_);
          Check(c);
          current_ = c;
        } else {
          Chunk* c = &slots_[due_ % slot_count_];
          const std::uint64_t due = due_;
          Await(ready_, [&] { return c->ready.load(std::memory_order_acquire) == due + 1; },
                kSpin);
          current_ = c;
        }
        ++due_;
        at_ = 0;
        continue;
      case Mode::kBlocks: {
        // Never back to the chunks before a block has been read here: they
        // would stop where they stopped before.
        if (resume_ && block_offset_ > blocks_from_) {
          Resume();
          if (mode_ != Mode::kBlocks) continue;
        }
        vek::RecordBlock block;
        RecordDamage damage;
        switch (file_.ReadBlockAt(block_offset_, &block, &damage)) {
          case BlockReader::At::kBlock:
            block.number = ++block_number_;
            block_offset_ += block.size;
            block_views_.Clear();
            block_views_.Add(block);
            block_views_.Finish();
            *view = block_views_.transactions()[0];
            return true;
          case BlockReader::At::kEnd:
            break;
          case BlockReader::At::kDamage:
            damage.block = block_number_ + 1;
            damage_ = std::move(damage);
            break;
          case BlockReader::At::kFailed:
            error_ = file_.Error();
            break;
        }
        mode_ = Mode::kDone;
        return false;
      }
    }
  }
}

}  // namespace v1
}  // namespace vek
