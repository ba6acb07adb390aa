/*
 * Writes and reads a sequence of typed items, each a type byte, a varint length and a payload, in
 * memory or in a file, where a CRC follows each item. The mode given at construction decides which
 * calls work. Writing goes through WriteItem, and a file takes its final form with
 * CloseArchiveBuffer. Reading alternates ReadNextLength, which checks an item and leaves its
 * payload pending, with one Read or TakePendingPayload. Errors set status_, which stops further
 * reading until the archive is opened again.
 */
#include "platform/VEKMarshal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <vector>

#include "platform/Coding.h"
#include "platform/RecordFormat.h"
#include "platform/VEKCrc32.h"
#include "platform/VEKMarshalFileReader.h"
#include "platform/VEKMarshalFileWriter.h"
#include "platform/VEKPendingFiles.h"
#include "platform/VEKSystem.h"
#include "platform/VEKStandardInput.h"

namespace fmt = vek::format;

namespace {

// Per thread: readers in several threads each see their own last item.
thread_local int g_last_data_type = 0;

std::string ErrnoText(int err) { return std::strerror(err); }

// The result of one call can be passed as crc to the next, so a header and a payload lying apart
// get one checksum.
std::uint32_t Crc(std::uint32_t crc, const void* data, std::size_t n) {
  return vek::Crc32(crc, data, n);
}

}  // namespace

// Set only by a successful ReadNextLength on the calling thread; a failed one leaves the type of
// the item before.
int MshLastDataType() { return g_last_data_type; }

// ---------------------------------------------------------------------------
// The archive: the item codec over a memory buffer or a file (the file
// reader and writer are VEKMarshalFileReader.h and VEKMarshalFileWriter.h).

VEKMarshal::VEKMarshal(int mode) : mode_(mode) {
  // A memory writer is ready once constructed; the file modes still need OpenArchiveBuffer, and a
  // memory reader OpenMemoryBuffer.
  if (mode_ == VEKMarshalMemoryWriter) OpenArchiving();
}

VEKMarshal::~VEKMarshal() = default;

int VEKMarshal::OpenArchiving() {
  if (mode_ == VEKMarshalMemoryWriter) {
    // assign replaces the whole content, so opening again drops the items written so far.
    // InitHeader checks these same two bytes.
    items_.assign(1, static_cast<char>(fmt::kMemoryMagic));
    items_.push_back(static_cast<char>(fmt::kMemoryVersion));
  }
  status_ = 0;
  return 1;
}

// Returns the descriptor for a reader and 1 for a writer. On failure the result is 0, or -10 when
// mode and how do not go together, with the reason in open_failure_ and last_error_.
int VEKMarshal::OpenArchiveBuffer(const char* path, const char* how) {
  if (path == nullptr || how == nullptr) {
    open_failure_ = kOpenSystem;
    last_error_ = "no file name";
    return 0;
  }
  std::string_view h(how);
  if (mode_ == VEKMarshalFileReader && h == "rb") {
    std::string name;
    if (const vek::Status s = VEKInputName(path, &name); !s.ok()) {
      last_error_ = s.message();
      open_failure_ = kOpenSystem;
      return 0;
    }
    int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      open_failure_ = errno == ENOENT ? kOpenMissing : kOpenSystem;
      last_error_ = ErrnoText(errno);
      return 0;
    }
    if (fd < 1) {  // keep the result positive even when stdin was closed
      // Asks for the lowest free descriptor from 3 up, which also keeps clear of the numbers of
      // standard output and error. A result of 0 would look like a failure to the caller.
      int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
      ::close(fd);
      fd = moved;
      if (fd < 0) {
        open_failure_ = kOpenSystem;
        last_error_ = ErrnoText(errno);
        return 0;
      }
    }
    struct stat st;
    // open() for reading succeeds on a folder, so it is refused here with the reason EISDIR.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
      ::close(fd);
      open_failure_ = kOpenSystem;
      last_error_ = ErrnoText(EISDIR);
      return 0;
    }
    // The read buffer holds the whole of a small file, and 1 MiB of a
    // large one.
    std::size_t capacity = FileReader::kMaxCapacity;
    // A file of 5000 bytes gets a buffer of 5000, an empty one gets 16. A pipe, whose size says
    // nothing, keeps the full capacity.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 &&
        static_cast<unsigned long long>(st.st_size) < capacity)
      capacity = std::max<std::size_t>(static_cast<std::size_t>(st.st_size), 16);
    reader_ = std::make_unique<FileReader>(fd, capacity);
    if (reader_->Fill(fmt::kFileHeaderSize) < fmt::kFileHeaderSize ||
        std::memcmp(reader_->Data(), fmt::kFileMagic, fmt::kFileHeaderSize) !=
            0) {
      // Fetched before reset() destroys the reader. It separates a failed read from a file that is
      // too short or begins with other bytes.
      const int read_error = reader_->ReadError();
      reader_.reset();
      if (read_error != 0) {
        open_failure_ = kOpenSystem;
        last_error_ = ErrnoText(read_error);
      } else {
        open_failure_ = kOpenNotRecord;
        last_error_ = "not a record file";
      }
      return 0;
    }
    // The next byte is now the type of the first item, where ReadNextLength expects to start.
    reader_->Consume(fmt::kFileHeaderSize);
    damage_ = VEKArchiveDamage();
    blocks_read_ = 0;
    status_ = 0;
    open_failure_ = kOpenNone;
    return fd;
  }
  if (mode_ == VEKMarshalFileWriter && h == "wb") {
    // Held in a local until it is open, so a failed opening does not touch writer_.
    auto writer = std::make_unique<FileWriter>();
    if (const vek::Status s = writer->Open(path); !s.ok()) {
      open_failure_ = s.IsAlreadyExists() ? kOpenExists : kOpenSystem;
      last_error_ = s.message();
      return 0;
    }
    open_failure_ = kOpenNone;
    writer_ = std::move(writer);
    status_ = 0;
    return 1;
  }
  open_failure_ = kOpenSystem;
  last_error_ = "the archive's mode does not allow this opening";
  return -10;
}

// For a file writer this is the step that publishes the file, and its result must be checked: a
// failed Publish shows only here. The writer is gone either way, so a second call does nothing and
// returns 0.
int VEKMarshal::CloseArchiveBuffer() {
  if (mode_ == VEKMarshalFileWriter) {
    if (!writer_) return 0;
    const vek::Status s = writer_->Publish();
    writer_.reset();
    if (!s.ok()) {
      last_error_ = s.message();
      status_ = 1;
      return -1;
    }
    return 0;
  }
  if (mode_ == VEKMarshalMemoryReader) {
    mem_ = nullptr;
    mem_size_ = 0;
    pos_ = 0;
    pending_ = false;
  }
  return 0;
}

// The other way to end a file writer: the output is discarded, and a later CloseArchiveBuffer
// finds no writer and returns 0.
void VEKMarshal::AbandonArchive() {
  if (writer_) writer_->Discard();
  writer_.reset();
}

int VEKMarshal::FlushArchiving() {
  if (mode_ == VEKMarshalFileWriter && writer_) {
    if (const vek::Status s = writer_->Flush(); !s.ok()) {
      last_error_ = s.message();
      status_ = 1;
      return -1;
    }
  }
  return 0;
}

// Closes only the file being read. A writer is not published by this call.
int VEKMarshal::CloseArchiving() {
  if (mode_ == VEKMarshalFileReader && reader_) reader_->Close();
  return 0;
}

// Forgets a payload that was announced but not taken. status_ is kept, so an error stays visible.
int VEKMarshal::CleanArchiving() {
  pending_ = false;
  pending_data_ = nullptr;
  pending_size_ = 0;
  return 0;
}

// ---------------------------------------------------------------------------
// Writing.

int VEKMarshal::WriteItem(std::uint8_t code, const void* data, std::size_t n) {
  // The length is capped before the cast so that a huge n cannot wrap to a small one. The uncapped
  // n is still passed on, and the overload below refuses it.
  return WriteItem(code, data, n, vek::VarintLength(static_cast<std::uint32_t>(
                                      std::min<std::size_t>(n, fmt::kMaxItemLength))));
}

// length_size may be larger than the length needs: a payload of 5 bytes fits a one-byte length but
// may be written with two. Passing the size noted in last_length_size_ keeps the width an item was
// read with.
int VEKMarshal::WriteItem(std::uint8_t code, const void* data, std::size_t n,
                          std::size_t length_size) {
  // Null data is accepted only for an empty item.
  if (n > fmt::kMaxItemLength || (n > 0 && data == nullptr)) {
    status_ = 1;
    return -1;
  }
  if (length_size < vek::VarintLength(static_cast<std::uint32_t>(n)) ||
      length_size > fmt::kMaxVarintBytes) {
    status_ = 1;
    return -1;
  }
  char head[1 + fmt::kMaxVarintBytes];
  head[0] = static_cast<char>(code);
  vek::EncodeVarint32Padded(head + 1, static_cast<std::uint32_t>(n), length_size);
  const std::size_t head_size = 1 + length_size;
  // Items in memory carry no checksum.
  if (mode_ == VEKMarshalMemoryWriter) {
    items_.append(head, head_size);
    if (n > 0) items_.append(static_cast<const char*>(data), n);
    return 0;
  }
  if (mode_ == VEKMarshalFileWriter) {
    // The checksum covers the type and length bytes as well as the payload, so the same payload
    // with a padded length has a different one.
    const std::uint32_t crc = Crc(Crc(0, head, head_size), data, n);
    return WriteFileItem(code, std::string_view(static_cast<const char*>(data), n), length_size,
                         crc);
  }
  status_ = 1;
  return -1;
}

// Stores crc as given, without computing it again. It has to cover the header with this very
// length_size, or the reader will stop at the item with a checksum mismatch.
int VEKMarshal::WriteFileItem(std::uint8_t code, std::string_view payload,
                              std::size_t length_size, std::uint32_t crc) {
  if (mode_ != VEKMarshalFileWriter || !writer_ || payload.size() > fmt::kMaxItemLength ||
      length_size < vek::VarintLength(static_cast<std::uint32_t>(payload.size())) ||
      length_size > fmt::kMaxVarintBytes) {
    status_ = 1;
    return -1;
  }
  char head[1 + fmt::kMaxVarintBytes];
  head[0] = static_cast<char>(code);
  vek::EncodeVarint32Padded(head + 1, static_cast<std::uint32_t>(payload.size()),
                            length_size);
  char tail[fmt::kCrcSize];
  vek::EncodeFixed32(tail, crc);
  vek::Status s = writer_->Append(head, 1 + length_size);
  if (s.ok() && !payload.empty()) s = writer_->Append(payload.data(), payload.size());
  if (s.ok()) s = writer_->Append(tail, sizeof tail);
  if (!s.ok()) {
    last_error_ = s.message();
    status_ = 1;
    return -1;
  }
  return 0;
}

// Lays out an item just as WriteFileItem does, but into a string and without touching the archive,
// so items can be prepared apart and handed to WriteFileItems together. When it returns false, out
// is unchanged.
bool VEKMarshal::AppendFileItem(std::string* out, std::uint8_t code, std::string_view payload,
                                std::size_t length_size, std::uint32_t crc) {
  if (payload.size() > fmt::kMaxItemLength ||
      length_size < vek::VarintLength(static_cast<std::uint32_t>(payload.size())) ||
      length_size > fmt::kMaxVarintBytes)
    return false;
  char head[1 + fmt::kMaxVarintBytes];
  head[0] = static_cast<char>(code);
  vek::EncodeVarint32Padded(head + 1, static_cast<std::uint32_t>(payload.size()),
                            length_size);
  char tail[fmt::kCrcSize];
  vek::EncodeFixed32(tail, crc);
  out->append(head, 1 + length_size);
  out->append(payload);
  out->append(tail, sizeof tail);
  return true;
}

// The items must already be laid out in full, checksums included; nothing here looks inside them.
int VEKMarshal::WriteFileItems(std::string* items) {
  if (mode_ != VEKMarshalFileWriter || !writer_) {
    items->clear();
    status_ = 1;
    return -1;
  }
  if (const vek::Status s = writer_->AppendPiece(items); !s.ok()) {
    last_error_ = s.message();
    status_ = 1;
    return -1;
  }
  return 0;
}

// Assumes the shortest length encoding. The result fits WriteFileItem only when length_size is
// that shortest size too.
std::uint32_t VEKMarshal::FileItemCrc(std::uint8_t code, std::string_view payload) {
  char head[1 + fmt::kMaxVarintBytes];
  head[0] = static_cast<char>(code);
  const std::size_t length_size = vek::VarintLength(static_cast<std::uint32_t>(
      std::min<std::size_t>(payload.size(), fmt::kMaxItemLength)));
  vek::EncodeVarint32Padded(head + 1, static_cast<std::uint32_t>(payload.size()), length_size);
  return Crc(Crc(0, head, 1 + length_size), payload.data(), payload.size());
}

int VEKMarshal::Write(const char* data, int n) {
  // Checked before the cast, which would turn -1 into an enormous size.
  if (n < 0) {
    status_ = 1;
    return -1;
  }
  return WriteItem(fmt::kChar, data, static_cast<std::size_t>(n));
}

int VEKMarshal::Write(const unsigned char* data, int n) {
  if (n < 0) {
    status_ = 1;
    return -1;
  }
  return WriteItem(fmt::kUChar, data, static_cast<std::size_t>(n));
}

// Writes the low width bytes of bits. Since it returns the archive for chaining, a failure shows
// only in status_.
template <typename T>
VEKMarshal& VEKMarshal::AppendTyped(std::uint8_t code, T bits,
                                    std::size_t width) {
  char buf[8];
  auto v = static_cast<std::uint64_t>(bits);
  // Lowest byte first, whatever the machine's own order: the int 258 (0x0102) is stored as 02 01
  // 00 00.
  for (std::size_t i = 0; i < width; ++i)
    buf[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  WriteItem(code, buf, width);
  return *this;
}

VEKMarshal& VEKMarshal::operator<<(const short* v) {
  // Going through the unsigned type of the same width keeps the bit pattern: -2 becomes 0xFFFE and
  // is stored as FE FF.
  return AppendTyped(fmt::kShort, static_cast<std::uint16_t>(*v), 2);
}
VEKMarshal& VEKMarshal::operator<<(const unsigned short* v) {
  return AppendTyped(fmt::kUShort, static_cast<std::uint16_t>(*v), 2);
}
VEKMarshal& VEKMarshal::operator<<(const int* v) {
  return AppendTyped(fmt::kInt, static_cast<std::uint32_t>(*v), 4);
}
VEKMarshal& VEKMarshal::operator<<(const unsigned int* v) {
  return AppendTyped(fmt::kUnsigned, static_cast<std::uint32_t>(*v), 4);
}
VEKMarshal& VEKMarshal::operator<<(const VEKLong* v) {
  // Stored in four bytes whatever the width of VEKLong, and read back with the same width.
  return AppendTyped(fmt::kLong, static_cast<std::uint32_t>(*v), 4);
}
VEKMarshal& VEKMarshal::operator<<(const VEKULong* v) {
  return AppendTyped(fmt::kULong, static_cast<std::uint32_t>(*v), 4);
}
VEKMarshal& VEKMarshal::operator<<(const float* v) {
  std::uint32_t bits;
  // Copies the bit pattern; a cast would convert the value and turn 1.5 into 1.
  std::memcpy(&bits, v, 4);
  return AppendTyped(fmt::kFloat, bits, 4);
}
VEKMarshal& VEKMarshal::operator<<(const double* v) {
  std::uint64_t bits;
  std::memcpy(&bits, v, 8);
  return AppendTyped(fmt::kDouble, bits, 8);
}
VEKMarshal& VEKMarshal::operator<<(const unsigned char* v) {
  // The text goes without its terminating NUL, and a null pointer is written as an empty item.
  std::size_t n = v != nullptr ? std::strlen(reinterpret_cast<const char*>(v)) : 0;
  WriteItem(fmt::kUChar, v, n);
  return *this;
}

// Counts the header too: one int item gives 2 + 1 + 1 + 4 = 8. An archive with no items counts as
// 0, not as its bare header.
int VEKMarshal::FlushDataLength() const {
  if (mode_ != VEKMarshalMemoryWriter ||
      items_.size() <= fmt::kMemoryHeaderSize)
    return 0;
  return static_cast<int>(items_.size());
}

int VEKMarshal::FlushMarshalData(char* buf, int size) {
  int f = FlushDataLength();
  // With -1 the caller vouches that buf has room for FlushDataLength() bytes.
  if (size == -1) size = f;
  if (buf == nullptr || size < f) return -1;
  if (f > 0) std::memcpy(buf, items_.data(), static_cast<std::size_t>(f));
  return f;
}

// The view points into items_, so it holds only until the next write or OpenArchiving, or the end
// of the archive object.
std::string_view VEKMarshal::FlushedView() const {
  if (FlushDataLength() == 0) return {};
  return items_;
}

// ---------------------------------------------------------------------------
// Reading.

void VEKMarshal::GetMarshalFile(char& code, int& value) const {
  code = fmt::kByteOrderCode;
  value = fmt::kFormatVersion;
}

// Accepts exactly the pair that GetMarshalFile gives. Nothing is converted; a different byte order
// or version is an error.
int VEKMarshal::SetMarshalFile(char code, int value) {
  if (code != fmt::kByteOrderCode || value != fmt::kFormatVersion) {
    status_ = 1;
    return -1;
  }
  return 0;
}

// Keeps the pointer and does not copy, so buf must outlive the reading. InitHeader has to come
// next: until then pos_ is 0, and the header bytes would be taken for an item.
int VEKMarshal::OpenMemoryBuffer(const char* buf, int size) {
  pending_ = false;
  pos_ = 0;
  if (mode_ != VEKMarshalMemoryReader || buf == nullptr || size < 0) {
    mem_ = nullptr;
    mem_size_ = 0;
    status_ = 1;
    return -1;
  }
  mem_ = buf;
  mem_size_ = static_cast<std::size_t>(size);
  status_ = 0;
  return 0;
}

int VEKMarshal::InitHeader() {
  if (mode_ != VEKMarshalMemoryReader || mem_ == nullptr ||
      mem_size_ < fmt::kMemoryHeaderSize ||
      static_cast<std::uint8_t>(mem_[0]) != fmt::kMemoryMagic ||
      static_cast<std::uint8_t>(mem_[1]) != fmt::kMemoryVersion) {
    status_ = 1;
    return -1;
  }
  pos_ = fmt::kMemoryHeaderSize;
  return 0;
}

// A payload not yet taken is dropped, which is how an item is skipped. Because 0 is also the
// length of an empty item in memory, status_ must be looked at to tell it from the end or an
// error.
int VEKMarshal::ReadNextLength() {
  pending_ = false;
  if (status_ != 0) return 0;
  if (mode_ == VEKMarshalMemoryReader) return ReadNextLengthMemory();
  if (mode_ == VEKMarshalFileReader) return ReadNextLengthFile();
  status_ = 1;
  return 0;
}

int VEKMarshal::ReadNextLengthMemory() {
  // The end of the buffer sets status_ just as damage does; in memory the two are not told apart.
  if (mem_ == nullptr || pos_ >= mem_size_) {
    status_ = 1;
    return 0;
  }
  const char* p = mem_ + pos_;
  const char* limit = mem_ + mem_size_;
  std::uint32_t length = 0;
  std::size_t used = 0;
  if (vek::GetVarint32(p + 1, limit, &length, &used) !=
      vek::VarintResult::kOk) {
    status_ = 1;
    return 0;
  }
  const std::size_t remaining =
      static_cast<std::size_t>(limit - (p + 1 + used));
  // Compared with what is left before any pointer moves, so a false length cannot lead past the
  // buffer.
  if (length > remaining) {
    status_ = 1;
    return 0;
  }
  g_last_data_type = static_cast<std::uint8_t>(p[0]);
  last_length_size_ = static_cast<int>(used);
  pending_data_ = p + 1 + used;
  pending_size_ = length;
  // An empty item leaves nothing to take; a Read after it would fail and set status_.
  pending_ = length > 0;
  // For an int item at position 2 with a one-byte length, this moves on by 1 + 1 + 4 to 8.
  pos_ += 1 + used + length;
  return static_cast<int>(length);
}

int VEKMarshal::ReadNextLengthFile() {
  if (!reader_) {
    status_ = 1;
    return 0;
  }
  FileReader& r = *reader_;
  // Taken before anything is consumed, so a damage report names the start of the item, not the
  // place where the check failed.
  const long long item_offset = r.Offset();
  const int block = blocks_read_ + 1;
  auto stop = [&](VEKArchiveDamage::Kind kind, const char* what) {
    damage_.kind = kind;
    damage_.block = block;
    damage_.offset = item_offset;
    damage_.what = what;
    status_ = 1;
    return 0;
  };
  // Asks for the longest possible header. Near the end of the file fewer bytes may come, which is
  // no error in itself: the varint is decoded within the bytes got.
  std::size_t got = r.Fill(1 + fmt::kMaxVarintBytes);
  // No bytes at an item's start is the regular end of the file, unless a read error is the cause.
  if (got == 0) {
    if (r.ReadError() != 0)
      return stop(VEKArchiveDamage::kTruncated, "read error");
    return stop(VEKArchiveDamage::kCleanEnd, "end of file");
  }
  const char* p = r.Data();
  std::uint32_t length = 0;
  std::size_t used = 0;
  switch (vek::GetVarint32(p + 1, p + got, &length, &used)) {
    case vek::VarintResult::kOk:
      break;
    case vek::VarintResult::kTruncated:
      return stop(VEKArchiveDamage::kTruncated, "item header cut by the end of the file");
    case vek::VarintResult::kCorrupt:
      return stop(VEKArchiveDamage::kCorrupt, "corrupt item length");
  }
  // An item in a file must have a payload, unlike one in memory.
  if (length == 0) return stop(VEKArchiveDamage::kCorrupt, "empty block");
  // The type and the header's checksum are taken while p still points at them, before the reader
  // is moved on and filled again.
  const auto type = static_cast<std::uint8_t>(p[0]);
  std::uint32_t crc = Crc(0, p, 1 + used);
  r.Consume(1 + used);
  const char* payload = nullptr;
  std::uint32_t stored = 0;
  const std::size_t whole = std::size_t{length} + fmt::kCrcSize;
  // An item too big for the buffer skips the Fill. One that would fit but is cut short by the end
  // of the file also goes to the other branch, which finds out whether the payload or the checksum
  // is cut.
  if (whole < r.Capacity() && r.Fill(whole) >= whole) {
    // The payload and its CRC lie whole in the buffer: the payload is
    // handed on where it lies, not copied. Once checked, the CRC's first
    // byte becomes the NUL behind it, as behind a copy.
    char* at = r.MutableData();
    crc = Crc(crc, at, length);
    stored = vek::DecodeFixed32(at + length);
    // at still points to the item's bytes after this. They are good until the next ReadNextLength
    // fills the buffer again.
    r.Consume(whole);
    if (stored != crc) return stop(VEKArchiveDamage::kCorrupt, "checksum mismatch");
    at[length] = '\0';
    payload = at;
  } else {
    if (!r.ReadInto(&r.block, length))
      return stop(VEKArchiveDamage::kTruncated, "block cut by the end of the file");
    crc = Crc(crc, r.block.data(), r.block.size());
    if (r.Fill(fmt::kCrcSize) < fmt::kCrcSize)
      return stop(VEKArchiveDamage::kTruncated, "checksum cut by the end of the file");
    stored = vek::DecodeFixed32(r.Data());
    r.Consume(fmt::kCrcSize);
    if (stored != crc) return stop(VEKArchiveDamage::kCorrupt, "checksum mismatch");
    payload = r.block.data();
  }

  // Reached only when the checksum matched, so the count, type, checksum and length size describe
  // the last good item even after a later one fails.
  ++blocks_read_;
  last_crc_ = stored;
  g_last_data_type = type;
  last_length_size_ = static_cast<int>(used);
  pending_data_ = payload;
  pending_size_ = length;
  pending_ = true;
  return static_cast<int>(length);
}

// Gives the payload out once and without copying. A second call for the same item fails and sets
// status_, after which ReadNextLength reads no more.
const char* VEKMarshal::TakePayload(std::size_t* n) {
  if (!pending_) {
    status_ = 1;
    *n = 0;
    return nullptr;
  }
  pending_ = false;
  *n = pending_size_;
  return pending_data_;
}

std::string_view VEKMarshal::TakePendingPayload() {
  std::size_t size = 0;
  const char* data = TakePayload(&size);
  if (data == nullptr) return {};
  return std::string_view(data, size);
}

// *n is the room in buf on entry and the bytes copied on return. A payload of 10 bytes read with
// *n = 4 gives its first 4; the rest is lost, and the result is still 0. With n null nothing is
// copied.
int VEKMarshal::Read(char* buf, int* n) {
  std::size_t size = 0;
  const char* data = TakePayload(&size);
  if (data == nullptr) {
    if (n != nullptr) *n = 0;
    return -1;
  }
  std::size_t want = (n != nullptr && *n > 0) ? static_cast<std::size_t>(*n) : 0;
  std::size_t take = std::min(want, size);
  if (take > 0) std::memcpy(buf, data, take);
  if (n != nullptr) *n = static_cast<int>(take);
  return 0;
}

int VEKMarshal::Read(unsigned char* buf, int* n) {
  return Read(reinterpret_cast<char*>(buf), n);
}

// The type of the item is not compared with T; MshLastDataType tells the caller what was stored.
template <typename T>
int VEKMarshal::ReadTyped(T* v, int* n, std::size_t width) {
  std::size_t size = 0;
  const char* data = TakePayload(&size);
  if (data == nullptr) {
    if (n != nullptr) *n = 0;
    return -1;
  }
  unsigned char bytes[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  // A shorter payload is filled up with zeros, not sign-extended: the short -2 read as an int
  // gives 65534. From a longer one only the first width bytes count.
  std::size_t take = std::min(width, size);
  std::memcpy(bytes, data, take);
  std::uint64_t bits = 0;
  for (std::size_t i = 0; i < width; ++i)
    bits |= static_cast<std::uint64_t>(bytes[i]) << (8 * i);
  if constexpr (std::is_floating_point_v<T>) {
    if constexpr (sizeof(T) == 4) {
      auto b32 = static_cast<std::uint32_t>(bits);
      std::memcpy(v, &b32, 4);
    } else {
      std::memcpy(v, &bits, 8);
    }
  } else if constexpr (std::is_enum_v<T>) {
    *v = static_cast<T>(static_cast<std::underlying_type_t<T>>(bits));
  } else {
    *v = static_cast<T>(bits);
  }
  // Only a result here, the payload bytes used; unlike in the character Read, its value on entry
  // is ignored.
  if (n != nullptr) *n = static_cast<int>(take);
  return 0;
}

// These widths must stay the same as those the operators << write.
int VEKMarshal::Read(short* v, int* n) { return ReadTyped(v, n, 2); }
int VEKMarshal::Read(unsigned short* v, int* n) { return ReadTyped(v, n, 2); }
int VEKMarshal::Read(int* v, int* n) { return ReadTyped(v, n, 4); }
int VEKMarshal::Read(unsigned int* v, int* n) { return ReadTyped(v, n, 4); }
int VEKMarshal::Read(VEKLong* v, int* n) { return ReadTyped(v, n, 4); }
int VEKMarshal::Read(VEKULong* v, int* n) { return ReadTyped(v, n, 4); }
int VEKMarshal::Read(float* v, int* n) { return ReadTyped(v, n, 4); }
int VEKMarshal::Read(double* v, int* n) { return ReadTyped(v, n, 8); }
