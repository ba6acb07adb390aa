// After damage: the next place in a record file where a transaction block
// holds, found by scanning forward byte by byte.
//
// A place is taken for a block (a candidate accepted) when all of these
// hold there:
//   1. the item's type is the block code 1, and its length a varint in the
//      shortest form, as the writers write them, of at least 2 bytes;
//   2. the item and its CRC lie wholly in the file, and its payload begins
//      with the memory header 'M' 0x01;
//   3. the CRC-32 stored behind it is that of its type, length and payload;
//   4. its payload parses as a transaction block: its first bloc reads as
//      an interaction (ident, path and event) or as the end-of-transaction
//      bloc (record/BlockInteractions.h).
// Rule 3 alone leaves one chance in 2^32 for a false match at a place that
// passes 1 and 2; inside a payload such places are the starts of its blocs,
// whose own CRC-sized tail is the next bloc's first bytes, and rule 4 asks
// more of them still.
//
// The work stays linear in the bytes scanned whatever the bytes: the CRC is
// run once over the scanned bytes, and a candidate's CRC is derived from
// the running CRC at its two ends (Crc32Combine), so that checking
// it costs no pass over its payload; candidates wait in a table ordered by
// where they end, at most kMaxPending at once (beyond that, the one that
// ends furthest is given up). Of the candidates whose CRC holds, the first
// to end is taken.
#ifndef VEK_SUITE_RESYNC_H_
#define VEK_SUITE_RESYNC_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "record/FileWindow.h"

namespace vek::suite {

struct FoundBlock {
  long long offset = 0;       // of the file item
  std::size_t length_size = 0;
  std::uint32_t length = 0;   // of the payload
  std::uint32_t crc = 0;
  std::string payload;
};

constexpr std::size_t kMaxPending = std::size_t{1} << 16;

// The first block that holds, by the rules above, starting at or after
// from. False when none does up to the end of the file, or when the file
// cannot be read (*error is then set).
bool FindNextBlock(FileWindow& file, long long from, FoundBlock* found, std::string* error);

}  // namespace vek::suite

#endif  // VEK_SUITE_RESYNC_H_
