/*
 * Steps through the blocks of one file while working out where each lies. Open comes first, and
 * once per object, since it does not reset the counters or ended_; it reads one block ahead to
 * tell a header from a transaction, and Next delivers the rest.
 */
#include "suite/RecordBlocks.h"

#include <cstring>

#include "platform/RecordFormat.h"

namespace vek::suite {
namespace {

namespace fmt = vek::format;

}  // namespace

RecordBlocks::RecordBlocks() = default;
RecordBlocks::~RecordBlocks() = default;

RecordBlocks::Opened RecordBlocks::Open(const std::string& path, std::string* error) {
  archive_ = std::make_unique<VEKMarshal>(VEKMarshalFileReader);
  if (archive_->OpenArchiveBuffer(path.c_str(), "rb") <= 0) {
    *error = archive_->LastError();
    return archive_->LastOpenFailure() == VEKMarshal::kOpenNotRecord ? Opened::kNotRecord
                                                                      : Opened::kNo;
  }
  next_offset_ = static_cast<long long>(fmt::kFileHeaderSize);
  // A file with no block to read still counts as opened: Next then returns false, and Damage tells
  // whether damage was the cause.
  if (!ReadBlock()) return Opened::kYes;
  if (fmt::StartsWithMemoryHeader(block_.payload)) {
    // The block stays in block_ for the first Next, which would otherwise skip it.
    again_ = true;
  } else {
    has_header_ = true;
    // Copied, because the payload is a view that the next read ends.
    header_.assign(block_.payload);
  }
  return Opened::kYes;
}

bool RecordBlocks::ReadBlock() {
  if (ended_) return false;
  const int n = archive_->ReadNextLength();
  if (n <= 0 || archive_->GetLastStatus() != 0) {
    ended_ = true;
    return false;
  }
  block_.payload = archive_->TakePendingPayload();
  block_.offset = next_offset_;
  block_.size = 1 + archive_->LastLengthSize() + static_cast<long long>(block_.payload.size()) +
                static_cast<long long>(fmt::kCrcSize);
  // An end marker is numbered and passed over too, though it is never delivered.
  block_.number = ++blocks_;
  next_offset_ += block_.size;
  if (fmt::IsEndMarker(block_.payload)) {
    ended_ = true;
    return false;
  }
  return true;
}

bool RecordBlocks::Next(RecordBlock* block) {
  if (again_) {
    again_ = false;
  } else if (archive_ == nullptr || !ReadBlock()) {
    return false;
  }
  *block = block_;
  ++transactions_;
  return true;
}

const VEKArchiveDamage* RecordBlocks::Damage() const {
  if (archive_ == nullptr) return nullptr;
  const VEKArchiveDamage& d = archive_->Damage();
  return d.IsDamage() ? &d : nullptr;
}

}  // namespace vek::suite
