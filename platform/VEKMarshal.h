// The marshal archive: a sequence of typed, length-prefixed items, in a
// record file or in a memory buffer. docs/record-format.md gives the bytes.
//
// One object has one mode for its life:
//   1 file writer    OpenArchiving, OpenArchiveBuffer(path, "wb"), Write...,
//                    FlushArchiving, CloseArchiving, CloseArchiveBuffer
//   2 file reader    OpenArchiveBuffer(path, "rb"), ReadNextLength/Read...,
//                    CleanArchiving, CloseArchiving
//   3 memory writer  OpenArchiving, Write..., FlushDataLength,
//                    FlushMarshalData, CloseArchiving
//   4 memory reader  OpenMemoryBuffer(buf, size), InitHeader,
//                    SetMarshalFile, ReadNextLength/Read...
//
// Readers never read past the end of their buffer (memory) or file: every
// decode checks what remains first. A file reader tells a clean end of file
// from damage and keeps where the damage is (Damage()).
//
// A file writer writes beside its target and publishes the record under its
// name only in CloseArchiveBuffer, and never over an existing file. A writer
// destroyed or abandoned before that leaves nothing behind. It writes an
// unnamed file (O_TMPFILE) in the target's folder and links it in; where
// the system has no unnamed files or no /proc/self/fd, a named one,
// ".NAME.part-XXXXXX" beside the target NAME (XXXXXX six random letters
// and digits; NAME cut short where the whole would be too long a name),
// which VEKRecordRemoveTemporaryFiles (VEKPendingFiles.h)
// removes from a signal handler; only a process killed outright (SIGKILL)
// leaves such a file behind.
//
// The file writer's test seams are VEKWriteSeams.h.
#ifndef VEK_PLATFORM_VEKMARSHAL_H_
#define VEK_PLATFORM_VEKMARSHAL_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/VEKArchiveDamage.h"
#include "platform/VEKWriteSeams.h"

enum VEKMarshalMode {
  VEKMarshalFileWriter = 1,
  VEKMarshalFileReader = 2,
  VEKMarshalMemoryWriter = 3,
  VEKMarshalMemoryReader = 4,
};

// The record's 32-bit LONG (code 4) and ULONG (code 10): distinct types so
// that the typed appends and reads pick their own codes on every data model.
enum class VEKLong : std::int32_t {};
enum class VEKULong : std::uint32_t {};

// Type code of the item last measured by ReadNextLength on any reader of
// the calling thread.
int MshLastDataType();

class VEKMarshal {
 public:
  explicit VEKMarshal(int mode);
  virtual ~VEKMarshal();

  VEKMarshal(const VEKMarshal&) = delete;
  VEKMarshal& operator=(const VEKMarshal&) = delete;

  int Mode() const { return mode_; }

  // Writers: starts (or restarts) an empty archive. Returns 1.
  int OpenArchiving();

  // File archives. how is "wb" (file writer) or "rb" (file reader).
  // Returns a positive descriptor when open; 0 when the file cannot be
  // opened (reader: missing, unreadable, or not starting with the file
  // header; writer: the name exists or nothing can be created beside it);
  // -10 when the call does not fit the archive's mode. LastError() says why.
  int OpenArchiveBuffer(const char* path, const char* how);

  // File writer: writes what is buffered, syncs, and publishes the record
  // under its name. 0 when published; -1 otherwise (LastError() says why),
  // and then nothing is left under the name nor beside it.
  // Other modes: releases the buffer; returns 0.
  int CloseArchiveBuffer();

  // File writer: drops the record being written; nothing is published.
  void AbandonArchive();

  // File writer: writes what is buffered to the file. 0, or -1 on error.
  int FlushArchiving();
  // Ends archiving; a file reader closes its file. Returns 0.
  int CloseArchiving();
  // Readers: forgets the buffer and the pending item. Returns 0.
  int CleanArchiving();

  // Appends one item: code 1 (char) or 8 (unsigned char), n bytes.
  // Returns 0, or -1 when the archive is not a writer or a write failed.
  // A memory writer copies the bytes at once.
  int Write(const char* data, int n);
  int Write(const unsigned char* data, int n);
  // Appends one item of any code.
  int WriteItem(std::uint8_t code, const void* data, std::size_t n);
  // The same with the length written in length_size bytes, a longer form
  // than the shortest when asked (for tools that rebuild a file exactly).
  // -1 when length_size is shorter than the shortest form or above 5.
  int WriteItem(std::uint8_t code, const void* data, std::size_t n,
                std::size_t length_size);

  // File writer: appends a file item exactly as another file held it: its
  // code, its length in length_size bytes and the CRC it came with, which
  // is not computed again (a block copied unchanged from a source whose
  // reader checked it).
  int WriteFileItem(std::uint8_t code, std::string_view payload,
                    std::size_t length_size, std::uint32_t crc);
  // The CRC a file writer gives the item of code and payload, its length in
  // the shortest form: for a caller that computes it ahead, in a thread of
  // its own, and appends the item with WriteFileItem.
  static std::uint32_t FileItemCrc(std::uint8_t code, std::string_view payload);
  // Appends to out the file item WriteFileItem would write: for a caller
  // that lays out many items ahead, in a thread of its own, and writes them
  // with WriteFileItems. False (nothing appended) where WriteFileItem would
  // refuse the item.
  static bool AppendFileItem(std::string* out, std::uint8_t code, std::string_view payload,
                             std::size_t length_size, std::uint32_t crc);
  // File writer: appends items laid out by AppendFileItem, in one append.
  // The memory of *items is taken (a large piece goes to the file as it
  // is); *items comes back empty. Returns 0, or -1 when the archive cannot
  // take them.
  int WriteFileItems(std::string* items);

  // Typed appends, little-endian. unsigned char writes the bytes up to the
  // first NUL as a code 8 item.
  VEKMarshal& operator<<(const short* v);
  VEKMarshal& operator<<(const unsigned short* v);
  VEKMarshal& operator<<(const int* v);
  VEKMarshal& operator<<(const unsigned int* v);
  VEKMarshal& operator<<(const VEKLong* v);
  VEKMarshal& operator<<(const VEKULong* v);
  VEKMarshal& operator<<(const float* v);
  VEKMarshal& operator<<(const double* v);
  VEKMarshal& operator<<(const unsigned char* v);

  // Readers: measures the next item and leaves the reader on its payload (a
  // payload still pending is skipped first). Returns its length; 0 with the
  // failed status set when no item is left or the next one is corrupt. An
  // item of length 0 is consumed whole and returns 0 with status 0.
  int ReadNextLength();

  // Readers: the pending payload itself, without a copy, and the item
  // consumed; empty without a pending item. Valid until the next call of
  // ReadNextLength (for a file reader) or as long as the memory buffer.
  std::string_view TakePendingPayload();

  // Readers: copies at most *n bytes of the pending payload into buf,
  // consumes the whole item, sets *n to the bytes copied. Without a pending
  // item: sets the failed status and *n to 0.
  int Read(char* buf, int* n);
  int Read(unsigned char* buf, int* n);
  // Typed reads: decode the type's width from the payload's first bytes
  // (missing bytes read as 0); *n out is the bytes taken from the payload.
  int Read(short* v, int* n);
  int Read(unsigned short* v, int* n);
  int Read(int* v, int* n);
  int Read(unsigned int* v, int* n);
  int Read(VEKLong* v, int* n);
  int Read(VEKULong* v, int* n);
  int Read(float* v, int* n);
  int Read(double* v, int* n);

  // 0 until a failure or the end of the buffer; non-zero after.
  int GetLastStatus() const { return status_; }

  // File reader: reports the byte-order code 'L' and the format version 1.
  void GetMarshalFile(char& code, int& value) const;
  // Memory reader: takes the pair; any other pair sets the failed status.
  int SetMarshalFile(char code, int value);

  // Memory reader over size bytes at buf (not owned: the caller keeps them
  // alive while the reader is open). A negative size sets the failed
  // status: a reader must know where its buffer ends.
  int OpenMemoryBuffer(const char* buf, int size);
  // Memory reader: checks and skips the two-byte memory header; a missing
  // or different header sets the failed status. Returns 0 or -1.
  int InitHeader();

  // Memory writer: size of the flushed form ('M' 0x01 and the items); 0 when
  // nothing was written.
  int FlushDataLength() const;
  // Copies the flushed form into buf, which holds size bytes; size -1 means
  // FlushDataLength() bytes. Returns the bytes copied, -1 if buf is short.
  int FlushMarshalData(char* buf, int size);
  // Memory writer: the flushed form, without a copy; valid until the next
  // call on the writer.
  std::string_view FlushedView() const;

  // File reader: how and where the record ended (kNone while reading).
  const VEKArchiveDamage& Damage() const { return damage_; }
  // The last failure in words (open, write, publish).
  const std::string& LastError() const { return last_error_; }

  // Why the last OpenArchiveBuffer returned 0.
  enum OpenFailure {
    kOpenNone = 0,
    kOpenMissing,    // reader: no such file
    kOpenNotRecord,  // reader: the file does not start with the file header
    kOpenExists,     // writer: something of that name exists
    kOpenSystem,     // any other reason; LastError() gives the system's
  };
  OpenFailure LastOpenFailure() const { return static_cast<OpenFailure>(open_failure_); }

  // Readers: bytes taken by the length of the item last measured (1 to 5;
  // more than the shortest form when the writer padded it).
  int LastLengthSize() const { return last_length_size_; }

  // File reader: number of file items measured so far (the header is 1).
  int BlocksRead() const { return blocks_read_; }
  // File reader: the CRC of the file item last measured (as stored, and
  // checked).
  std::uint32_t LastCrc() const { return last_crc_; }

 private:
  class FileReader;
  class FileWriter;

  bool IsReader() const {
    return mode_ == VEKMarshalFileReader || mode_ == VEKMarshalMemoryReader;
  }
  bool IsWriter() const {
    return mode_ == VEKMarshalFileWriter || mode_ == VEKMarshalMemoryWriter;
  }
  int ReadNextLengthMemory();
  int ReadNextLengthFile();
  // Pending payload of the current item, or nullptr.
  const char* TakePayload(std::size_t* n);
  template <typename T>
  int ReadTyped(T* v, int* n, std::size_t width);
  template <typename T>
  VEKMarshal& AppendTyped(std::uint8_t code, T bits, std::size_t width);

  int mode_;
  int status_ = 0;
  std::string last_error_;
  int open_failure_ = kOpenNone;

  // Memory reader.
  const char* mem_ = nullptr;
  std::size_t mem_size_ = 0;
  std::size_t pos_ = 0;

  // Pending item of a reader.
  bool pending_ = false;
  const char* pending_data_ = nullptr;
  std::size_t pending_size_ = 0;

  // Memory writer: the memory header followed by the items written.
  std::string items_;

  // File archives.
  std::unique_ptr<FileReader> reader_;
  std::unique_ptr<FileWriter> writer_;
  VEKArchiveDamage damage_;
  int blocks_read_ = 0;
  int last_length_size_ = 0;
  std::uint32_t last_crc_ = 0;
};

#endif  // VEK_PLATFORM_VEKMARSHAL_H_
