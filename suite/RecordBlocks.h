// A record file read block by block through the marshal's file reader, as
// the record stream reads it, with the place of each block in the file:
// the header block (when the first block is one), then the transaction
// blocks up to the record's end (its clean end, an end-marker block, or
// damage, which Damage() then describes).
//
// The rules are the record stream's (record/VEKRecordStream.h): a first
// block that begins with the memory header is the first transaction of a
// record without a header; a block of exactly 8 bytes, or whose text up to
// its first NUL is the end-marker word, ends the record.
#ifndef VEK_SUITE_RECORDBLOCKS_H_
#define VEK_SUITE_RECORDBLOCKS_H_

#include <memory>
#include <string>
#include <string_view>

#include "platform/VEKMarshal.h"

namespace vek::suite {

struct RecordBlock {
  std::string_view payload;  // valid until the next call of Next
  long long offset = 0;      // of the file item in the file
  long long size = 0;        // of the whole file item: type, length, payload, CRC
  int number = 0;            // in the file, the header block counting as 1
};

class RecordBlocks {
 public:
  RecordBlocks();
  ~RecordBlocks();
  RecordBlocks(const RecordBlocks&) = delete;
  RecordBlocks& operator=(const RecordBlocks&) = delete;

  enum class Opened {
    kYes,        // the first block has been read (or the record has none)
    kNotRecord,  // the file does not begin with the record file header
    kNo,         // it cannot be opened; *error says why
  };
  Opened Open(const std::string& path, std::string* error);

  // The header block, and whether the record has one.
  bool HasHeader() const { return has_header_; }
  const std::string& Header() const { return header_; }

  // The next transaction block; false at the end of the record.
  bool Next(RecordBlock* block);

  // After the end: the damage the record ended on, or null.
  const VEKArchiveDamage* Damage() const;
  // Transaction blocks delivered so far.
  int Transactions() const { return transactions_; }

 private:
  // Reads the next block of the file into block_; false at the end.
  bool ReadBlock();

  std::unique_ptr<VEKMarshal> archive_;
  std::string header_;
  bool has_header_ = false;
  bool again_ = false;  // the block read last is the first transaction
  RecordBlock block_;
  long long next_offset_ = 0;
  int blocks_ = 0;
  int transactions_ = 0;
  bool ended_ = false;
};

}  // namespace vek::suite

#endif  // VEK_SUITE_RECORDBLOCKS_H_
