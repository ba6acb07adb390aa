/*
 * Reads a damaged record from front to back and writes what still holds into a new one, or only
 * reports on it when there is no target. SalvageRecord opens the target and hands over to a
 * Salvager, whose Run checks the file header, lets Walk go through the blocks and then closes the
 * new record. Walk copies or rebuilds each block that can be read; at damage it searches for the
 * next block, reports the range between as lost and goes on from there. Counters of the source's
 * blocks and transactions name the places in the messages, until a loss makes them unknown.
 * Salvage turns the result into the report for programs.
 */
#include "api/RecordFinder.h"
#include "api/Salvage.h"


#include <cstring>
#include <new>

#include "engine/ToolVariables.h"
#include "engine/TransactionEditor.h"
#include "platform/Coding.h"
#include "platform/RecordFormat.h"
#include "platform/VEKMarshal.h"
#include "platform/VEKOutput.h"
#include "platform/VEKString.h"
#include "record/HeaderForm.h"
#include "record/RecordReader.h"
#include "run/Run.h"
#include "run/RunOutcome.h"
#include "record/BlockInteractions.h"
#include "api/ErrorDigest.h"
#include "record/FileWindow.h"
#include "api/Resync.h"
#include "api/OneRecord.h"
#include "api/vek/Salvage.h"
#include "platform/VEKSystem.h"

namespace vek::suite {
namespace {

namespace fmt = vek::format;

// Used where a block's own end ident cannot be read, and to close the one-interaction blocks that
// Rebuild tries.
constexpr std::string_view kEndIdent = "CEOB";

// The number of file items from start that end exactly at end, by their
// lengths alone; 0 when they do not.
int CountItems(RecordReader& reader, long long start, long long end) {
  int count = 0;
  for (long long at = start; at < end; ++count) {
    at = reader.ItemEndAt(at);
    if (at == 0 || at > end) return 0;
  }
  return count;
}

// How the walk of the record tools reads a transaction block.
struct Verdict {
  bool clean = true;
  std::string defect;
};

// Runs the transaction editor over the block with its output and errors caught in buffers. The
// block is clean only if the run was not aborted and its outcome is kOk; otherwise the first error
// digested from the buffer becomes the defect.
Verdict WalkBlock(std::string_view block) {
  OutputBuffer out, err;
  Run run;
  run.out = &out;
  run.err = &err;
  run.test_input = true;
  const ToolVariables none;
  bool aborted = false;
  try {
    TransactionEditor editor(run, none, /*build=*/false);
    editor.Process(block);
  } catch (const RunAborted&) {
    aborted = true;
  }
  Verdict v;
  if (!aborted && run.outcome.Get() == Outcome::kOk) return v;
  v.clean = false;
  const std::vector<ErrorMessage> messages = DigestErrors(err.text().view());
  v.defect = messages.empty() ? "a defect" : messages.front().explanation;
  return v;
}

// A transaction block of blocs and an end-of-transaction bloc, as the
// writers write it.
std::string ComposeTransaction(const std::vector<std::string_view>& blocs,
                               std::string_view end_ident) {
  // The length is given because the bytes are not ended by a NUL.
  std::string block("\x4D\x01", fmt::kMemoryHeaderSize);
  auto put = [&block](std::string_view bytes) {
    block.push_back(static_cast<char>(fmt::kChar));
    PutVarint32(&block, static_cast<std::uint32_t>(bytes.size()));
    block.append(bytes);
  };
  for (std::string_view bloc : blocs) put(bloc);
  // The end bloc is a small block of its own, a memory header and one item, and is then put into
  // the outer block as an item. For "CEOB" it has 2 + 1 + 1 + 4 = 8 bytes and takes 10 in the
  // outer block.
  std::string end("\x4D\x01", fmt::kMemoryHeaderSize);
  end.push_back(static_cast<char>(fmt::kChar));
  PutVarint32(&end, static_cast<std::uint32_t>(end_ident.size()));
  end.append(end_ident);
  put(end);
  return block;
}

// A transaction rebuilt from the whole interactions of a block.
struct Rebuilt {
  std::string block;  // empty when none is kept
  int kept = 0;
  int read = 0;       // interactions the walk delivered
  // These are views, so the bytes they point into must outlive this struct.
  std::vector<std::string_view> idents;  // of those kept
};

// Each whole interaction is first tried alone, in a block composed around it, and those that pass
// are then composed together and tried again, since interactions that are clean alone need not be
// clean side by side. If the second trial fails, kept stays 0 although idents may be filled, so
// callers must go by kept.
Rebuilt Rebuild(std::string_view payload) {
  Rebuilt r;
  BlockInteractions walk(payload);
  BlocInteraction f;
  std::vector<std::string_view> kept;
  while (walk.Next(&f)) {
    ++r.read;
    if (f.whole && WalkBlock(ComposeTransaction({f.bloc}, kEndIdent)).clean) {
      kept.push_back(f.bloc);
      r.idents.push_back(UpToNul(f.ident));
    }
  }
  if (kept.empty()) return r;
  // The end ident is asked for after the loop, when the walk has come to its end.
  const std::string_view end_ident = walk.EndIdent().empty() ? kEndIdent : walk.EndIdent();
  r.block = ComposeTransaction(kept, end_ident);
  if (!WalkBlock(r.block).clean) {
    r.block.clear();
    return r;
  }
  r.kept = static_cast<int>(kept.size());
  return r;
}

// Counts what the walk delivers, whole or not; it is called for blocks already found clean.
int CountInteractions(std::string_view block) {
  BlockInteractions walk(block);
  BlocInteraction f;
  int n = 0;
  while (walk.Next(&f)) ++n;
  return n;
}

std::string Number(long long v) { return std::to_string(v); }

// "A6, B6", the first ten of idents and how many more.
std::string IdentList(const std::vector<std::string_view>& idents) {
  constexpr std::size_t kShown = 10;
  std::string s;
  for (std::size_t i = 0; i < idents.size() && i < kShown; ++i) {
    if (i > 0) s += ", ";
    s.append(idents[i]);
  }
  // Twelve idents give the first ten and " and 2 more".
  if (idents.size() > kShown)
    s += " and " + Number(static_cast<long long>(idents.size() - kShown)) + " more";
  return s;
}

// Holds the state of one salvage, so one object serves one Run. Without a writer everything is
// read, judged and counted the same way and nothing is written. The source name is held by
// reference and must outlive the object.
class Salvager {
 public:
  Salvager(const std::string& source, VEKMarshal* writer, const SalvageOptions& options)
      : source_(source), writer_(writer), options_(options) {}

  SalvageResult Run() {
    RecordReader reader;
    if (reader.OpenAt(source_, FileWindow::kDefaultWindow) != RecordReader::Opened::kYes)
      return Failed("cannot be read: " + reader.Error());
    FileWindow& file = reader.Window();
    std::string_view magic;
    if (!file.Get(0, fmt::kFileHeaderSize, &magic)) return Failed("cannot be read: " + file.Error());
    // A file shorter than a file header is not taken for a record at all, while one with eight
    // wrong bytes is still searched for blocks.
    if (magic.size() != fmt::kFileHeaderSize) return Failed(NotRecordText(source_));
    if (std::memcmp(magic.data(), fmt::kFileMagic, fmt::kFileHeaderSize) != 0) {
      // The file header is eight known bytes: written afresh, and the
      // blocks read from behind it as ever.
      file_header_lost_ = true;
      repaired_ = true;
      Say("the file header is destroyed (its 8 bytes are not those of a record file): a fresh "
          "one is written");
    }
    try {
      // Walk returns false only after setting error_.
      if (!Walk(reader)) return Failed(error_);
    } catch (const std::bad_alloc&) {
      return Failed("memory ran out");
    }
    // A fresh header does not set kept_anything_, so it takes a block from the source to show that
    // this was a record.
    if (!kept_anything_ && file_header_lost_) {
      // No block holds: a file of something else.
      result_.messages.clear();
      result_.notes.clear();
      lost_ranges_ = 0;
      lost_bytes_ = 0;
      return Failed(NotRecordText(source_));
    }
    // A file that is a file header and nothing more has lost nothing, so it does not fail here.
    if (!kept_anything_ && file.Size() > static_cast<long long>(fmt::kFileHeaderSize))
      return Failed("nothing could be read");
    if (writer_ != nullptr) {
      // Write errors met during the walk only set a flag, and this is where they count. Flushing
      // comes before closing, and neither is tried after a failed write.
      if (write_failed_ || writer_->FlushArchiving() != 0 || writer_->CloseArchiveBuffer() != 0)
        return Failed("the new record could not be written: " + writer_->LastError());
    }
    result_.lost_ranges = lost_ranges_;
    result_.lost_bytes = lost_bytes_;
    if (repaired_) {
      result_.status = SalvageResult::kRepaired;
      // The unverified interactions are already within the count of interactions, so they are
      // named as a part of it and not added.
      const std::string unverified =
          result_.unverified == 0 ? ""
                                  : ", " + Number(result_.unverified) + " of them unverified";
      Say(SalvageResult::Note::kKept, "kept " + Number(result_.blocks) + (result_.blocks == 1 ? " block" : " blocks") +
          " (" + Number(result_.transactions) + " transactions, " +
          Number(result_.interactions) + " interactions" + unverified + "); lost " +
          Number(lost_ranges_) +
          (lost_ranges_ == 1 ? " range" : " ranges") + " of " + Number(lost_bytes_) +
          " bytes");
    }
    return result_;
  }

 private:
  // Gives up the new record and builds a fresh result: the messages, notes and losses so far are
  // carried over, but the counts of kept blocks are not, as nothing was kept in the end.
  SalvageResult Failed(const std::string& why) {
    if (writer_ != nullptr) writer_->AbandonArchive();
    SalvageResult r;
    r.status = SalvageResult::kFailed;
    r.messages = std::move(result_.messages);
    r.notes = std::move(result_.notes);
    r.lost_ranges = lost_ranges_;
    r.lost_bytes = lost_bytes_;
    r.messages.push_back(why);
    // Each message needs its note, so that the two lists stay in step.
    r.notes.push_back({SalvageResult::Note::kFailed, 0, 0, {}});
    return r;
  }

  void Say(std::string message) { Say(SalvageResult::Note{}, std::move(message)); }
  void Say(SalvageResult::Note::Kind kind, std::string message) {
    SalvageResult::Note note;
    note.kind = kind;
    Say(std::move(note), std::move(message));
  }
  // The other forms of Say end here, where a message and its note are added together. Salvage
  // pairs the two lists by index, so adding to one alone would put later notes beside the wrong
  // messages.
  void Say(SalvageResult::Note note, std::string message) {
    result_.messages.push_back(std::move(message));
    result_.notes.push_back(std::move(note));
  }

  // For blocks taken over from the source: the length size and CRC they had there are passed on
  // with the payload.
  void Write(std::uint8_t code, std::string_view payload, std::size_t length_size,
             std::uint32_t crc) {
    if (writer_ != nullptr && writer_->WriteFileItem(code, payload, length_size, crc) != 0)
      write_failed_ = true;
  }
  // For payloads composed here, which have no stored length size or CRC to pass on.
  void Write(std::string_view payload) {
    if (writer_ != nullptr && writer_->WriteItem(fmt::kBlockType, payload.data(), payload.size()) != 0)
      write_failed_ = true;
  }

  void WriteFreshHeader(const std::string& why) {
    HeaderFields fields = DefaultHeaderFields();
    fields.date = DateNow();
    Write(ComposeHeader(fields));
    // The fresh header counts as a block of the new record but leaves kept_anything_ alone, since
    // nothing of the source was kept by it.
    ++result_.blocks;
    repaired_ = true;
    Say(why + ": a fresh header is written");
  }

  // "block 5 (transaction 4)", in the numbers of the source, or where it
  // lies once a loss has made the numbers unknown.
  std::string Where(long long offset) const {
    if (!numbers_known_) return "the block at offset " + Number(offset);
    return "block " + Number(block_) + " (transaction " + Number(transaction_) + ")";
  }

  // The blocks of a lost range, first of count (0: not known), the first
  // being the header when header is set: "block 5 (transaction 4)",
  // "blocks 1 to 3 (the header, transactions 1 to 2)", "from block 5
  // (transaction 4) on, an unknown number of blocks", or once the numbers
  // are not known "2 blocks".
  std::string Blocks(int first, int count, bool header) const {
    if (!numbers_known_) {
      if (count == 0) return "an unknown number of blocks";
      return Number(count) + (count == 1 ? " block" : " blocks");
    }
    // transaction_ is the last one met, so the lost ones start one later. With transaction_ at 3,
    // two blocks from block 5 on read "blocks 5 to 6 (transactions 4 to 5)".
    const int first_transaction = transaction_ + 1;
    if (count == 0) {
      return "from block " + Number(first) + " (" + (header ? "the header" : "transaction " +
             Number(first_transaction)) + ") on, an unknown number of blocks";
    }
    std::string s = count == 1 ? "block " + Number(first)
                               : "blocks " + Number(first) + " to " + Number(first + count - 1);
    const int transactions = count - (header ? 1 : 0);
    std::string what = header ? "the header" : "";
    if (transactions > 0) {
      if (header) what += ", ";
      what += transactions == 1 ? "transaction " + Number(first_transaction)
                                : "transactions " + Number(first_transaction) + " to " +
                                      Number(first_transaction + transactions - 1);
    }
    return s + " (" + what + ")";
  }

  // Each lost range is counted here and nowhere else, so the totals agree with the notes of kind
  // kLost. The note gets the bare damage, and the message also the blocks and the tail.
  void Lost(long long offset, long long length, const std::string& what, const std::string& blocks,
            const std::string& tail = {}) {
    ++lost_ranges_;
    lost_bytes_ += length;
    repaired_ = true;
    Say(SalvageResult::Note{SalvageResult::Note::kLost, offset, length, what},
        "lost " + Number(length) + " bytes from offset " + Number(offset) + ": " + what + ": " +
            blocks + tail);
  }

  // A transaction block that holds: kept as it is when the walk reads it
  // clean, rebuilt from its whole interactions when not.
  void TakeTransaction(const RecordBlock& b) {
    const std::string_view payload = b.payload;
    const long long offset = b.offset;
    const Verdict v = WalkBlock(payload);
    if (v.clean) {
      // A clean block goes out with its own length size and CRC.
      Write(b.code, payload, static_cast<std::size_t>(b.length_size), b.crc);
      Kept(CountInteractions(payload));
      return;
    }
    const Rebuilt r = Rebuild(payload);
    repaired_ = true;
    std::string said = Where(offset) + ": " + v.defect + ": ";
    // A block left out is told in a message but not added to the lost ranges, which come from
    // damage alone.
    if (r.kept == 0) {
      said += "left out, no interaction of it reads whole";
    } else {
      said += "rebuilt from " + Number(r.kept) + " whole interaction" + (r.kept == 1 ? "" : "s");
      // With five interactions delivered and three kept, this says 2 left out.
      if (r.kept < r.read) said += ", " + Number(r.read - r.kept) + " left out";
      Write(r.block);
      Kept(r.kept);
    }
    Say(said);
  }

  // Called once for each transaction block that goes into the new record, whether copied, rebuilt
  // or unverified.
  void Kept(int interactions) {
    ++result_.blocks;
    ++result_.transactions;
    result_.interactions += interactions;
    kept_anything_ = true;
  }

  // Goes from block to block by offset, pos being where the next one should start. It returns true
  // at the end of the file, at an end marker or after a last loss, and false only when the file
  // cannot be read.
  bool Walk(RecordReader& reader) {
    FileWindow& file = reader.Window();
    const long long size = file.Size();
    long long pos = static_cast<long long>(fmt::kFileHeaderSize);
    bool header_done = false;
    for (;;) {
      RecordBlock f;
      RecordDamage d;
      const RecordReader::At at = reader.ReadBlockAt(pos, &f, &d);
      if (at == RecordReader::At::kFailed) return ReadFailed(reader.Error());
      if (at == RecordReader::At::kEnd) return true;
      const long long f_end = pos + f.size;
      if (at == RecordReader::At::kBlock) {
        const std::string_view payload = f.payload;
        // This comes before the header check, so an end marker in first place brings no fresh
        // header with it.
        if (fmt::IsEndMarker(payload)) {
          // The record ends here for the tools: the marker goes on, what
          // follows it does not.
          Write(f.code, payload, static_cast<std::size_t>(f.length_size), f.crc);
          if (f_end < size)
            Say("the record ends at the end-marker block at offset " + Number(pos) + "; the " +
                Number(size - f_end) + " bytes after it are not part of it");
          return true;
        }
        if (!header_done) {
          // Set whatever the first block turns out to be, so the header is dealt with once.
          header_done = true;
          if (ClassifyFirstBlock(payload) == FirstBlock::kHeader) {
            if (ParseRecordHeader(payload).KnownVersion()) {
              Write(f.code, payload, static_cast<std::size_t>(f.length_size), f.crc);
              ++result_.blocks;
              kept_anything_ = true;
            } else {
              WriteFreshHeader("the header is of a version these tools do not know");
            }
            pos = f_end;
            ++block_;
            continue;
          }
          // There is no continue here: the same block goes on below as the first transaction. The
          // fresh header is not part of the source and does not move block_, so that block is
          // named "block 1 (transaction 1)".
          WriteFreshHeader("the record has no header block (its first block is a transaction)");
        }
        // Raised before TakeTransaction, while block_ is raised after it, because Where names the
        // current block by both.
        ++transaction_;
        TakeTransaction(f);
        pos = f_end;
        ++block_;
        continue;
      }

      // Damage at pos.
      const bool header = !header_done;
      if (header) {
        header_done = true;
        // Written before the search goes on, so that the header precedes any block found later.
        WriteFreshHeader("the header block cannot be read (" + d.what + ")");
      }
      FoundBlock next;
      std::string error;
      // The search starts one byte on, since the place at pos has just failed; this also makes
      // sure that the walk moves forward.
      const bool found = FindNextBlock(file, pos + 1, &next, &error);
      // Finding nothing without an error means that the damage runs to the end of the file.
      if (!found && !error.empty()) {
        error_ = "cannot be read: " + error;
        return false;
      }
      const long long range_end = found ? next.offset : size;
      const long long payload_at = pos + 1 + d.length_size;
      // The payload can be located only when the length was read, and a first block is left out
      // because it stands for the header, not a transaction.
      if (!found && !header && d.kind == RecordDamage::Kind::kTruncated && d.length_size != 0 &&
          payload_at < size) {
        // The last block, cut short. No CRC covers its bytes, so what
        // its whole interactions seem to hold may never have been written
        // (a crash leaves zeros or stale bytes): said, and kept only when
        // asked for.
        std::string_view partial;
        if (!file.Get(payload_at, static_cast<std::size_t>(size - payload_at), &partial))
          return ReadFailed(file.Error());
        if (fmt::StartsWithMemoryHeader(partial)) {
          // The idents in r point into this copy, which lives until the message is made.
          const std::string copy(partial);
          const Rebuilt r = Rebuild(copy);
          std::string tail;
          if (r.kept > 0) {
            const std::string seen = Number(r.kept) + " whole interaction" +
                                     (r.kept == 1 ? "" : "s") + " (" + IdentList(r.idents) + ")";
            const char* them = r.kept == 1 ? "it" : "them";
            if (options_.keep_unverified) {
              Write(r.block);
              Kept(r.kept);
              result_.unverified += r.kept;
              tail = "; its " + seen + (r.kept == 1 ? " is" : " are") +
                     " kept unverified, no checksum covers " + them;
            } else {
              tail = "; it seems to hold " + seen + ", not kept: no checksum covers " + them +
                     " (--keep-unverified keeps " + them + ")";
            }
          } else {
            tail = "; no interaction of it is whole";
          }
          // The whole rest of the file is reported as lost even when interactions of it were kept,
          // since the block as such did not hold.
          Lost(pos, size - pos, d.what, Blocks(block_, 1, false), tail);
          return true;
        }
      }
      // If the lengths still lead exactly to the next block, the number of lost blocks is known
      // and the numbering can go on behind them.
      const int count = CountItems(reader, pos, range_end);
      Lost(pos, range_end - pos, d.what, Blocks(block_, count, header));
      if (count == 0) {
        // This is never set back: from here on messages give offsets, because no later block can
        // be numbered.
        numbers_known_ = false;
      } else {
        block_ += count;
        // The header is a block but not a transaction: losing it with two transactions takes
        // block_ from 1 to 4 and transaction_ from 0 to 2.
        transaction_ += count - (header ? 1 : 0);
      }
      if (!found) return true;
      // The block found is read again at the top of the loop, so it passes the same checks as the
      // others.
      pos = next.offset;
    }
  }

  bool ReadFailed(const std::string& why) {
    error_ = "cannot be read: " + why;
    return false;
  }

  const std::string& source_;
  VEKMarshal* writer_;
  const SalvageOptions options_;
  SalvageResult result_;
  std::string error_;
  int block_ = 1;        // of the source, the header counting as 1
  int transaction_ = 0;  // of the source: the last one met
  bool numbers_known_ = true;
  bool repaired_ = false;
  bool kept_anything_ = false;
  bool write_failed_ = false;
  bool file_header_lost_ = false;
  int lost_ranges_ = 0;
  long long lost_bytes_ = 0;
};

}  // namespace

// The target is opened before the source is read, so a target that exists or cannot be created
// ends the work at once. With no target the writer stays null and the source is only examined.
SalvageResult SalvageRecord(const std::string& source, const std::string* target,
                            const SalvageOptions& options) {
  std::unique_ptr<VEKMarshal> writer;
  if (target != nullptr) {
    writer = std::make_unique<VEKMarshal>(VEKMarshalFileWriter);
    writer->OpenArchiving();
    if (writer->OpenArchiveBuffer(target->c_str(), "wb") <= 0) {
      SalvageResult r;
      // An existing target is a refusal; other reasons are failures.
      r.status = writer->LastOpenFailure() == VEKMarshal::kOpenExists ? SalvageResult::kRefused
                                                                       : SalvageResult::kFailed;
      r.messages.push_back("the new record cannot be written: " + writer->LastError());
      r.notes.push_back({SalvageResult::Note::kFailed, 0, 0, {}});
      return r;
    }
  }
  return Salvager(source, writer.get(), options).Run();
}

}  // namespace vek::suite

namespace vek {
inline namespace v1 {

SalvageReport Salvage(const std::string& source, const std::string& out,
                      const SalvageOptions& options) {
  SalvageReport report;
  report.record = source;
  report.out = out;
  // VEKPathExists gives 0 when the path exists. This check comes before the source is looked for;
  // SalvageRecord still handles a target that appears in between.
  if (VEKPathExists(out.c_str()) == 0) {
    report.status = "refused";
    report.exit_status = 2;
    report.message = "a file of that name exists: nothing is written";
    report.messages.push_back(report.message);
    return report;
  }
  std::string record, error;
  int status = 0;
  if (!suite::FindOneRecord(source, &record, &error, &status)) {
    // The status of the search becomes the exit status as it is, and 2 is the one that means
    // refused.
    report.status = status == 2 ? "refused" : "failed";
    report.exit_status = status;
    report.message = error;
    report.messages.push_back(error);
    return report;
  }
  report.record = record;
  suite::SalvageOptions o;
  o.keep_unverified = options.keep_unverified;
  const suite::SalvageResult r = suite::SalvageRecord(record, &out, o);
  using Result = suite::SalvageResult;
  report.status = r.status == Result::kClean      ? "clean"
                  : r.status == Result::kRepaired ? "repaired"
                  : r.status == Result::kRefused  ? "refused"
                                                  : "failed";
  // The values of the status enum serve as exit statuses, so renumbering them changes what
  // programs see.
  report.exit_status = r.status;
  report.blocks = r.blocks;
  report.transactions = r.transactions;
  report.interactions = r.interactions;
  report.lost_ranges = r.lost_ranges;
  report.lost_bytes = r.lost_bytes;
  report.unverified = r.unverified;
  report.messages = r.messages;
  // The message at i belongs to the note at i. Losses and repairs become notes of the report,
  // while a kept or failed line becomes its one-line message, the last such line winning.
  for (std::size_t i = 0; i < r.messages.size() && i < r.notes.size(); ++i) {
    const Result::Note& n = r.notes[i];
    switch (n.kind) {
      case Result::Note::kLost:
        report.notes.push_back({"lost", n.offset, n.length, n.damage, r.messages[i]});
        break;
      case Result::Note::kRepair:
        report.notes.push_back({"repair", 0, 0, {}, r.messages[i]});
        break;
      case Result::Note::kKept:
      case Result::Note::kFailed:
        report.message = r.messages[i];
        break;
    }
  }
  return report;
}

}  // namespace v1
}  // namespace vek
