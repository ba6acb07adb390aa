/*
 * Reads a record along one of two paths. Open lets a VEKMarshal go through the file in sequence:
 * ReadItem fills block_, and Next or NextItem hands it on, the first stopping at an end marker,
 * the second only at the end of the file or at damage. OpenAt puts a window over the file instead,
 * through which ReadBlockAt and ItemEndAt frame the item at a given offset. Either way of opening
 * first closes what was open and resets the state.
 */
#include "record/RecordReader.h"

#include <algorithm>

#include "platform/Coding.h"
#include "platform/RecordFormat.h"
#include "platform/VEKCrc32.h"
#include "platform/VEKInputFile.h"
#include "platform/VEKMarshal.h"
#include "record/FileWindow.h"

namespace vek {

namespace fmt = vek::format;

// A payload of 200 bytes needs a length of 2 bytes, so a length_size of 3 gives true.
bool RecordBlock::LongLength() const {
  return static_cast<std::size_t>(length_size) !=
         VarintLength(static_cast<std::uint32_t>(payload.size()));
}

// The order of the tests counts: a first block of exactly 8 bytes that begins with the memory
// header is a transaction, not an end marker.
FirstBlock ClassifyFirstBlock(std::string_view payload) {
  if (fmt::StartsWithMemoryHeader(payload)) return FirstBlock::kTransaction;
  if (fmt::IsEndMarker(payload)) return FirstBlock::kEndMarker;
  return FirstBlock::kHeader;
}

RecordReader::RecordReader() = default;
RecordReader::~RecordReader() { Close(); }
RecordReader::RecordReader(RecordReader&&) noexcept = default;
RecordReader& RecordReader::operator=(RecordReader&&) noexcept = default;

void RecordReader::Close() {
  if (marshal_ != nullptr) {
    marshal_->CleanArchiving();
    marshal_->CloseArchiving();
    marshal_.reset();
  }
  // The window was built over *input_, so it goes before the input does.
  window_.reset();
  input_.reset();
}

RecordReader::Opened RecordReader::Open(const std::string& path) {
  // Close comes first so that the old file is released in its order; the assignment then clears
  // the counters, flags and damage of the last record.
  Close();
  *this = RecordReader();
  auto marshal = std::make_unique<VEKMarshal>(VEKMarshalFileReader);
  const int descriptor = marshal->OpenArchiveBuffer(path.c_str(), "rb");
  if (descriptor <= 0) {
    // The message is copied out now, since this marshal is dropped on return and marshal_ stays
    // null.
    error_ = marshal->LastError();
    switch (marshal->LastOpenFailure()) {
      case VEKMarshal::kOpenNotRecord:
        return Opened::kNotRecord;
      case VEKMarshal::kOpenMissing:
        return Opened::kMissing;
      default:
        return Opened::kNo;
    }
  }
  marshal_ = std::move(marshal);
  descriptor_ = descriptor;
  next_offset_ = static_cast<long long>(fmt::kFileHeaderSize);
  // An empty file body and a damaged first block both count as opened; Damage() tells them apart.
  if (!ReadItem()) {
    ended_ = true;
    return Opened::kYes;
  }
  first_pending_ = true;
  switch (ClassifyFirstBlock(block_.payload)) {
    case FirstBlock::kTransaction:
      // Opening has already consumed the first transaction, so Next must give block_ once before
      // it reads on.
      again_ = true;
      starts_with_transaction_ = true;
      return Opened::kYes;
    case FirstBlock::kEndMarker:
      ended_ = true;
      return Opened::kYes;
    case FirstBlock::kHeader:
      break;
  }
  has_header_ = true;
  header_block_ = block_;
  // The view would go stale at the next read. HeaderBlock sets it anew from header_.raw, so its
  // payload lives as long as that string is unchanged.
  header_block_.payload = {};
  header_ = ParseRecordHeader(block_.payload);
  return Opened::kYes;
}

RecordBlock RecordReader::HeaderBlock() const {
  RecordBlock b = header_block_;
  b.payload = header_.raw;
  return b;
}

bool RecordReader::ReadItem() {
  if (file_ended_ || marshal_ == nullptr) return false;
  const int n = marshal_->ReadNextLength();
  if (n <= 0 || marshal_->GetLastStatus() != 0) {
    // Set for a clean end and for damage alike, so no later call reads past the point where the
    // marshal stopped.
    file_ended_ = true;
    const VEKArchiveDamage& d = marshal_->Damage();
    if (d.IsDamage()) {
      RecordDamage damage;
      damage.kind = d.kind == VEKArchiveDamage::kTruncated ? RecordDamage::Kind::kTruncated
                                                           : RecordDamage::Kind::kCorrupt;
      damage.block = static_cast<std::uint64_t>(d.block);
      damage.offset = d.offset;
      damage.what = d.what;
      damage_ = std::move(damage);
    }
    return false;
  }
  block_.code = static_cast<std::uint8_t>(MshLastDataType());
  block_.length_size = marshal_->LastLengthSize();
  block_.crc = marshal_->LastCrc();
  block_.payload = marshal_->TakePendingPayload();
  block_.offset = next_offset_;
  // With a payload of 200 bytes and a length of 2, the item takes 1 + 2 + 200 + 4 = 207 bytes, and
  // the next one begins that much further on.
  block_.size = 1 + block_.length_size + static_cast<long long>(block_.payload.size()) +
                static_cast<long long>(fmt::kCrcSize);
  block_.number = ++items_;
  next_offset_ += block_.size;
  return true;
}

bool RecordReader::Next(RecordBlock* block) {
  first_pending_ = false;
  if (again_) {
    again_ = false;
  } else {
    if (ended_ || !ReadItem()) {
      ended_ = true;
      return false;
    }
    // An end marker is neither delivered nor counted, and ended_ keeps later calls from reading
    // behind it.
    if (fmt::IsEndMarker(block_.payload)) {
      ended_ = true;
      return false;
    }
  }
  *block = block_;
  ++transactions_;
  return true;
}

bool RecordReader::NextItem(RecordBlock* block) {
  // The first block still sits in block_ from Open, whatever its kind. Later blocks come from
  // ReadItem, which knows nothing of ended_, so blocks behind an end marker are given too.
  if (first_pending_) {
    first_pending_ = false;
    again_ = false;
  } else if (!ReadItem()) {
    return false;
  }
  *block = block_;
  return true;
}

RecordReader::Opened RecordReader::OpenAt(const std::string& path, std::size_t window) {
  Close();
  *this = RecordReader();
  auto input = std::make_unique<VEKInputFile>();
  const vek::Status opened = input->Open(path);
  return TakeInput(opened, std::move(input), window);
}

// The descriptor must be another reader's, because Close has already released this reader's own
// file.
RecordReader::Opened RecordReader::OpenAt(int descriptor, std::size_t window) {
  Close();
  *this = RecordReader();
  auto input = std::make_unique<VEKInputFile>();
  const vek::Status opened = input->OpenSame(descriptor);
  return TakeInput(opened, std::move(input), window);
}

RecordReader::Opened RecordReader::TakeInput(const vek::Status& opened,
                                             std::unique_ptr<VEKInputFile> input,
                                             std::size_t window) {
  if (!opened.ok()) {
    error_ = opened.message();
    return Opened::kNo;
  }
  input_ = std::move(input);
  // The window refers to the object input_ points to, which stays in place when the reader is
  // moved.
  window_ = std::make_unique<FileWindow>(*input_, window);
  return Opened::kYes;
}

long long RecordReader::FileSize() const { return input_ ? input_->Size() : 0; }

void RecordReader::RefreshSize() {
  // A size that cannot be taken again stays as it was: reads then end
  // where they would have.
  if (input_) (void)input_->Refresh();
}

// Requires a successful OpenAt; without one window_ is null.
FileWindow& RecordReader::Window() { return *window_; }

ItemHead ReadItemHead(std::string_view head) {
  ItemHead h;
  if (head.empty()) {
    h.read = VarintResult::kTruncated;
    return h;
  }
  h.code = static_cast<std::uint8_t>(head[0]);
  h.read = GetVarint32(head.data() + 1, head.data() + head.size(), &h.length, &h.used);
  return h;
}

// Works from the head outwards: length, bounds, then the whole item and its CRC. *block is written
// only for kBlock and *damage only for kDamage.
RecordReader::At RecordReader::ReadBlockAt(long long offset, RecordBlock* block,
                                           RecordDamage* damage, std::size_t size) {
  if (window_ == nullptr) {
    error_ = "not open";
    return At::kFailed;
  }
  FileWindow& file = *window_;
  const long long file_size = file.Size();
  if (offset >= file_size) return At::kEnd;
  auto failed = [&] {
    error_ = file.Error();
    return At::kFailed;
  };
  auto damaged = [&](RecordDamage::Kind kind, const char* what, int length_size) {
    *damage = RecordDamage();
    damage->kind = kind;
    damage->offset = offset;
    damage->what = what;
    damage->length_size = length_size;
    return At::kDamage;
  };
  std::string_view head;
  // A known size makes this first read cover the whole item; otherwise just enough is asked for to
  // hold the code and the longest length.
  if (!file.Get(offset, std::max<std::size_t>(size, 1 + fmt::kMaxVarintBytes), &head))
    return failed();
  const ItemHead h = ReadItemHead(head.substr(0, 1 + fmt::kMaxVarintBytes));
  switch (h.read) {
    case VarintResult::kOk:
      break;
    case VarintResult::kTruncated:
      return damaged(RecordDamage::Kind::kTruncated, "item header cut by the end of the file", 0);
    case VarintResult::kCorrupt:
      return damaged(RecordDamage::Kind::kCorrupt, "corrupt item length", 0);
  }
  const int used = static_cast<int>(h.used);
  if (h.length == 0) return damaged(RecordDamage::Kind::kCorrupt, "empty block", 0);
  const long long payload_at = offset + 1 + used;
  // At offset 100 with a 2-byte length of 200, the payload begins at 103. A file of 300 bytes has
  // 197 left, so the block is cut; one of 305 holds the payload but not the checksum, which would
  // end at 307.
  if (h.length > file_size - payload_at)
    return damaged(RecordDamage::Kind::kTruncated, "block cut by the end of the file", used);
  const long long end = payload_at + h.length + static_cast<long long>(fmt::kCrcSize);
  if (end > file_size)
    return damaged(RecordDamage::Kind::kTruncated, "checksum cut by the end of the file", used);
  // The whole item in one view: its type and length, its payload, its CRC.
  std::string_view item;
  const auto item_size = static_cast<std::size_t>(end - offset);
  // This read may invalidate head; h holds its values as copies.
  if (!file.Get(offset, item_size, &item)) return failed();
  if (item.size() != item_size) {
    // The file became shorter than it was when opened.
    error_ = "the file ended early";
    return At::kFailed;
  }
  // The CRC covers the code and the length as well as the payload: 203 of the 207 bytes in an item
  // with a 200-byte payload.
  const std::size_t framed = item_size - fmt::kCrcSize;
  const std::uint32_t crc = Crc32(0, item.data(), framed);
  if (DecodeFixed32(item.data() + framed) != crc)
    return damaged(RecordDamage::Kind::kCorrupt, "checksum mismatch", 0);
  block->code = h.code;
  block->length_size = used;
  block->payload = item.substr(1 + h.used, h.length);
  block->crc = crc;
  block->offset = offset;
  block->size = static_cast<long long>(item_size);
  block->number = 0;
  return At::kBlock;
}

// A failed read gives 0 too, without setting error_. An item ending exactly at the file's end is
// accepted.
long long RecordReader::ItemEndAt(long long offset) {
  if (window_ == nullptr) return 0;
  std::string_view head;
  if (!window_->Get(offset, 1 + fmt::kMaxVarintBytes, &head)) return 0;
  const ItemHead h = ReadItemHead(head);
  if (h.read != VarintResult::kOk || h.length == 0) return 0;
  const long long end = offset + 1 + static_cast<long long>(h.used) + h.length +
                        static_cast<long long>(fmt::kCrcSize);
  return end <= window_->Size() ? end : 0;
}

}  // namespace vek
