/*
 * Moves record blocks between files and callers, reading through a RecordReader and writing
 * through a VEKRecordArchive. The constructor sets Mode, which gates the calls that read or write
 * blocks; Open creates the reader or the archive, and Close or the destructor frees it. ReadBlock
 * leaves the last block and its file item in the stream, so that CopyBlock on a capture stream can
 * pass both on. The block-writing calls only note a failure in write_failed_; Close acts on it
 * when it decides whether to publish.
 */
#include "record/VEKRecordStream.h"

#include <string>

#include "platform/Coding.h"
#include "platform/RecordFormat.h"
#include "platform/VEKTerminalText.h"
#include "record/ErrorFrame.h"
#include "record/HeaderForm.h"
#include "record/RecordXml.h"

namespace fmt = vek::format;

namespace {

// FileName is null on a stream made with an invalid mode, and a std::string must not be built from
// a null pointer.
const char* NameOrEmpty(const char* name) { return name != nullptr ? name : ""; }

// Why a file could not be opened, as the frame below says it.
enum class OpenFailure { kMissing, kNotRecord, kSystem };

// The frame of a record that cannot be opened, and the end of the run.
// The Source line says why: the name that does not exist, a file that is
// not a record, or the system's reason.
[[noreturn]] void OpenFailed(vek::Run& run, const char* explanation, const char* name,
                             const char* hint, OpenFailure failure, const std::string& error) {
  const std::string n = NameOrEmpty(name);
  std::string what = std::string(explanation) + n;
  std::string source;
  // Only kNotRecord replaces the caller's explanation; the hint is used for a missing file alone,
  // where it completes the "Verify if the file" sentence.
  switch (failure) {
    case OpenFailure::kNotRecord:
      what = " Replay file is not a record file: " + n;
      source = " The file " + n +
               " is not a record file: it does not begin with the record file header ";
      break;
    case OpenFailure::kSystem:
      source = " The file " + n + " cannot be opened: " + error + " ";
      break;
    default:
      source = " Verify if the file " + n + hint;
      break;
  }
  vek::PrintMarshalFrame(*run.err, what, source);
  // Throws RunAborted, so the frame has to be printed before it and Open never goes on with a file
  // that failed to open.
  vek::AbortRun(run.outcome);
}

OpenFailure FailureOf(const VEKMarshal& archive) {
  switch (archive.LastOpenFailure()) {
    case VEKMarshal::kOpenNotRecord:
      return OpenFailure::kNotRecord;
    case VEKMarshal::kOpenSystem:
      return OpenFailure::kSystem;
    default:
      return OpenFailure::kMissing;
  }
}

// Unlike the archive's overload, an unlisted value counts here as a system error, so the frame
// shows the reader's own error text.
OpenFailure FailureOf(vek::RecordReader::Opened opened) {
  switch (opened) {
    case vek::RecordReader::Opened::kNotRecord:
      return OpenFailure::kNotRecord;
    case vek::RecordReader::Opened::kMissing:
      return OpenFailure::kMissing;
    default:
      return OpenFailure::kSystem;
  }
}

void ConsoleLine(vek::OutputBuffer& out, std::string_view head, std::string_view text = {}) {
  out.text().append(head);
  vek::AppendRecordText(out, text);
  out.text().push_back('\n');
  out.Commit();
}

// A header whose version is neither 1 nor 2 is read as a version 2 one, as
// always, but the run says that it does not know that version.
void ReportUnknownVersion(vek::Run& run, const char* file, int c) {
  // Three forms: a negative c means there was no version byte, '3' (0x33) is shown as "3" in
  // quotes, and the unprintable 0x1F as byte 0x1F, from digits 1 and 15. The two-digit form needs
  // c to be at most 0xFF.
  std::string shown;
  if (c < 0) {
    shown = "none (the header ends before it)";
  } else if (c >= 0x20 && c < 0x7F) {
    shown = "\"" + std::string(1, static_cast<char>(c)) + "\"";
  } else {
    static const char kDigits[] = "0123456789ABCDEF";
    shown = std::string("byte 0x") + kDigits[c >> 4] + kDigits[c & 0x0F];
  }
  vek::PrintMarshalFrame(
      *run.err,
      std::string(" Record header of an unknown version: ") + file + ": version " +
          shown,
      " These tools know header versions 1 and 2; the record is read as a version 2 one ");
  run.outcome.ReportDefect();
}

}  // namespace

// FileName points into the run's own string, so that name must not change while the stream lives.
// With an invalid mode, Mode stays 0 and FileName null: Open then returns kAlreadyOpen, and
// reading or writing blocks returns kWrongMode.
VEKRecordStream::VEKRecordStream(int mode, vek::Run& run) : run_(run) {
  if (mode == kCapture) {
    FileName = run.target_name.c_str();
    Mode = kCapture;
  } else if (mode == kReplay) {
    FileName = run.source_name.c_str();
    Mode = kReplay;
  } else {
    std::string line = "==VEKRecord information  Invalid input mode ";
    line += std::to_string(mode);
    vek::PrintErrorLine(*run.err, line);
  }
}

VEKRecordStream::~VEKRecordStream() {
  FileName = nullptr;
  // A capture stream that was never closed did not finish its record:
  // nothing of it is published.
  if (CaptureArchive != nullptr) Abandon();
  ReleaseArchive();
  Opened = 0;
}

// The argument matters only on a replay stream, where it must be kReplay; a capture stream ignores
// it.
int VEKRecordStream::Open(int mode) {
  if (Mode == kCapture) {
    if (Opened == 1) return kAlreadyOpen;
    DeleteArchives();
    CaptureArchive = new VEKRecordArchive(VEKMarshalFileWriter);
    CaptureArchive->OpenArchiving();
    const int r = CaptureArchive->OpenArchiveBuffer(FileName, "wb");
    // Zero means the file could not be opened and ends the run by exception; kOpenRefused goes
    // back to the caller; any other value is the descriptor.
    if (r == 0) {
      OpenFailed(run_, " Capture file Opened failed: ", FileName,
                 " exist and/or the file permission", FailureOf(*CaptureArchive),
                 CaptureArchive->LastError());
    }
    if (r == kOpenRefused) {
      Opened = 0;
      return kOpenRefused;
    }
    // Cleared because a stream may be opened again after Close, and an earlier record's failure
    // must not stop this one from being published.
    abandoned_ = false;
    write_failed_ = false;
    // HoldsHeaderBlock stays true after later reads while the source's last block moves on, so the
    // source must not have read a block yet, or that block would be copied in place of the header.
    // The "##" console lines appear only with a fresh header.
    if (header_source_ != nullptr && header_source_->HoldsHeaderBlock())
      CopyBlock(*header_source_);
    else
      WriteHeader();
    Opened = 1;
    return r;
  }
  if (Mode == kReplay) {
    if (mode != kReplay || Opened == 1) return kAlreadyOpen;
    DeleteArchives();
    reader_ = std::make_unique<vek::RecordReader>();
    const vek::RecordReader::Opened opened = reader_->Open(NameOrEmpty(FileName));
    // Stored before the check, since OpenFailed throws and ReplayOpened must still tell how the
    // open went.
    replay_opened_ = opened;
    if (opened != vek::RecordReader::Opened::kYes)
      OpenFailed(run_, " Replay file Opened failed: ", FileName, " exist ", FailureOf(opened),
                 reader_->Error());
    Opened = 1;
    damage_reported_ = false;
    header_reported_ = false;
    header_block_ = reader_->HasHeader();
    if (header_block_) {
      // The block read last is the header block, for KeepHeaderOf.
      const vek::RecordBlock header = reader_->HeaderBlock();
      // A view into the reader's memory, not a copy; DeleteArchives clears it together with the
      // reader.
      block_ = header.payload;
      block_code_ = header.code;
      block_length_size_ = header.length_size;
      block_crc_ = header.crc;
    }
    // A record damaged in its first block is said to be at once.
    if (reader_->Damage() != nullptr) EndOfRecord();
    return reader_->Descriptor();
  }
  // A stream made with an invalid mode has no file to open.
  return kAlreadyOpen;
}

// At the end of the record *data and *length are left untouched, so the result must be checked
// first. A stream not open, or already closed, answers kEndOfRecord as well.
int VEKRecordStream::ReadBlock(char** data, int* length) {
  if (Mode != kReplay) return kWrongMode;
  if (reader_ == nullptr) return kEndOfRecord;
  vek::RecordBlock block;
  if (!reader_->Next(&block)) return EndOfRecord();
  block_code_ = block.code;
  block_length_size_ = block.length_size;
  block_crc_ = block.crc;
  // The payload stays where the reader read it (a NUL behind it): nothing
  // is copied.
  block_ = block.payload;
  *data = const_cast<char*>(block_.data());
  *length = static_cast<int>(block_.size());
  return kDone;
}

const vek::RecordHeader* VEKRecordStream::Header() const {
  return reader_ != nullptr && reader_->HasHeader() ? &reader_->Header() : nullptr;
}

void VEKRecordStream::ReportHeader() {
  if (reader_ == nullptr || header_reported_) return;
  // Open clears this flag, so a reopened stream reports again.
  header_reported_ = true;
  const std::string name = NameOrEmpty(FileName);
  if (reader_->HasHeader()) {
    if (!reader_->Header().KnownVersion())
      ReportUnknownVersion(run_, name.c_str(), reader_->Header().version_byte);
    return;
  }
  // If the record starts with neither a header nor a transaction, nothing is said here; damage is
  // EndOfRecord's to report.
  if (reader_->StartsWithTransaction()) {
    vek::PrintMarshalFrame(
        *run_.err, " Record without a header: " + name + ": its first block is a transaction ",
        " The block is read as the first transaction; a new record gets a header of its own ");
    run_.outcome.ReportDefect();
  }
}

// Gives the same result for a clean end and for damage, so callers can tell them apart only by the
// run's outcome. Open calls it too, and damage_reported_ keeps the next ReadBlock from printing
// the same frame again.
int VEKRecordStream::EndOfRecord() {
  const vek::RecordDamage* found = reader_->Damage();
  if (found != nullptr && !damage_reported_) {
    const vek::RecordDamage& damage = *found;
    damage_reported_ = true;
    std::string name = NameOrEmpty(FileName);
    vek::PrintMarshalFrame(
        *run_.err,
        " Replay file damaged: " + name + ": block " + std::to_string(damage.block) +
            " at byte offset " + std::to_string(damage.offset) + ": " + damage.what,
        " The record is read up to block " + std::to_string(damage.block) +
            "; what follows is left out");
    run_.outcome.ReportDefect();
  }
  return kEndOfRecord;
}

void VEKRecordStream::WriteHeader() {
  vek::HeaderFields fields = vek::DefaultHeaderFields();
  // Taken once, so the console line and the header carry the same time. test_input silences the
  // console lines only; the date still goes into the header.
  fields.date = vek::DateNow();
  if (!run_.test_input) {
    const char* name = NameOrEmpty(FileName);
    ConsoleLine(*run_.out, "## Writing file=", name);
    ConsoleLine(*run_.out, "## Date=", fields.date);
    // The version is a single character with no NUL behind it, hence the explicit length of 1.
    ConsoleLine(*run_.out, "## Version=", std::string_view(&fields.version, 1));
  }
  // vendor, tool, version, the date's length in two lowercase hexadecimal
  // digits, the date, the frame.
  const std::string header = vek::ComposeHeader(fields);
  // A date of 19 characters, for example, has the length digits 13.
  if (CaptureArchive != nullptr)
    CaptureArchive->Write(header.data(), static_cast<int>(header.size()));
}

int VEKRecordStream::WriteBlock(const char* data, int length) {
  if (Mode != kCapture) return kWrongMode;
  if (CaptureArchive == nullptr) return kDone;
  // The walk does not look at the result; a block that could not be
  // appended keeps the record from being published at Close.
  if (CaptureArchive->Write(data, length) != 0) write_failed_ = true;
  return kDone;
}

namespace {

// True when writing the block afresh would give the same code and length bytes, so the CRC read
// with it still fits. A 300-byte block needs a two-byte length; one whose file spent three bytes
// on it fails the test.
bool WritersForm(std::string_view block, const VEKRecordStream::BlockItem& item) {
  return item.code == fmt::kBlockType &&
         static_cast<std::size_t>(item.length_size) ==
             vek::VarintLength(static_cast<std::uint32_t>(block.size()));
}

}  // namespace

int VEKRecordStream::CopyBlock(const VEKRecordStream& source) {
  if (Mode != kCapture) return kWrongMode;
  if (CaptureArchive == nullptr) return kDone;
  const std::string_view block = source.block_;
  const BlockItem read = source.LastBlockItem();
  // The item as read cannot be kept, so the block goes through the plain write and its old CRC is
  // dropped.
  if (!WritersForm(block, read)) return WriteBlock(block.data(), static_cast<int>(block.size()));
  return WriteBlockItem(block, read);
}

// Uses no stream state, so CRCs can be computed in other threads before the blocks are appended in
// order.
VEKRecordStream::BlockItem VEKRecordStream::ItemToWrite(std::string_view block,
                                                        const BlockItem* as_read) {
  if (as_read != nullptr && WritersForm(block, *as_read)) return *as_read;
  BlockItem item;
  item.code = fmt::kBlockType;
  item.length_size = static_cast<int>(vek::VarintLength(static_cast<std::uint32_t>(block.size())));
  item.crc = VEKMarshal::FileItemCrc(fmt::kBlockType, block);
  return item;
}

int VEKRecordStream::WriteBlockItem(std::string_view block, const BlockItem& item) {
  if (Mode != kCapture) return kWrongMode;
  if (CaptureArchive == nullptr) return kDone;
  // The CRC is passed on as given: an item made for another block would put a wrong CRC in the
  // record.
  if (CaptureArchive->WriteFileItem(item.code, block, static_cast<std::size_t>(item.length_size),
                                    item.crc) != 0)
    write_failed_ = true;
  return kDone;
}

bool VEKRecordStream::AppendBlockItem(std::string* out, std::string_view block,
                                      const BlockItem& item) {
  // Takes the same code, length size and CRC as WriteBlockItem, which keeps both ways of writing
  // byte-identical.
  return VEKMarshal::AppendFileItem(out, item.code, block,
                                    static_cast<std::size_t>(item.length_size), item.crc);
}

int VEKRecordStream::WriteBlockItems(std::string* items) {
  if (Mode != kCapture) return kWrongMode;
  if (CaptureArchive == nullptr || items->empty()) return kDone;
  if (CaptureArchive->WriteFileItems(items) != 0) write_failed_ = true;
  return kDone;
}

// Both values are constants of the format, not read from the file; without a reader the arguments
// stay unchanged.
void VEKRecordStream::GetMarshalFile(char& code, int& value) {
  if (reader_ == nullptr) return;
  code = fmt::kByteOrderCode;
  value = fmt::kFormatVersion;
}

int VEKRecordStream::Close() {
  if (Opened == 0) return kNotOpen;
  int result = kDone;
  // An abandoned record skips all of this and is only released, with result kDone.
  if (Mode == kCapture && CaptureArchive != nullptr && !abandoned_) {
    // Checked before the run's own failure, so that a lost block is still reported with its
    // reason.
    if (write_failed_) {
      // Fetched before Abandon, which acts on the same archive.
      std::string reason = CaptureArchive->LastError();
      if (reason.empty()) reason = "a block could not be written";
      Abandon();
      result = PublishFailed(reason);
    } else if (run_.outcome.Failed()) {
      // The run has failed elsewhere and said why: it writes nothing.
      Abandon();
    } else if (!run_.out->Flush()) {
      // The reports of what changed were lost: a record whose changes
      // nobody saw is not published.
      Abandon();
      result = PublishFailed("standard output could not be written");
    } else {
      CaptureArchive->FlushArchiving();
      CaptureArchive->CloseArchiving();
      // The last of the three closing steps decides: a nonzero result means the record was not
      // published.
      if (CaptureArchive->CloseArchiveBuffer() != 0)
        result = PublishFailed(CaptureArchive->LastError());
    }
  }
  ReleaseArchive();
  Opened = 0;
  return result;
}

// Marks the run failed but does not throw, unlike a failed open, so Close can still release the
// archive.
int VEKRecordStream::PublishFailed(const std::string& reason) {
  std::string name = NameOrEmpty(FileName);
  vek::PrintMarshalFrame(
      *run_.err, " Capture file not written: " + name + ": " + reason,
      " Nothing was published under the name " + name +
          "; verify the free space and the permission of its folder");
  run_.outcome.ReportFailure();
  not_published_ = reason;
  return kNotPublished;
}

// Use it in place of Close, not after it: a second Close returns kNotOpen, which counts as ok here
// and would hide the failure.
vek::Status VEKRecordStream::Finish() {
  if (Close() != kNotPublished) return vek::Status::Ok();
  return vek::Status::IOError(NameOrEmpty(FileName) + std::string(": ") + not_published_);
}

// Keeps the archive object; Close or the destructor frees it later. Without a Close in between,
// the destructor abandons the archive a second time.
void VEKRecordStream::Abandon() {
  if (Mode != kCapture || CaptureArchive == nullptr) return;
  CaptureArchive->AbandonArchive();
  abandoned_ = true;
}

void VEKRecordStream::ReleaseArchive() { DeleteArchives(); }

// Resets block_ because it views the reader's memory and would otherwise dangle.
void VEKRecordStream::DeleteArchives() {
  reader_.reset();
  delete CaptureArchive;
  CaptureArchive = nullptr;
  block_ = {};
}
