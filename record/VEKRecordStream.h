// VEKRecordStream: a record file read (replay, mode 2) or written (capture,
// mode 1) block by block. Open also reads or writes the header block.
//
// Results: 0 done; 1 end of record (ReadBlock); 2 wrong mode; -10, -11, -12
// from Open and Close; Open otherwise returns the positive descriptor of the
// archive. A file that cannot be opened ends the process (status 1) after
// the framed error.
//
// Capture: the record is published under its name only by Close; a stream
// that is abandoned, destroyed unclosed, or whose writing failed leaves no
// file under that name. Close publishes nothing either when the run has
// already been marked failed (vek::ReportFailure), nor when standard output,
// which carries the reports of the changes, could not be written.
//
// Replay: damage met in the file (see VEKMarshal::Damage) ends the record
// like a clean end, after a framed error naming the block and the byte
// offset; the run is marked as having met a defect (vek::ReportDefect).
#ifndef VEK_RECORD_VEKRECORDSTREAM_H_
#define VEK_RECORD_VEKRECORDSTREAM_H_

#include <string>

#include "record/VEKRecordArchive.h"

// The block read last by any replay stream: a heap buffer of length + 1
// bytes, the block's bytes and a NUL. Valid until the next ReadBlock or
// replay Open on any stream; never released by the system.
extern char* BlockBuffer;

class VEKRecordStream {
 public:
  explicit VEKRecordStream(int mode);
  virtual ~VEKRecordStream();

  VEKRecordStream(const VEKRecordStream&) = delete;
  VEKRecordStream& operator=(const VEKRecordStream&) = delete;

  int Open(int mode);
  // Replay: the next block through the out-arguments (data points into
  // BlockBuffer). Returns 0, 1 at the end of the record (clean end, end
  // marker, or damage: damage is reported on standard error and marked as a
  // defect of the run), 2 on a capture stream.
  int ReadBlock(char** data, int* length);
  // Capture: appends one block. Returns 0, or 2 on a replay stream.
  int WriteBlock(const char* data, int length);
  void GetMarshalFile(char& code, int& value);
  // Releases the archive. Capture: publishes the record; if that fails the
  // framed error says why, the run is marked failed and the result is -13.
  int Close();
  // Capture: drops the record being written; a later Close publishes
  // nothing.
  void Abandon();

  const char* FileName = nullptr;  // not owned: RunParameters' names
  int Opened = 0;
  int Mode = 0;
  VEKRecordArchive* CaptureArchive = nullptr;  // owned
  VEKRecordArchive* ReplayArchive = nullptr;   // owned

 private:
  void ReleaseArchive();
  void DeleteArchives();
  // ReadBlock's result 1 once the archive has no further block: reports
  // damage, once a stream.
  int EndOfRecord();
  // Close's result when the record could not be published.
  int PublishFailed(const std::string& reason);

  bool abandoned_ = false;
  bool write_failed_ = false;
  bool damage_reported_ = false;
};

#endif  // VEK_RECORD_VEKRECORDSTREAM_H_
