// Views of transactions as one text, field by field, so that two ways of
// reading a record can be compared whole: the record API's views and
// values, and the chunks the views are read in at any chunk size.
#ifndef VEK_FUZZ_FUZZVIEWTEXT_H_
#define VEK_FUZZ_FUZZVIEWTEXT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "vek/RecordView.h"

namespace vekfuzz {

// Appends every field of t: its number and form, what a transaction of
// another form carries (t.full), each interaction's texts and items.
// Aborts when the view contradicts itself.
void AppendView(const vek::TransactionView& t, std::string* out);

// Appends every field of t, read as values, in the text AppendView gives
// for the view of the same transaction.
void AppendValues(const vek::Transaction& t, std::string* out);

// The damage line: the block counts the header block as 1.
std::string DamageText(std::uint64_t block, std::uint64_t offset, int kind, std::string_view what);

// The transactions of the record at path after its first block, read as
// views in chunks of chunk_bytes by workers threads (0: this one), and its
// damage: the text AppendView and DamageText give. False in *read when the
// record has no first block or the chunks cannot be read.
std::string ChunksText(const std::string& path, std::size_t chunk_bytes, std::size_t workers,
                       bool* read);

}  // namespace vekfuzz

#endif  // VEK_FUZZ_FUZZVIEWTEXT_H_
