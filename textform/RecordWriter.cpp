#include "textform/RecordWriter.h"

#include <cstring>

#include "platform/Coding.h"
#include "platform/RecordFormat.h"

namespace vek::textform {

namespace {

namespace fmt = vek::format;

// Blocks go to the writing thread about this many bytes at a time.
constexpr std::size_t kBatchBytes = std::size_t{1} << 18;
// A batch that a very large transaction made larger than this gives the
// memory back once written.
constexpr std::size_t kBatchKeep = std::size_t{4} << 20;
// While the batches in the writing thread's hands hold this many bytes,
// no further one is filled.
constexpr std::size_t kBytesInHand = std::size_t{8} << 20;

// The memory header that opens a transaction block and a bloc.
constexpr char kMemoryHeader[fmt::kMemoryHeaderSize] = {
    static_cast<char>(fmt::kMemoryMagic), static_cast<char>(fmt::kMemoryVersion)};

}  // namespace

RecordWriter::RecordWriter() : file_(VEKMarshalFileWriter) {}

RecordWriter::~RecordWriter() { Abandon(); }

bool RecordWriter::Create(const char* path) {
  file_.OpenArchiving();
  if (file_.OpenArchiveBuffer(path, "wb") <= 0) {
    target_exists_ = file_.LastOpenFailure() == VEKMarshal::kOpenExists;
    error_ = target_exists_ ? "it exists and is never overwritten" : file_.LastError();
    return false;
  }
  created_ = true;
  // One thread, so that the batches go to the file one after the other.
  files_ = std::make_unique<OrderedPipeline<Batch>>(
      1, kBytesInHand, [this](Batch& b, std::size_t) { WriteBatch(b); },
      [](Batch& b) {
        if (b.bytes.capacity() > kBatchKeep)
          b.bytes = TextBuffer();
        else
          b.bytes.clear();
        b.blocks.clear();
      });
  batch_ = &files_->Next();
  return true;
}

void RecordWriter::Collect() {
  // Blocks made large by a long token give their memory back.
  if (collected_.bytes.capacity() > kBatchKeep / 4) collected_.bytes = TextBuffer();
  collected_.bytes.clear();
  collected_.blocks.clear();
  memory_failed_ = false;
  batch_ = &collected_;
}

bool RecordWriter::Fail(const VEKMarshal& archive) {
  error_ = archive.LastError().empty() ? "the record could not be written"
                                       : archive.LastError();
  return false;
}

void RecordWriter::WriteBatch(Batch& batch) {
  if (write_failed_.load(std::memory_order_relaxed)) return;
  for (const Batch::Block& b : batch.blocks) {
    const char* data = batch.bytes.data() + b.offset;
    const int written = b.length_size == 0
                            ? file_.WriteItem(b.code, data, b.size)
                            : file_.WriteItem(b.code, data, b.size, b.length_size);
    if (written != 0) {
      write_error_ = file_.LastError().empty() ? "the record could not be written"
                                               : file_.LastError();
      write_failed_.store(true, std::memory_order_release);
      return;
    }
  }
}

bool RecordWriter::WritesOk() {
  if (!write_failed_.load(std::memory_order_acquire)) return true;
  error_ = write_error_;
  return false;
}

bool RecordWriter::Finished(std::uint8_t code, std::size_t length_size, std::size_t offset,
                            std::size_t size) {
  batch_->blocks.push_back({code, length_size, offset, size});
  if (files_ && batch_->bytes.size() >= kBatchBytes) {
    files_->Submit(batch_->bytes.size());
    batch_ = &files_->Next();
  }
  return WritesOk();
}

bool RecordWriter::AddBlock(std::uint8_t code, std::string_view bytes,
                            std::size_t length_size) {
  const std::size_t at = batch_->bytes.size();
  batch_->bytes.append(bytes.data(), bytes.size());
  return Finished(code, length_size, at, bytes.size());
}

std::string_view RecordWriter::TransactionView() const {
  // A memory form to which nothing was written is no bytes at all.
  const std::size_t size = batch_->bytes.size() - transaction_at_;
  if (size <= fmt::kMemoryHeaderSize) return {};
  return std::string_view(batch_->bytes.data() + transaction_at_, size);
}

void RecordWriter::Append(std::uint8_t code, std::string_view payload) {
  if (payload.size() > fmt::kMaxItemLength) {
    memory_failed_ = true;
    return;
  }
  TextBuffer& bytes = batch_->bytes;
  char* const start = bytes.Room(1 + fmt::kMaxVarintBytes + payload.size());
  char* p = start;
  *p++ = static_cast<char>(code);
  auto n = static_cast<std::uint32_t>(payload.size());
  while (n >= 0x80) {
    *p++ = static_cast<char>((n & 0x7F) | 0x80);
    n >>= 7;
  }
  *p++ = static_cast<char>(n);
  if (!payload.empty()) std::memcpy(p, payload.data(), payload.size());
  bytes.Advance(static_cast<std::size_t>(p - start) + payload.size());
}

void RecordWriter::BeginTransaction() {
  transaction_at_ = batch_->bytes.size();
  batch_->bytes.append(kMemoryHeader, sizeof kMemoryHeader);
  blocs_ = 0;
}

void RecordWriter::AddBloc(std::uint8_t code, std::string_view bloc) {
  Append(code, bloc);
  ++blocs_;
}

bool RecordWriter::EndTransaction(std::size_t length_size) {
  if (memory_failed_) {
    error_ = "a transaction is larger than a block can hold";
    return false;
  }
  const std::size_t size = TransactionView().size();
  batch_->bytes.Truncate(transaction_at_ + size);
  return Finished(fmt::kBlockType, length_size, transaction_at_, size);
}

void RecordWriter::BeginBloc() {
  TextBuffer& bytes = batch_->bytes;
  bloc_at_ = bytes.size();
  // The code and the length are filled in by EndBloc.
  constexpr std::size_t kHead = 1 + fmt::kMaxVarintBytes;
  char* const p = bytes.Room(kHead + sizeof kMemoryHeader);
  std::memcpy(p + kHead, kMemoryHeader, sizeof kMemoryHeader);
  bytes.Advance(kHead + sizeof kMemoryHeader);
}

void RecordWriter::AddItem(std::uint8_t code, std::string_view payload) {
  Append(code, payload);
}

void RecordWriter::EndBloc() {
  // The bloc is its memory form, or no bytes at all when nothing was
  // written to it.
  TextBuffer& bytes = batch_->bytes;
  const std::size_t body = bloc_at_ + 1 + fmt::kMaxVarintBytes;
  std::size_t size = bytes.size() - body;
  if (size <= fmt::kMemoryHeaderSize) {
    bytes.Truncate(body);
    size = 0;
  }
  if (size > fmt::kMaxItemLength) {
    memory_failed_ = true;
    bytes.Truncate(bloc_at_);
    ++blocs_;
    return;
  }
  char* const head = bytes.data() + bloc_at_;
  head[0] = static_cast<char>(fmt::kChar);
  const std::size_t used = vek::EncodeVarint32(head + 1, static_cast<std::uint32_t>(size));
  if (used < fmt::kMaxVarintBytes) {
    // The length took fewer bytes than were kept for it: the bloc moves up.
    std::memmove(head + 1 + used, bytes.data() + body, size);
    bytes.Truncate(bloc_at_ + 1 + used + size);
  }
  ++blocs_;
}

void RecordWriter::Stop() {
  if (!files_) return;
  files_->Submit(batch_->bytes.size());
  files_->Finish();
  files_.reset();
  batch_ = nullptr;
}

bool RecordWriter::Sync() {
  Stop();
  return WritesOk();
}

bool RecordWriter::Publish() {
  if (memory_failed_) {
    error_ = "a transaction is larger than a block can hold";
    return false;
  }
  if (!Sync()) return false;
  if (file_.FlushArchiving() != 0) return Fail(file_);
  file_.CloseArchiving();
  const bool ok = file_.CloseArchiveBuffer() == 0;
  created_ = false;
  if (!ok) return Fail(file_);
  return true;
}

void RecordWriter::Abandon() {
  // What is still on its way is written to the unnamed file, then dropped.
  write_failed_.store(true, std::memory_order_relaxed);
  Stop();
  if (created_) file_.AbandonArchive();
  created_ = false;
}

}  // namespace vek::textform
