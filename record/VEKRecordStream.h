// VEKRecordStream: a record file read (replay, mode 2) or written (capture,
// mode 1) block by block. Open also reads or writes the header block.
//
// Results: the names of Result (kDone, kEndOfRecord, kWrongMode, and
// Open's and Close's negative ones); Open otherwise returns the positive
// descriptor of the archive. A file that cannot be opened ends the run
// (vek::RunAborted) after the framed error. Finish is Close as a Status.
//
// A stream belongs to one run (run/Run.h): it takes its file name from it,
// prints on its outputs and reports to its outcome.
//
// Capture: the record is published under its name only by Close; a stream
// that is abandoned, destroyed unclosed, or whose writing failed leaves no
// file under that name. Close publishes nothing either when the run has
// already failed, nor when the run's output, which carries the reports of
// the changes, could not be written.
//
// Replay: the record is read through a RecordReader (record/RecordReader.h),
// which says where it ends and whether it has a header. Damage met in the
// file ends the record like a clean end, after a framed error naming the
// block and the byte offset; the run's outcome notes a defect. Open prints
// nothing on the run's output: what a tool shows of the header is the
// tool's (engine/SourcePrologue.h); ReportHeader says on the run's error
// output what is wrong with it.
#ifndef VEK_RECORD_VEKRECORDSTREAM_H_
#define VEK_RECORD_VEKRECORDSTREAM_H_

#include <cstdint>
#include <string>
#include <string_view>

#include <memory>

#include "platform/Status.h"
#include "record/RecordReader.h"
#include "record/VEKRecordArchive.h"
#include "run/Run.h"

class VEKRecordStream {
 public:
  // The two modes of a stream.
  static constexpr int kCapture = 1;  // writes a record
  static constexpr int kReplay = 2;   // reads one

  // What the calls return, besides Open's descriptor.
  enum Result : int {
    kDone = 0,            // done
    kEndOfRecord = 1,     // ReadBlock: no further block
    kWrongMode = 2,       // the call does not fit the stream's mode
    kOpenRefused = -10,   // Open: the archive's mode does not allow it
    kAlreadyOpen = -11,   // Open: open already, or a stream of no mode
    kNotOpen = -12,       // Close: nothing is open
    kNotPublished = -13,  // Close: the record was not published (framed)
  };

  VEKRecordStream(int mode, vek::Run& run);
  virtual ~VEKRecordStream();

  VEKRecordStream(const VEKRecordStream&) = delete;
  VEKRecordStream& operator=(const VEKRecordStream&) = delete;

  int Open(int mode);
  // Capture: Open writes, in place of a fresh header, the header block of
  // source (a replay stream opened, no block read yet) byte for byte. A
  // source without one (its first block a transaction, or unreadable) gets
  // a fresh header, as before.
  void KeepHeaderOf(const VEKRecordStream* source) { header_source_ = source; }
  // Replay, after Open: the block read last is the record's header block.
  bool HoldsHeaderBlock() const { return header_block_; }
  // Replay, after Open: the record's header, or null when it has none.
  const vek::RecordHeader* Header() const;
  // Replay, after Open: a framed error, and a defect noted, for a record
  // without a header or with a header of a version these tools do not know.
  // Said once a stream, after what the tool printed of the header.
  void ReportHeader();
  // Replay: how the last Open went.
  vek::RecordReader::Opened ReplayOpened() const { return replay_opened_; }
  // Replay: the reader, while the stream is open.
  const vek::RecordReader* Reader() const { return reader_.get(); }

  // Replay: the next block through the out-arguments. *data points into the
  // stream's BlockBuffer: the block's bytes followed by a NUL, valid until
  // the next ReadBlock or Open of this stream. Returns 0, 1 at the end of
  // the record (clean end, end marker, or damage: damage is reported on the
  // run's error output and noted as a defect), 2 on a capture stream.
  int ReadBlock(char** data, int* length);
  // Capture: appends one block. Returns 0, or 2 on a replay stream.
  int WriteBlock(const char* data, int length);
  // Capture: appends the block that source read last exactly as its file
  // held it, with its CRC, when the writers' own form of it would be the
  // same bytes (item code 1, length in the shortest form); otherwise as
  // WriteBlock does. Returns 0, or 2.
  int CopyBlock(const VEKRecordStream& source);

  // How a block stands in its file: the item's code, the bytes of its
  // length and its CRC.
  struct BlockItem {
    std::uint8_t code = 0;
    int length_size = 0;
    std::uint32_t crc = 0;
  };
  // Replay: the item of the block read last.
  BlockItem LastBlockItem() const { return {block_code_, block_length_size_, block_crc_}; }
  // The item a capture stream appends for block: the one it was read in
  // (as_read, when given and in the writers' own form, as CopyBlock takes
  // it), else the writers' form with its CRC computed here. Any thread.
  static BlockItem ItemToWrite(std::string_view block, const BlockItem* as_read);
  // Capture: appends block in item, whose CRC is not computed again (a
  // result of ItemToWrite). Returns 0, or 2 on a replay stream.
  int WriteBlockItem(std::string_view block, const BlockItem& item);
  // Appends to out the bytes WriteBlockItem would write; false (nothing
  // appended) for a block it would not take. Any thread.
  static bool AppendBlockItem(std::string* out, std::string_view block, const BlockItem& item);
  // Capture: appends blocks laid out by AppendBlockItem, taking the memory
  // of *items (it comes back empty). Returns 0, or kWrongMode on a replay
  // stream.
  int WriteBlockItems(std::string* items);
  void GetMarshalFile(char& code, int& value);
  // Releases the archive. Capture: publishes the record; if that fails the
  // framed error says why, the run fails and the result is kNotPublished.
  int Close();
  // Close, as the end of a run takes it: ok when the stream is released
  // (and, capture, its record published or deliberately not: abandoned,
  // or the run failed); an IOError with the reason when the record could
  // not be published. A stream never opened finishes ok.
  vek::Status Finish();
  // Capture: drops the record being written; a later Close publishes
  // nothing.
  void Abandon();
  vek::Run& run() const { return run_; }

  const char* FileName = nullptr;  // not owned: the run's names
  int Opened = 0;
  int Mode = 0;
  VEKRecordArchive* CaptureArchive = nullptr;  // owned

 private:
  void ReleaseArchive();
  void DeleteArchives();
  // Capture open: writes the header block and the "##" console lines.
  void WriteHeader();
  // ReadBlock's result 1 once the archive has no further block: reports
  // damage, once a stream.
  int EndOfRecord();
  // Close's result when the record could not be published.
  int PublishFailed(const std::string& reason);

  vek::Run& run_;
  std::unique_ptr<vek::RecordReader> reader_;  // replay
  vek::RecordReader::Opened replay_opened_ = vek::RecordReader::Opened::kNo;
  // The block read last (BlockBuffer): its bytes as the archive holds
  // them, and the file item it came in.
  std::string_view block_;
  std::uint8_t block_code_ = 0;
  int block_length_size_ = 0;
  std::uint32_t block_crc_ = 0;
  bool header_block_ = false;
  bool header_reported_ = false;
  const VEKRecordStream* header_source_ = nullptr;
  bool abandoned_ = false;
  bool write_failed_ = false;
  bool damage_reported_ = false;
  std::string not_published_;  // why Close could not publish, for Finish
};

#endif  // VEK_RECORD_VEKRECORDSTREAM_H_
