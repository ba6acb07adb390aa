// Reading a record file, one transaction at a time.
//
//   vek::RecordReader reader = vek::RecordReader::Open(path);
//   if (!reader.ok()) return Fail(reader.status().message());
//   const vek::Header& h = reader.header();
//   for (const vek::Transaction& t : reader) { ... }
//   if (const auto& d = reader.damage()) Warn(d->block, d->offset, d->what);
//
// Memory holds a few blocks of the record at a time, whatever its size. A
// damaged record gives every transaction before the damage, then stops:
// damage() says where and why. Every record file is read as untrusted
// input: no file can make the reader read outside what it holds, nor crash.
//
// A reader is used by one thread at a time; readers of different records
// (or of the same one) in different threads share nothing. Asked to
// (Options::threads), a reader reads and decodes ahead of the caller in
// threads of its own: memory then holds a few MiB, whatever the size of
// the record.
#ifndef VEK_RECORDREADER_H_
#define VEK_RECORDREADER_H_

#include <cstddef>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include "vek/Export.h"
#include "vek/Record.h"
#include "vek/Status.h"

// The names of the API live in an inline namespace of their version: vek::X
// to programs, and apart from any internal name of the library.
namespace vek {
inline namespace v1 {

class VEK_API RecordReader {
 public:
  // Opens the record and reads its header block. Never fails with an
  // exception: status() says how the opening went (kNotFound, kNotARecord,
  // kIoError); a reader that is not ok gives no transaction.
  static RecordReader Open(const std::string& path);

  // How a reader goes about its work.
  struct Options {
    // The threads it reads in. 0 or 1: the calling thread alone (what
    // Open(path) does); n: n - 1 worker threads of the reader's own read
    // and decode the record ahead of the caller, taking turns at the file.
    // Whichever, the transactions come in the order of the file, the same,
    // and the same damage after the same last transaction. Reading ahead
    // spends several times the processor time of one thread and gains only
    // on a machine with cores to spare.
    unsigned threads = 0;
  };
  static RecordReader Open(const std::string& path, const Options& options);

  RecordReader(RecordReader&&) noexcept;
  RecordReader& operator=(RecordReader&&) noexcept;
  ~RecordReader();

  bool ok() const;
  const Status& status() const;

  // The first block of the record (absent when it has none, or when the
  // first block itself is damaged).
  const Header& header() const;

  // Reads the next transaction into *t, reusing its memory. False at the
  // end of the record and where it is damaged.
  bool Next(Transaction* t);

  // Where reading stopped at damage: set once Next() has returned false on
  // a damaged record (or at Open, when the header block is damaged).
  const std::optional<Damage>& damage() const;

  // Range-for over the transactions left, each valid until the next step.
  class Iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = Transaction;
    using difference_type = std::ptrdiff_t;
    using pointer = const Transaction*;
    using reference = const Transaction&;

    Iterator() = default;
    reference operator*() const { return *current_; }
    pointer operator->() const { return current_; }
    Iterator& operator++() {
      if (!reader_->Next(current_)) reader_ = nullptr;
      return *this;
    }
    bool operator==(const Iterator& o) const { return reader_ == o.reader_; }
    bool operator!=(const Iterator& o) const { return reader_ != o.reader_; }

   private:
    friend class RecordReader;
    Iterator(RecordReader* reader, Transaction* current) : reader_(reader), current_(current) {}
    RecordReader* reader_ = nullptr;
    Transaction* current_ = nullptr;
  };
  Iterator begin();
  Iterator end() { return Iterator(); }

 private:
  struct Impl;
  explicit RecordReader(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace v1
}  // namespace vek

#endif  // VEK_RECORDREADER_H_
