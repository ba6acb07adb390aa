// The output side of the compiler: a record file written block by block,
// with the transaction and the bloc under construction in memory.
//
// The file is created beside its name and published only by Publish(), never
// over an existing file; a writer destroyed before Publish() leaves nothing.
// Memory holds the transaction under construction and a few hundred KiB of
// finished blocks, whatever the size of the record.
//
// Calls follow Create(): blocks, and transactions of blocs of items, each
// Begin closed by its End before the next block, then Publish(). Every call
// copies the bytes it is given. Appends to a transaction or a bloc cannot
// fail on their own: one that makes a transaction too large for a block is
// reported by EndTransaction() or Publish().
//
// Finished blocks go to the file in a thread of their own (their checksums,
// the writes), so that a write that fails is known a little later than it
// happens: by a later AddBlock or EndTransaction, by Sync(), or by
// Publish().
#ifndef VEK_TEXTFORM_RECORDWRITER_H_
#define VEK_TEXTFORM_RECORDWRITER_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/VEKMarshal.h"
#include "platform/VEKOrderedPipeline.h"
#include "platform/VEKOutput.h"

namespace vek::textform {

class RecordWriter {
 public:
  RecordWriter();
  ~RecordWriter();  // abandons an unpublished record

  // Creates the record file (file header only so far). False with the
  // reason in error() when the name exists or cannot be created.
  bool Create(const char* path);

  // In place of Create: the blocks are kept in memory, where the calls
  // below build them, until TakeCollected hands them on; nothing is
  // written. (A part of the input compiled apart from the rest.)
  void Collect();
  // The blocks collected so far, in order, each to add(code, bytes,
  // length_size); then none are held. False as soon as add is.
  template <typename Add>
  bool TakeCollected(Add&& add);

  // Appends one block (the header block, or a transaction block given
  // whole) with its item code. length_size is the number of bytes its
  // length takes (1 to 5, not fewer than the shortest form); 0 means the
  // shortest form. False with the reason in error() when a write failed.
  bool AddBlock(std::uint8_t code, std::string_view bytes,
                std::size_t length_size = 0);

  // The transaction under construction: blocs are appended in order; the
  // transaction is written as one block by EndTransaction, with its length
  // in length_size bytes as for AddBlock. False with the reason in error()
  // when the transaction is too large or a write failed.
  void BeginTransaction();
  int BlocCount() const { return blocs_; }
  // Bytes of the transaction block so far (0 while it holds no bloc).
  std::size_t TransactionSize() const { return TransactionView().size(); }
  void AddBloc(std::uint8_t code, std::string_view bloc);
  bool EndTransaction(std::size_t length_size = 0);

  // The bloc under construction: items appended in order, then closed
  // into the transaction as one code 1 bloc item.
  void BeginBloc();
  void AddItem(std::uint8_t code, std::string_view payload);
  void EndBloc();

  // Waits until every block so far has gone to the file; false, with the
  // reason in error(), when a write failed. No block may follow.
  bool Sync();

  // Writes what is buffered and publishes the record under its name.
  bool Publish();
  // Drops the record; nothing is left under the name nor beside it.
  void Abandon();

  const std::string& error() const { return error_; }
  // After a failed Create: something of that name exists.
  bool TargetExists() const { return target_exists_; }

 private:
  // Finished blocks on their way to the file, their payloads one after the
  // other; the transaction under construction is built at the end of the
  // batch in hand. (Aligned so that two threads' batches share no cache
  // line.)
  struct alignas(64) Batch {
    struct Block {
      std::uint8_t code;
      std::size_t length_size;  // 0: the shortest form
      std::size_t offset, size;
    };
    TextBuffer bytes;
    std::vector<Block> blocks;
  };

  bool Fail(const VEKMarshal& archive);
  // The memory form of the transaction: empty while it holds no bloc.
  std::string_view TransactionView() const;
  // Appends one item (code, shortest length, payload) to the transaction.
  void Append(std::uint8_t code, std::string_view payload);
  // Ends a block of the batch in hand, and hands the batch on once it is
  // large enough. False once a write has failed.
  bool Finished(std::uint8_t code, std::size_t length_size, std::size_t offset,
                std::size_t size);
  // In the writing thread: the blocks of a batch to the file.
  void WriteBatch(Batch& batch);
  // Takes the reason of a write that failed, if one did.
  bool WritesOk();
  void Stop();

  VEKMarshal file_;
  std::unique_ptr<OrderedPipeline<Batch>> files_;
  Batch* batch_ = nullptr;
  Batch collected_;  // the one batch of Collect()
  // The transaction block under construction, in memory form, at the end
  // of the batch: it starts at transaction_at_; the open bloc's item at
  // bloc_at_, with room for the longest length, which EndBloc fills in.
  std::size_t transaction_at_ = 0;
  std::size_t bloc_at_ = 0;
  bool created_ = false;
  int blocs_ = 0;
  bool memory_failed_ = false;
  bool target_exists_ = false;
  std::string error_;
  // Set by the writing thread, after write_error_, when a write failed.
  std::atomic<bool> write_failed_{false};
  std::string write_error_;
};

template <typename Add>
bool RecordWriter::TakeCollected(Add&& add) {
  bool ok = true;
  for (const Batch::Block& b : collected_.blocks) {
    ok = add(b.code, std::string_view(collected_.bytes.data() + b.offset, b.size),
             b.length_size);
    if (!ok) break;
  }
  collected_.bytes.clear();
  collected_.blocks.clear();
  return ok;
}

}  // namespace vek::textform

#endif  // VEK_TEXTFORM_RECORDWRITER_H_
