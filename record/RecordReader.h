// A record file read block by block, in the order of the file: its header
// block (parsed into fields), then its transaction blocks, and how the
// reading ended. This is the one place that knows where a record ends and
// whether it has a header:
//
//   - a first block that begins with the memory header is the first
//     transaction of a record without a header;
//   - a first block that is an end marker leaves the record without a
//     header and without transactions;
//   - a block of exactly 8 bytes, or whose text up to its first NUL is the
//     end-marker word, ends the record;
//   - the end of the file on a block boundary is a clean end; a block cut
//     by the end of the file, a bad length, a CRC mismatch or an empty
//     block is damage, given as a value once reading has stopped, after
//     every block before it.
//
// A reader may instead read at offsets (OpenAt, ReadBlockAt): one block at
// a time wherever the caller says, by the same framing and damage rules,
// with no file header asked for and no rule of the record's end applied.
// That is how a second reading goes back to the blocks a first one found,
// and how salvage reads behind a destroyed file header and resumes
// wherever its resync finds a block.
//
// Blocks are views into the reader's buffer, valid until the next call that
// reads; nothing is copied but the header block. A reader holds no state
// shared with any other: readers of different records may run in different
// threads at once.
#ifndef VEK_RECORD_RECORDREADER_H_
#define VEK_RECORD_RECORDREADER_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Coding.h"
#include "platform/Status.h"
#include "record/HeaderForm.h"

class VEKInputFile;
class VEKMarshal;

namespace vek {

// One file item (block) as read.
struct RecordBlock {
  std::uint8_t code = 0;     // the item's type code
  int length_size = 0;       // the bytes its length takes in the file
  std::string_view payload;  // valid until the reader reads again
  std::uint32_t crc = 0;     // as stored, and checked
  long long offset = 0;      // of the whole item in the file
  long long size = 0;        // of the whole item: code, length, payload, CRC
  // Its place among the file's blocks, the first (the header block, when
  // the record has one) counting as 1.
  std::uint64_t number = 0;

  // True when the length was written in more bytes than the shortest form
  // needs.
  bool LongLength() const;
};

// Where and how a damaged record stops being readable.
struct RecordDamage {
  enum class Kind {
    kTruncated,  // a block cut by the end of the file
    kCorrupt,    // a bad length, a CRC mismatch, an empty block
  };
  Kind kind = Kind::kCorrupt;
  std::uint64_t block = 0;  // the damaged block's place, as RecordBlock::number
  long long offset = 0;     // the byte offset of the damaged block in the file
  std::string what;         // in a few words, e.g. "CRC mismatch"
  // The bytes the damaged item's length takes, when its length reads
  // (a block or its checksum cut by the end of the file); 0 otherwise.
  // Its payload would begin at offset + 1 + length_size.
  int length_size = 0;
};

class FileWindow;

// The type code and the length of the file item whose bytes begin head
// (the item's first 1 + format::kMaxVarintBytes bytes, fewer at the end of
// the file), as every reading of items frames them: read is kTruncated when
// the bytes end inside the length, kCorrupt when the length is no varint.
struct ItemHead {
  VarintResult read = VarintResult::kCorrupt;
  std::uint8_t code = 0;
  std::uint32_t length = 0;  // of the payload
  std::size_t used = 0;      // the bytes the length takes
};
ItemHead ReadItemHead(std::string_view head);

// What the first block of a record is: its header block, the first
// transaction of a record without a header (a block that begins with the
// memory header), or an end marker (a record with neither).
enum class FirstBlock { kHeader, kTransaction, kEndMarker };
FirstBlock ClassifyFirstBlock(std::string_view payload);

class RecordReader {
 public:
  RecordReader();
  ~RecordReader();
  RecordReader(RecordReader&&) noexcept;
  RecordReader& operator=(RecordReader&&) noexcept;

  enum class Opened {
    kYes,        // open; the first block has been read (when there is one)
    kNotRecord,  // the file does not begin with the record file header
    kMissing,    // there is no file of that name
    kNo,         // it cannot be opened for another reason
  };
  // Opens path and reads its first block. Error() says why it failed.
  Opened Open(const std::string& path);
  const std::string& Error() const { return error_; }
  bool IsOpen() const { return marshal_ != nullptr || window_ != nullptr; }
  // The open file's descriptor, for the traces; 0 when not open.
  int Descriptor() const { return descriptor_; }

  // The header block and its fields, when the record has one.
  bool HasHeader() const { return has_header_; }
  // The header block as read; its payload is Header().raw.
  RecordBlock HeaderBlock() const;
  const RecordHeader& Header() const { return header_; }
  // True when the record has no header because its first block is a
  // transaction (which Next gives first).
  bool StartsWithTransaction() const { return starts_with_transaction_; }

  // The next transaction block; false at the end of the record.
  bool Next(RecordBlock* block);
  // Transaction blocks delivered by Next so far.
  std::uint64_t Transactions() const { return transactions_; }

  // Every block of the file in order, the first one included, by no rule
  // of the record's end but the file's: for the forms that show each byte.
  // Not to be mixed with Next.
  bool NextItem(RecordBlock* block);

  // After the end: the damage the record ended on, or null for a clean end
  // (or an end marker).
  const RecordDamage* Damage() const { return damage_ ? &*damage_ : nullptr; }

  // Reading at offsets. Opens path with nothing read and no file header
  // asked for; window: the bytes read at once around a block asked for
  // (FileWindow; 0 reads just what each block needs, for a few blocks far
  // apart). Next and NextItem give nothing on a reader opened so.
  Opened OpenAt(const std::string& path, std::size_t window);
  // The same, on the file another reader has open (its Descriptor()).
  Opened OpenAt(int descriptor, std::size_t window);
  // The file opened by OpenAt, for reads of the caller's own at offsets:
  // its ReadAt may be called from any thread.
  const VEKInputFile& Input() const { return *input_; }
  // The size of the file opened by OpenAt, as it was then, or at the last
  // RefreshSize: the end ReadBlockAt reads to.
  long long FileSize() const;
  // Takes the size of the file opened by OpenAt again, for a reader that
  // reads to the file's end as it is now (it may have grown since, or
  // become shorter). Not to be called while another thread reads through
  // Input().
  void RefreshSize();

  enum class At {
    kBlock,   // *block holds the file item at the offset, checked
    kEnd,     // the offset is the end of the file
    kDamage,  // *damage says what is wrong at the offset (its block 0)
    kFailed,  // the file cannot be read: Error() says why
  };
  // The file item at offset, framed and checked as Next reads it: its
  // length, its CRC, an empty block and a cut by the end of the file. The
  // block's number is 0 (its place is not known here). size: the item's
  // size when the caller knows it, so that one read takes it whole.
  At ReadBlockAt(long long offset, RecordBlock* block, RecordDamage* damage,
                 std::size_t size = 0);
  // Where the file item at offset ends, by its length alone (the CRC not
  // read); 0 when its length does not read, is 0, or the item does not end
  // inside the file.
  long long ItemEndAt(long long offset);
  // The bytes of the file opened by OpenAt, for what looks at them itself
  // (salvage's resync); shared with ReadBlockAt, so a view from it is valid
  // until the next read through either.
  FileWindow& Window();

  // Releases the file; the reader may be opened again.
  void Close();

 private:
  // Reads the next file item into block_; false at the end of the file or
  // at damage (which it keeps).
  bool ReadItem();
  // OpenAt's end: input read at offsets through a window, once opened.
  Opened TakeInput(const vek::Status& opened, std::unique_ptr<VEKInputFile> input,
                   std::size_t window);

  std::unique_ptr<VEKMarshal> marshal_;
  std::unique_ptr<VEKInputFile> input_;  // OpenAt
  std::unique_ptr<FileWindow> window_;   // over input_
  std::string error_;
  int descriptor_ = 0;
  RecordBlock header_block_;
  RecordHeader header_;
  bool has_header_ = false;
  bool starts_with_transaction_ = false;
  RecordBlock block_;         // the block read last
  bool first_pending_ = false;  // NextItem: the first block is still to give
  bool again_ = false;          // Next: the block read last is the first transaction
  bool ended_ = false;          // Next: the record has ended
  bool file_ended_ = false;     // no item is left in the file
  long long next_offset_ = 0;
  std::uint64_t items_ = 0;
  std::uint64_t transactions_ = 0;
  std::optional<RecordDamage> damage_;
};

}  // namespace vek

#endif  // VEK_RECORD_RECORDREADER_H_
