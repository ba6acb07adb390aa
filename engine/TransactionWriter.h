// The block a transaction becomes in the target. Each bloc goes on either
// as the very bytes it was read from (a bloc in the writers' form that no
// tool changed) or written again from its items; a transaction whose blocs
// all went on unchanged, to the block's end, is the source's block itself,
// which the target takes with its CRC as read.
//
// Nothing is copied until something differs: blocs kept as they were are
// remembered as a range of the source block.
#ifndef VEK_ENGINE_TRANSACTIONWRITER_H_
#define VEK_ENGINE_TRANSACTIONWRITER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vek {

// Appends one item: code, the shortest length, the payload.
void AppendMemoryItem(std::string* out, std::uint8_t code, std::string_view payload);
// Starts a memory form: the header 'M' 0x01.
void StartMemoryForm(std::string* out);

class TransactionWriter {
 public:
  // Starts the block of the transaction read from source_block.
  void Begin(std::string_view source_block);

  // The bloc item at [start, end) of the source block goes on as it is.
  void KeepBloc(std::size_t start, std::size_t end);
  // A bloc, in memory form, goes on written again.
  void AddBloc(std::string_view bloc);
  // A bloc is left out.
  void DropBloc() { whole_ = false; }

  // True when the block is the source block, byte for byte.
  bool Unchanged() const;
  // The block to write: empty when no bloc went on.
  const std::string& Finish();
  // The size of the block Finish gives.
  std::size_t Size() const;

 private:
  void FlushKept();

  std::string_view source_;
  std::string out_;            // the memory header and the blocs so far
  std::size_t kept_start_ = 0;  // the range kept but not yet copied
  std::size_t kept_end_ = 0;
  std::size_t items_ = 0;      // bytes of the bloc items that went on
  bool whole_ = true;           // every bloc so far kept, without a gap
};

}  // namespace vek

#endif  // VEK_ENGINE_TRANSACTIONWRITER_H_
