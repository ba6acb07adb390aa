#include "record/VEKRecordStream.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "run/RunOutcome.h"
#include "run/RunParameters.h"
#include "platform/RecordFormat.h"
#include "record/ErrorFrame.h"
#include "record/VEKRecordIdentity.h"

namespace fmt = vek::format;

char* BlockBuffer = nullptr;

namespace {

const char* NameOrEmpty(const char* name) { return name != nullptr ? name : ""; }

// The frame of a record that cannot be opened, and the end of the run.
// The Source line says why: the name that does not exist, a file that is
// not a record, or the system's reason.
[[noreturn]] void OpenFailed(const char* explanation, const char* name,
                             const char* hint, const VEKMarshal& archive) {
  const std::string n = NameOrEmpty(name);
  std::string source;
  switch (archive.LastOpenFailure()) {
    case VEKMarshal::kOpenNotRecord:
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
  const std::string what = archive.LastOpenFailure() == VEKMarshal::kOpenNotRecord
                               ? std::string(" Replay file is not a record file: ") + n
                               : std::string(explanation) + n;
  vek::PrintMarshalFrame(what, source);
  vek::AbortRun();
}

// True for the blocks that end a record: any block of exactly 8 bytes, and
// any block whose text up to its first NUL is the end-marker word.
bool IsEndMarker(const char* block, int length) {
  if (length == static_cast<int>(fmt::kEndMarkerTextSize)) return true;
  return std::strcmp(block, fmt::kEndMarkerWord) == 0;
}

}  // namespace

VEKRecordStream::VEKRecordStream(int mode) {
  if (mode == 1) {
    FileName = RunParameters::TargetName();
    Mode = 1;
  } else if (mode == 2) {
    FileName = RunParameters::SourceName();
    Mode = 2;
  } else {
    std::fprintf(stderr, "==VEKRecord information  Invalid input mode %d\n",
                 mode);
    std::fflush(stderr);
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
  if (Mode == 1) {
    if (Opened == 1) return -11;
    DeleteArchives();
    CaptureArchive = new VEKRecordArchive(VEKMarshalFileWriter);
    CaptureArchive->OpenArchiving();
    const int r = CaptureArchive->OpenArchiveBuffer(FileName, "wb");
    if (r == 0) {
      OpenFailed(" Capture file Opened failed: ", FileName,
                 " exist and/or the file permission", *CaptureArchive);
    }
    if (r == -10) {
      Opened = 0;
      return -10;
    }
    abandoned_ = false;
    write_failed_ = false;
    VEKRecordIdentity::Instance()->WriteHeader(this);
    Opened = 1;
    return r;
  }
  if (Mode == 2) {
    if (mode != 2 || Opened == 1) return -11;
    DeleteArchives();
    ReplayArchive = new VEKRecordArchive(VEKMarshalFileReader);
    const int r = ReplayArchive->OpenArchiveBuffer(FileName, "rb");
    if (r == 0)
      OpenFailed(" Replay file Opened failed: ", FileName, " exist ", *ReplayArchive);
    Opened = r == -10 ? 0 : 1;
    damage_reported_ = false;
    VEKRecordIdentity::Instance()->ReadHeader(this);
    return r;
  }
  // A stream made with an invalid mode has no file to open.
  return -11;
}

int VEKRecordStream::ReadBlock(char** data, int* length) {
  if (Mode != 2) return 2;
  if (ReplayArchive == nullptr) return 1;
  int n = ReplayArchive->ReadNextLength();
  if (n <= 0 || ReplayArchive->GetLastStatus() != 0) return EndOfRecord();

  delete[] BlockBuffer;
  BlockBuffer = new char[static_cast<std::size_t>(n) + 1];
  ReplayArchive->Read(BlockBuffer, &n);
  BlockBuffer[n] = '\0';

  if (IsEndMarker(BlockBuffer, n)) return 1;
  if (ReplayArchive->GetLastStatus() != 0) return EndOfRecord();
  *data = BlockBuffer;
  *length = n;
  return 0;
}

int VEKRecordStream::EndOfRecord() {
  const VEKArchiveDamage& damage = ReplayArchive->Damage();
  if (damage.IsDamage() && !damage_reported_) {
    damage_reported_ = true;
    std::string name = NameOrEmpty(FileName);
    vek::PrintMarshalFrame(
        " Replay file damaged: " + name + ": block " +
            std::to_string(damage.block) + " at byte offset " +
            std::to_string(damage.offset) + ": " + damage.what,
        " The record is read up to block " + std::to_string(damage.block) +
            "; what follows is left out");
    vek::ReportDefect();
  }
  return 1;
}

int VEKRecordStream::WriteBlock(const char* data, int length) {
  if (Mode != 1) return 2;
  if (CaptureArchive == nullptr) return 0;
  // The walk does not look at the result; a block that could not be
  // appended keeps the record from being published at Close.
  if (CaptureArchive->Write(data, length) != 0) write_failed_ = true;
  return 0;
}

void VEKRecordStream::GetMarshalFile(char& code, int& value) {
  if (ReplayArchive != nullptr) ReplayArchive->GetMarshalFile(code, value);
}

int VEKRecordStream::Close() {
  if (Opened == 0) return -12;
  int result = 0;
  if (Mode == 1 && CaptureArchive != nullptr && !abandoned_) {
    if (write_failed_) {
      std::string reason = CaptureArchive->LastError();
      if (reason.empty()) reason = "a block could not be written";
      Abandon();
      result = PublishFailed(reason);
    } else if (vek::CurrentOutcome() == vek::Outcome::kFailed) {
      // The run has failed elsewhere and said why: it writes nothing.
      Abandon();
    } else if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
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
      " Capture file not written: " + name + ": " + reason,
      " Nothing was published under the name " + name +
          "; verify the free space and the permission of its folder");
  vek::ReportFailure();
  return -13;
}

void VEKRecordStream::Abandon() {
  if (Mode != 1 || CaptureArchive == nullptr) return;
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
}
