// The blocks of a record file in the order of the file (read by the record
// reader, record/RecordReader.h), each turned into text by a format
// function in worker threads and written out in order: for the text forms
// (the XML text form, the JSON Lines form, the HTML view).
//
// Every file item is delivered, the header block first: a block that the
// record stream would not take (an end-marker block, one after it, a block
// that is not a memory form) is delivered as it is, for the form to show
// its bytes. Reading stops at the end of the file or at damage.
//
// Memory holds a few batches of blocks (about 64 KiB each, more for a block
// larger than that) and their texts, whatever the size of the record.
#ifndef VEK_TEXTFORM_RECORDBLOCKS_H_
#define VEK_TEXTFORM_RECORDBLOCKS_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "record/RecordReader.h"

namespace vek::textform {

// How printing a text form of a record went.
struct DumpResult {
  enum Status {
    kDone = 0,
    kCannotRead = 1,  // not opened, or not a record file; nothing printed
    kDamaged = 3,     // the file is damaged; what came before was printed
  };
  Status status = kDone;
  std::string message;  // why, for kCannotRead and kDamaged
};

// What was read, for the end of the text.
struct RecordTotals {
  bool header = false;        // the record has a first block
  std::uint64_t blocks = 0;   // blocks after the header, all read
  std::uint64_t shown = 0;    // of which were formatted
};

struct FormatPlan {
  std::string start;  // the text before the first block
  // Only this many blocks after the header are formatted; the rest are
  // read and counted.
  std::uint64_t shown_blocks = UINT64_MAX;
  // Worker threads (0: all in the calling thread).
  std::size_t workers = 0;
  // Appends the text of a block to *out. The text forms count the blocks
  // their own way: block.number is 0 for the first block of the file (the
  // header block), 1 for the next, and so on. worker is 0 ... workers, a
  // different one for every thread that calls at the same time, so that
  // each may keep scratch memory of its own.
  std::function<void(const RecordBlock& block, std::string* out, std::size_t worker)> format;
  // The text after the last block, given what was read and how the
  // reading ended.
  std::function<std::string(const RecordTotals& totals, const DumpResult& result)> end;
};

// Writes plan.start, the text of every block and the end text to out.
// kCannotRead (nothing written) when path cannot be opened or is not a
// record file; kDamaged with where, when the record is damaged: the text
// then holds the blocks before the damage. Write errors on out are left to
// the caller (ferror).
DumpResult FormatRecord(const char* path, std::FILE* out, const FormatPlan& plan);

}  // namespace vek::textform

#endif  // VEK_TEXTFORM_RECORDBLOCKS_H_
