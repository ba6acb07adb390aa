#include "record/RecordReader.h"

#include "platform/Coding.h"
#include "platform/RecordFormat.h"
#include "platform/VEKMarshal.h"

namespace vek {

namespace fmt = vek::format;

bool RecordBlock::LongLength() const {
  return static_cast<std::size_t>(length_size) !=
         VarintLength(static_cast<std::uint32_t>(payload.size()));
}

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
}

RecordReader::Opened RecordReader::Open(const std::string& path) {
  Close();
  *this = RecordReader();
  auto marshal = std::make_unique<VEKMarshal>(VEKMarshalFileReader);
  const int descriptor = marshal->OpenArchiveBuffer(path.c_str(), "rb");
  if (descriptor <= 0) {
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
  if (!ReadItem()) {
    ended_ = true;
    return Opened::kYes;
  }
  first_pending_ = true;
  switch (ClassifyFirstBlock(block_.payload)) {
    case FirstBlock::kTransaction:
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
  if (first_pending_) {
    first_pending_ = false;
    again_ = false;
  } else if (!ReadItem()) {
    return false;
  }
  *block = block_;
  return true;
}

}  // namespace vek
