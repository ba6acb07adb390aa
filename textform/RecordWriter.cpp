#include "textform/RecordWriter.h"

#include <cstring>

#include "platform/Coding.h"
#include "platform/RecordFormat.h"

namespace vek::textform {

namespace {

namespace fmt = vek::format;

// A transaction that made the buffer larger than this gives the memory back
// when the next one begins.
constexpr std::size_t kTransactionKeep = std::size_t{4} << 20;

// The memory header that opens a transaction block and a bloc.
constexpr char kMemoryHeader[fmt::kMemoryHeaderSize] = {
    static_cast<char>(fmt::kMemoryMagic), static_cast<char>(fmt::kMemoryVersion)};

}  // namespace

RecordWriter::RecordWriter() : file_(VEKMarshalFileWriter) {}

RecordWriter::~RecordWriter() {
  if (created_) file_.AbandonArchive();
}

bool RecordWriter::Create(const char* path) {
  file_.OpenArchiving();
  if (file_.OpenArchiveBuffer(path, "wb") <= 0) {
    target_exists_ = file_.LastOpenFailure() == VEKMarshal::kOpenExists;
    error_ = target_exists_ ? "it exists and is never overwritten" : file_.LastError();
    return false;
  }
  created_ = true;
  return true;
}

bool RecordWriter::Fail(const VEKMarshal& archive) {
  error_ = archive.LastError().empty() ? "the record could not be written"
                                       : archive.LastError();
  return false;
}

bool RecordWriter::AddBlock(std::uint8_t code, std::string_view bytes,
                            std::size_t length_size) {
  const int written =
      length_size == 0
          ? file_.WriteItem(code, bytes.data(), bytes.size())
          : file_.WriteItem(code, bytes.data(), bytes.size(), length_size);
  if (written != 0) return Fail(file_);
  return true;
}

void RecordWriter::Bytes::Grow(std::size_t n) {
  std::size_t capacity = capacity_ < 4096 ? 4096 : capacity_;
  while (capacity - size_ < n) capacity *= 2;
  std::unique_ptr<char[]> bigger(new char[capacity]);
  if (size_ != 0) std::memcpy(bigger.get(), data_.get(), size_);
  data_ = std::move(bigger);
  capacity_ = capacity;
}

std::string_view RecordWriter::TransactionView() const {
  // A memory form to which nothing was written is no bytes at all.
  if (transaction_.size() <= fmt::kMemoryHeaderSize) return {};
  return transaction_.view();
}

void RecordWriter::Append(std::uint8_t code, std::string_view payload) {
  if (payload.size() > fmt::kMaxItemLength) {
    memory_failed_ = true;
    return;
  }
  char* p = transaction_.Extend(1 + fmt::kMaxVarintBytes + payload.size());
  *p++ = static_cast<char>(code);
  auto n = static_cast<std::uint32_t>(payload.size());
  while (n >= 0x80) {
    *p++ = static_cast<char>((n & 0x7F) | 0x80);
    n >>= 7;
  }
  *p++ = static_cast<char>(n);
  if (!payload.empty()) std::memcpy(p, payload.data(), payload.size());
  transaction_.Resize(static_cast<std::size_t>(p - transaction_.data()) + payload.size());
}

void RecordWriter::BeginTransaction() {
  transaction_.Clear(kTransactionKeep);
  transaction_.Append(kMemoryHeader, sizeof kMemoryHeader);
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
  return AddBlock(fmt::kBlockType, TransactionView(), length_size);
}

void RecordWriter::BeginBloc() {
  bloc_at_ = transaction_.size();
  char* p = transaction_.Extend(1 + fmt::kMaxVarintBytes + sizeof kMemoryHeader);
  std::memcpy(p + 1 + fmt::kMaxVarintBytes, kMemoryHeader, sizeof kMemoryHeader);
}

void RecordWriter::AddItem(std::uint8_t code, std::string_view payload) {
  Append(code, payload);
}

void RecordWriter::EndBloc() {
  // The bloc is its memory form, or no bytes at all when nothing was
  // written to it.
  const std::size_t body = bloc_at_ + 1 + fmt::kMaxVarintBytes;
  std::size_t size = transaction_.size() - body;
  if (size <= fmt::kMemoryHeaderSize) {
    transaction_.Resize(body);
    size = 0;
  }
  if (size > fmt::kMaxItemLength) {
    memory_failed_ = true;
    transaction_.Resize(bloc_at_);
    ++blocs_;
    return;
  }
  char* const head = transaction_.data() + bloc_at_;
  head[0] = static_cast<char>(fmt::kChar);
  const std::size_t used = vek::EncodeVarint32(head + 1, static_cast<std::uint32_t>(size));
  if (used < fmt::kMaxVarintBytes) {
    // The length took fewer bytes than were kept for it: the bloc moves up.
    std::memmove(head + 1 + used, transaction_.data() + body, size);
    transaction_.Resize(bloc_at_ + 1 + used + size);
  }
  ++blocs_;
}

bool RecordWriter::Publish() {
  if (memory_failed_) {
    error_ = "a transaction is larger than a block can hold";
    return false;
  }
  if (file_.FlushArchiving() != 0) return Fail(file_);
  file_.CloseArchiving();
  const bool ok = file_.CloseArchiveBuffer() == 0;
  created_ = false;
  if (!ok) return Fail(file_);
  return true;
}

void RecordWriter::Abandon() {
  if (created_) file_.AbandonArchive();
  created_ = false;
}

}  // namespace vek::textform
