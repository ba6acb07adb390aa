#include "record/VEKRecordStream.h"

#include <string>

#include "platform/Coding.h"
#include "platform/RecordFormat.h"
#include "record/ErrorFrame.h"
#include "record/VEKRecordIdentity.h"

namespace fmt = vek::format;

namespace {

const char* NameOrEmpty(const char* name) { return name != nullptr ? name : ""; }

// The frame of a record that cannot be opened, and the end of the run.
// The Source line says why: the name that does not exist, a file that is
// not a record, or the system's reason.
[[noreturn]] void OpenFailed(vek::Run& run, const char* explanation, const char* name,
                             const char* hint, const VEKMarshal& archive) {
  const std::string n = NameOrEmpty(name);
  std::string what = std::string(explanation) + n;
  std::string source;
  switch (archive.LastOpenFailure()) {
    case VEKMarshal::kOpenNotRecord:
      what = " Replay file is not a record file: " + n;
      source = " The file " + n +
               " is not a record file: it does not begin with the record file header ";
      break;
    case VEKMarshal::kOpenSystem:
      source = " The file " + n + " cannot be opened: " + archive.LastError() + " ";
      break;
    default:
      source = " Verify if the file " + n + hint;
      break;
  }
  vek::PrintMarshalFrame(*run.err, what, source);
  vek::AbortRun(run.outcome);
}


}  // namespace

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

int VEKRecordStream::Open(int mode) {
  if (Mode == kCapture) {
    if (Opened == 1) return kAlreadyOpen;
    DeleteArchives();
    CaptureArchive = new VEKRecordArchive(VEKMarshalFileWriter);
    CaptureArchive->OpenArchiving();
    const int r = CaptureArchive->OpenArchiveBuffer(FileName, "wb");
    if (r == 0) {
      OpenFailed(run_, " Capture file Opened failed: ", FileName,
                 " exist and/or the file permission", *CaptureArchive);
    }
    if (r == kOpenRefused) {
      Opened = 0;
      return kOpenRefused;
    }
    abandoned_ = false;
    write_failed_ = false;
    if (header_source_ != nullptr && header_source_->HoldsHeaderBlock())
      CopyBlock(*header_source_);
    else
      VEKRecordIdentity::Instance()->WriteHeader(this);
    Opened = 1;
    return r;
  }
  if (Mode == kReplay) {
    if (mode != kReplay || Opened == 1) return kAlreadyOpen;
    DeleteArchives();
    ReplayArchive = new VEKRecordArchive(VEKMarshalFileReader);
    const int r = ReplayArchive->OpenArchiveBuffer(FileName, "rb");
    if (r == 0)
      OpenFailed(run_, " Replay file Opened failed: ", FileName, " exist ", *ReplayArchive);
    Opened = r == kOpenRefused ? 0 : 1;
    damage_reported_ = false;
    block_ = {};
    read_again_ = false;
    VEKRecordIdentity::Instance()->ReadHeader(this);
    header_block_ = !read_again_ && !block_.empty() && !fmt::IsEndMarker(block_);
    return r;
  }
  // A stream made with an invalid mode has no file to open.
  return kAlreadyOpen;
}

int VEKRecordStream::ReadBlock(char** data, int* length) {
  if (Mode != kReplay) return kWrongMode;
  if (ReplayArchive == nullptr) return kEndOfRecord;
  if (read_again_) {
    read_again_ = false;
    *data = const_cast<char*>(block_.data());
    *length = static_cast<int>(block_.size());
    return kDone;
  }
  const int n = ReplayArchive->ReadNextLength();
  if (n <= 0 || ReplayArchive->GetLastStatus() != 0) return EndOfRecord();

  block_code_ = static_cast<std::uint8_t>(MshLastDataType());
  block_length_size_ = ReplayArchive->LastLengthSize();
  block_crc_ = ReplayArchive->LastCrc();
  // The payload stays where the archive read it (a NUL behind it): nothing
  // is copied.
  block_ = ReplayArchive->TakePendingPayload();
  if (fmt::IsEndMarker(block_)) return kEndOfRecord;
  *data = const_cast<char*>(block_.data());
  *length = static_cast<int>(block_.size());
  return kDone;
}

int VEKRecordStream::EndOfRecord() {
  const VEKArchiveDamage& damage = ReplayArchive->Damage();
  if (damage.IsDamage() && !damage_reported_) {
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

int VEKRecordStream::WriteBlock(const char* data, int length) {
  if (Mode != kCapture) return kWrongMode;
  if (CaptureArchive == nullptr) return kDone;
  // The walk does not look at the result; a block that could not be
  // appended keeps the record from being published at Close.
  if (CaptureArchive->Write(data, length) != 0) write_failed_ = true;
  return kDone;
}

namespace {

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
  if (!WritersForm(block, read)) return WriteBlock(block.data(), static_cast<int>(block.size()));
  return WriteBlockItem(block, read);
}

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
  if (CaptureArchive->WriteFileItem(item.code, block, static_cast<std::size_t>(item.length_size),
                                    item.crc) != 0)
    write_failed_ = true;
  return kDone;
}

bool VEKRecordStream::AppendBlockItem(std::string* out, std::string_view block,
                                      const BlockItem& item) {
  return VEKMarshal::AppendFileItem(out, item.code, block,
                                    static_cast<std::size_t>(item.length_size), item.crc);
}

int VEKRecordStream::WriteBlockItems(std::string_view items) {
  if (Mode != kCapture) return kWrongMode;
  if (CaptureArchive == nullptr || items.empty()) return kDone;
  if (CaptureArchive->WriteFileItems(items) != 0) write_failed_ = true;
  return kDone;
}

void VEKRecordStream::GetMarshalFile(char& code, int& value) {
  if (ReplayArchive != nullptr) ReplayArchive->GetMarshalFile(code, value);
}

int VEKRecordStream::Close() {
  if (Opened == 0) return kNotOpen;
  int result = kDone;
  if (Mode == kCapture && CaptureArchive != nullptr && !abandoned_) {
    if (write_failed_) {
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
      if (CaptureArchive->CloseArchiveBuffer() != 0)
        result = PublishFailed(CaptureArchive->LastError());
    }
  }
  ReleaseArchive();
  Opened = 0;
  return result;
}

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

vek::Status VEKRecordStream::Finish() {
  if (Close() != kNotPublished) return vek::Status::Ok();
  return vek::Status::IOError(NameOrEmpty(FileName) + std::string(": ") + not_published_);
}

void VEKRecordStream::Abandon() {
  if (Mode != kCapture || CaptureArchive == nullptr) return;
  CaptureArchive->AbandonArchive();
  abandoned_ = true;
}

void VEKRecordStream::ReleaseArchive() {
  if (ReplayArchive != nullptr) {
    ReplayArchive->CleanArchiving();
    ReplayArchive->CloseArchiving();
  }
  DeleteArchives();
}

void VEKRecordStream::DeleteArchives() {
  delete ReplayArchive;
  ReplayArchive = nullptr;
  delete CaptureArchive;
  CaptureArchive = nullptr;
  block_ = {};
  read_again_ = false;
}
