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
// damage() says where and why.
//
// To walk a record as fast as it can be read, take views instead of values
// (vek/RecordView.h): the same transactions, their texts and bytes seen in
// the reader's memory rather than copied, each valid until the next step:
//
//   for (const vek::TransactionView& t : reader.views()) { ... }
//
// Views are read in chunks of the file, checked and decoded ahead of the
// caller in threads of the reader's own (Options::threads); memory then
// holds a few MiB, whatever the size of the record. Every record file is read as untrusted
// input: no file can make the reader read outside what it holds, nor crash.
//
// A reader is used by one thread at a time; readers of different records
// (or of the same one) in different threads share nothing. Asked to
// (Options::threads), a reader reads and decodes values ahead of the
// caller in threads of its own too.
#ifndef VEK_RECORDREADER_H_
#define VEK_RECORDREADER_H_

#include <cstddef>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include "vek/Export.h"
#include "vek/Record.h"
#include "vek/RecordView.h"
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
    // The threads it reads in. 1: the calling thread alone; n: n - 1
    // worker threads of the reader's own read and decode the record ahead
    // of the caller (for views, no more workers than the process has
    // cores). 0 (what Open(path) does): values in the calling thread alone,
    // views with one worker a core but the caller's, up to 8. Whichever,
    // the transactions come in the order of the file, the same, and the
    // same damage after the same last transaction. Values read ahead
    // (workers taking turns at the file) spend several times the processor
    // time of one thread and gain only on a machine with cores to spare;
    // views read ahead (workers reading chunks of the file at once) end
    // several times sooner than one thread, for two to three times its
    // processor time.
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

  // Reads a view of the next transaction into *t, valid until the next
  // call of NextView or Next (or the reader's end). False at the end of the
  // record and where it is damaged, as Next. The two may be mixed: each
  // gives the transaction after the one the other gave last.
  bool NextView(TransactionView* t);

  // Where reading stopped at damage: set once Next() or NextView() has
  // returned false on a damaged record (or at Open, when the header block
  // is damaged). A file that cannot be read on sets status() instead.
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

  // Range-for over views of the transactions left: for (const
  // vek::TransactionView& t : reader.views()), each valid until the next
  // step.
  class ViewIterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = TransactionView;
    using difference_type = std::ptrdiff_t;
    using pointer = const TransactionView*;
    using reference = const TransactionView&;

    ViewIterator() = default;
    reference operator*() const { return *current_; }
    pointer operator->() const { return current_; }
    ViewIterator& operator++() {
      if (!reader_->NextView(current_)) reader_ = nullptr;
      return *this;
    }
    bool operator==(const ViewIterator& o) const { return reader_ == o.reader_; }
    bool operator!=(const ViewIterator& o) const { return reader_ != o.reader_; }

   private:
    friend class RecordReader;
    ViewIterator(RecordReader* reader, TransactionView* current)
        : reader_(reader), current_(current) {}
    RecordReader* reader_ = nullptr;
    TransactionView* current_ = nullptr;
  };
  class Views {
   public:
    ViewIterator begin();
    ViewIterator end() { return ViewIterator(); }

   private:
    friend class RecordReader;
    explicit Views(RecordReader* reader) : reader_(reader) {}
    RecordReader* reader_;
  };
  Views views() { return Views(this); }

 private:
  struct Impl;
  explicit RecordReader(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace v1
}  // namespace vek

#endif  // VEK_RECORDREADER_H_
