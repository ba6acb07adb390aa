// vekrec salvage: a new, valid record of everything that can still be read
// of a damaged one.
//
// The source is read block by block through the record reader at offsets
// (record/RecordReader.h: ReadBlockAt), by the rules every reading of a
// record frames its blocks with, from behind the file header on. At damage
// (an item cut by the end of the file, a corrupt length, an empty block, a
// CRC mismatch) the bytes from there on are scanned for the next block that
// holds (api/Resync.h), and the reading goes on from there, so that one
// bad block costs that block alone. Every lost range is reported: where it
// starts, how long it is, the blocks in it and, where known, their
// transactions (the block count is known when the lengths of the items in
// the range lead from its start exactly to its end).
//
// What the new record holds:
//   - the header block as it was; a fresh header (said so) when the header
//     block is damaged, missing (the first block a transaction) or of a
//     version these tools do not know;
//   - every transaction block that holds and that the walk reads without a
//     defect, byte for byte as it was;
//   - a block that holds but has defects, rebuilt from its whole
//     interactions (those whose ident, path, event and data items all read,
//     and that the walk reads without a defect alone) with an
//     end-of-transaction bloc (its own ident where it had one);
//   - nothing else: no byte of a block that failed its CRC is used, and no
//     byte that no CRC covers.
// A final block cut short by the end of the file has no CRC: whatever its
// bytes seem to hold (a crash can leave zeros or stale bytes there) cannot
// be told from what was written. Its whole interactions are reported and
// left out; with keep_unverified they are kept, rebuilt as above, and the
// report says they are unverified.
// An end-marker block ends the record, as it does for the tools.
//
// A source whose file header is destroyed is read as a record all the
// same, from its first block that holds on (the header block where that
// holds, otherwise a fresh header is written); nothing that holds at all
// is "not a record file".
//
// So the new record checks clean, and a clean source gives back the same
// bytes.
#ifndef VEK_SUITE_SALVAGE_H_
#define VEK_SUITE_SALVAGE_H_

#include <string>
#include <vector>

namespace vek::suite {

struct SalvageResult {
  enum Status {
    kClean = 0,     // nothing was lost or repaired
    kFailed = 1,    // nothing could be read, or the target could not be written
    kRefused = 2,   // the target exists
    kRepaired = 3,  // something was lost or repaired
  };
  // What a message is about, for the JSON form: a range given up (where,
  // how long, what was wrong at its start), a repair, the closing count, or
  // why the salvage failed.
  struct Note {
    enum Kind { kLost, kRepair, kKept, kFailed };
    Kind kind = kRepair;
    long long offset = 0, length = 0;  // kLost
    std::string damage;                // kLost
  };
  Status status = kClean;
  std::vector<std::string> messages;  // for standard error, without the path
  std::vector<Note> notes;            // one a message
  int lost_ranges = 0;
  long long lost_bytes = 0;
  int blocks = 0;                     // kept, the header included
  int transactions = 0;               // transaction blocks kept
  long long interactions = 0;         // in them
  long long unverified = 0;           // of them, from a cut final block
};

struct SalvageOptions {
  // Keep the whole interactions of a final block cut short, which no CRC
  // verifies.
  bool keep_unverified = false;
};

// Salvages source into a new record target; with target null, reads and
// counts as the salvage would, and writes nothing.
SalvageResult SalvageRecord(const std::string& source, const std::string* target,
                            const SalvageOptions& options = {});

}  // namespace vek::suite

#endif  // VEK_SUITE_SALVAGE_H_
