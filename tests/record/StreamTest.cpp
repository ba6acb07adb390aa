// The record stream in the test process: results, end-of-record rules,
// damage reports and the capture side's publishing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/VEKOutput.h"
#include "run/Run.h"
#include "platform/VEKTime.h"
#include "record/VEKRecordStream.h"
#include "tests/support/RecordFixture.h"
#include "tests/support/TestUtil.h"

namespace {

using vektest::RecordBuilder;

// Drives VEKRecordStream directly, for replay (mode 2) and capture (mode 1), with the run's output
// and errors caught in memory. Replay writes a built record to source.rec and opens a stream over
// it, and ReadAll drains that stream until a call gives no block. Capture tests set
// run_.target_name before they construct the stream, which has its file name from construction on,
// and then go through Open, WriteBlock and Close. Damage and failures end up in run_.outcome,
// which lasts for the whole test, so a test that judges several records apart resets it in
// between.
class StreamTest : public testing::Test {
 protected:
  void SetUp() override {
    run_.tool_mode = 3;
    run_.out = &out_;
    run_.err = &err_;
    run_.test_input = true;
  }

  // Writes the record and opens a replay stream over it; the header's empty
  // console line is swallowed.
  std::unique_ptr<VEKRecordStream> Replay(const RecordBuilder& record) {
    const std::string path = dir_ / "source.rec";
    record.WriteTo(path);
    run_.source_name = path;
    auto stream = std::make_unique<VEKRecordStream>(2, run_);
    out_.text().clear();
    // ASSERT_GT cannot stand here: it returns without a value, which does not compile in a
    // function that returns one.
    EXPECT_GT(stream->Open(2), 0);
    TakeOut();
    return stream;
  }

  // Every block up to the end, as strings.
  static std::vector<std::string> ReadAll(VEKRecordStream& stream) {
    std::vector<std::string> blocks;
    char* data = nullptr;
    int length = 0;
    // Any result but 0 ends the loop, so the end of the record (1) and a call in the wrong mode
    // (2) look alike here.
    while (stream.ReadBlock(&data, &length) == 0) {
      EXPECT_EQ(data[length], '\0');
      // Built from the length, so a NUL inside the block does not cut it short.
      blocks.emplace_back(data, static_cast<std::size_t>(length));
    }
    return blocks;
  }

  std::string TakeOut() { return out_.Take(); }
  std::string TakeErr() { return err_.Take(); }

  // Declared before run_, which holds their addresses, so they are destroyed after it.
  vek::OutputBuffer out_, err_;  // the run's outputs, in memory
  vek::Run run_;
  vektest::ScratchDir dir_;
};

TEST_F(StreamTest, HeaderOnlyRecordEndsAtOnce) {
  auto stream = Replay(RecordBuilder().Header());
  char* data = reinterpret_cast<char*>(0x1);
  int length = 77;
  EXPECT_EQ(stream->ReadBlock(&data, &length), 1);
  EXPECT_EQ(stream->ReadBlock(&data, &length), 1);
  // The out-arguments are left as they were.
  EXPECT_EQ(data, reinterpret_cast<char*>(0x1));
  EXPECT_EQ(length, 77);
  EXPECT_EQ(stream->Close(), 0);
  EXPECT_EQ(run_.outcome.Get(), vek::Outcome::kOk);
}

TEST_F(StreamTest, EndOfRecordRules) {
  // The literal is split because a hex escape takes in every hex digit after it, and a, b and c
  // are hex digits. At 7 bytes, neither this block nor the next falls under the 8-byte rule below.
  const std::string before = "\x4d\x01\x01\x03" "abc";
  const std::string after = "\x4d\x01\x01\x03" "xyz";
  struct Case {
    const char* name;
    std::string block;
    bool ends;
  };
  // A block ends the record if it is exactly 8 bytes long, whatever it holds, or if its text up to
  // the first NUL is exactly FINQWZ. FINQWZx, 7 bytes with no NUL, is therefore data. The count of
  // 15 is 6 letters, the NUL and 8 more; without it the string would stop at the NUL.
  const std::vector<Case> cases = {
      {"8 bytes of anything", std::string("\x4d\x01\x01\x04" "abcd", 8), true},
      {"8 bytes FINQWZ and blanks", "FINQWZ  ", true},
      {"FINQWZ alone", "FINQWZ", true},
      {"FINQWZ, a NUL and more", std::string("FINQWZ\0trailing", 15), true},
      {"FINQWZ and one letter", "FINQWZx", false},
      {"FINQWZ and two letters and more", "FINQWZxy-long", false},
      {"finqwz in lower case", "finqwz", false},
      {"FINQW", "FINQW", false},
      {"9 bytes", "123456789", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordBuilder rec;
    rec.Header().Block(before).Block(c.block).Block(after);
    auto stream = Replay(rec);
    std::vector<std::string> expected = {before};
    if (!c.ends) expected.insert(expected.end(), {c.block, after});
    EXPECT_EQ(ReadAll(*stream), expected);
    EXPECT_EQ(stream->Close(), 0);
  }
  EXPECT_EQ(run_.outcome.Get(), vek::Outcome::kOk);
}

TEST_F(StreamTest, ResultsOfCallsOutOfTurn) {
  auto replay = Replay(RecordBuilder().Header().Block("one block"));
  // A second Open, and a replay Open with another argument.
  EXPECT_EQ(replay->Open(2), -11);
  EXPECT_EQ(replay->Open(1), -11);
  // Wrong mode: nothing changes.
  EXPECT_EQ(replay->WriteBlock("xyz", 3), 2);
  char* data = nullptr;
  int length = 0;
  ASSERT_EQ(replay->ReadBlock(&data, &length), 0);
  EXPECT_EQ(std::string(data, static_cast<std::size_t>(length)), "one block");
  EXPECT_EQ(replay->Close(), 0);
  EXPECT_EQ(replay->Close(), -12);
  EXPECT_EQ(replay->Reader(), nullptr);

  // A replay stream opened with the argument 1 opens nothing.
  VEKRecordStream fresh(2, run_);
  EXPECT_EQ(fresh.Open(1), -11);
  EXPECT_EQ(fresh.Opened, 0);
  EXPECT_EQ(fresh.Reader(), nullptr);
  EXPECT_EQ(fresh.Close(), -12);

  run_.target_name = (dir_ / "target.rec");
  VEKRecordStream capture(1, run_);
  EXPECT_EQ(std::string(capture.FileName), run_.target_name);
  EXPECT_EQ(capture.ReadBlock(&data, &length), 2);
  EXPECT_GT(capture.Open(1), 0);
  EXPECT_EQ(capture.Open(1), -11);
  EXPECT_EQ(capture.ReadBlock(&data, &length), 2);
  EXPECT_EQ(capture.Close(), 0);
  EXPECT_EQ(capture.Close(), -12);
  EXPECT_TRUE(vektest::PathExists(dir_ / "target.rec"));
}

TEST_F(StreamTest, InvalidModeSaysSoOnStandardError) {
  for (int mode : {0, 3, -7}) {
    err_.text().clear();
    VEKRecordStream stream(mode, run_);
    EXPECT_EQ(TakeErr(),
              "==VEKRecord information  Invalid input mode " +
                  std::to_string(mode) + "\n");
    // Each of these modes is stored as 0, which is neither replay nor capture, so reads and writes
    // give 2, Open gives -11 and Close -12.
    EXPECT_EQ(stream.Mode, 0);
    EXPECT_EQ(stream.FileName, nullptr);
    char* data = nullptr;
    int length = 0;
    EXPECT_EQ(stream.ReadBlock(&data, &length), 2);
    EXPECT_EQ(stream.WriteBlock("x", 1), 2);
    EXPECT_EQ(stream.Open(2), -11);
    EXPECT_EQ(stream.Close(), -12);
  }
}

TEST_F(StreamTest, DamageEndsTheRecordWithAFramedReport) {
  RecordBuilder good;
  good.Header().Block("first block").Block("second block").Block("third block");
  // Blocks are counted from 1 with the header as block 1, so "third block" is block 4, at index 3,
  // and the byte before it is the last of block 3.
  const std::size_t third = good.ItemOffsets()[3];
  const std::size_t second = good.ItemOffsets()[2];
  struct Case {
    const char* name;
    std::string bytes;
    std::size_t blocks_before;
    std::string where;  // block and offset named in the report
  };
  std::string flipped_crc = good.Bytes();
  flipped_crc[third - 1] ^= 0x01;  // last CRC byte of block 3 (the second block)
  std::string flipped_payload = good.Bytes();
  flipped_payload[third + 4] ^= 0x20;
  const std::vector<Case> cases = {
      {"CRC of block 3", flipped_crc, 1,
       "block 3 at byte offset " + std::to_string(second)},
      {"payload of block 4", flipped_payload, 2,
       "block 4 at byte offset " + std::to_string(third)},
      {"cut inside block 4", good.Bytes().substr(0, third + 5), 2,
       "block 4 at byte offset " + std::to_string(third)},
      {"empty block 3", good.Bytes().substr(0, second) + vektest::EncodeFileItem(""), 1,
       "block 3 at byte offset " + std::to_string(second)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without the reset, kDefects from the case before would satisfy the check at the end of this
    // one.
    run_.outcome = vek::RunOutcome();
    RecordBuilder rec;
    rec.WithoutFileHeader().Raw(c.bytes);
    auto stream = Replay(rec);
    err_.text().clear();
    std::vector<std::string> blocks = ReadAll(*stream);
    char* data = nullptr;
    int length = 0;
    // A further read still gives 1. It comes before the errors are taken, so a second report would
    // be caught below.
    EXPECT_EQ(stream->ReadBlock(&data, &length), 1);
    const std::string err = TakeErr();
    EXPECT_EQ(blocks.size(), c.blocks_before);
    EXPECT_EQ(err.rfind("==VEKRecord Error======================\n"
                        "/VEKRecordMarshal/ \n"
                        "Explanation : \n"
                        " Replay file damaged: " + dir_ / "source.rec" + ": " + c.where,
                        0),
              0u)
        << err;
    // One report, however often the end is read.
    EXPECT_EQ(err.find("==VEKRecord Error", 1), std::string::npos) << err;
    EXPECT_EQ(run_.outcome.Get(), vek::Outcome::kDefects);
    EXPECT_EQ(stream->Close(), 0);
  }
}

TEST_F(StreamTest, DamagedHeaderBlockIsReportedAtOpen) {
  RecordBuilder rec;
  rec.Header();
  std::string bytes = rec.Bytes();
  // The header block starts at offset 8 and its content at 10, so byte 20 lies within it.
  bytes[20] ^= 0x40;
  const std::string path = dir_ / "source.rec";
  vektest::WriteFile(path, bytes);
  run_.source_name = path;
  VEKRecordStream stream(2, run_);
  out_.text().clear();
  err_.text().clear();
  // Open reads the header block itself, which is why the report comes here and not from ReadBlock.
  // It still succeeds, and only the report and run_.outcome show the damage.
  EXPECT_GT(stream.Open(2), 0);
  const std::string err = TakeErr();
  TakeOut();
  EXPECT_NE(err.find("block 1 at byte offset 8: checksum mismatch"), std::string::npos)
      << err;
  EXPECT_EQ(run_.outcome.Get(), vek::Outcome::kDefects);
}

TEST_F(StreamTest, CaptureWritesHeaderAndBlocksAndPublishesAtClose) {
  VEKTime::SetNowForTesting(1614953229);
  const std::string target = dir_ / "target.rec";
  run_.target_name = target;
  {
    VEKRecordStream capture(1, run_);
    ASSERT_GT(capture.Open(1), 0);
    EXPECT_EQ(capture.WriteBlock("block two", 9), 0);
    EXPECT_EQ(capture.WriteBlock("block three", 11), 0);
    // Nothing under the name, nothing beside it, until Close.
    EXPECT_EQ(vektest::ListDir(dir_.path()), std::vector<std::string>{});
    EXPECT_EQ(capture.Close(), 0);
    EXPECT_EQ(capture.CaptureArchive, nullptr);
  }
  // The clock setting is shared by the process, so one left behind would reach the tests that run
  // later.
  VEKTime::SetNowForTesting(0);
  EXPECT_EQ(vektest::ListDir(dir_.path()), std::vector<std::string>{"target.rec"});

  run_.source_name = target;
  VEKRecordStream replay(2, run_);
  out_.text().clear();
  replay.Open(2);
  TakeOut();
  EXPECT_EQ(ReadAll(replay), (std::vector<std::string>{"block two", "block three"}));
  std::string bytes = vektest::ReadFile(target);
  ASSERT_GT(bytes.size(), 8u + 2 + 97);
  EXPECT_EQ(bytes.substr(0, 8 + 2 + 97 + 4).substr(0, 10), vektest::FileHeader() + "\x01\x61");
}

TEST_F(StreamTest, AbandonedOrUnclosedCaptureLeavesNothing) {
  run_.target_name = (dir_ / "a.rec");
  {
    VEKRecordStream capture(1, run_);
    ASSERT_GT(capture.Open(1), 0);
    capture.WriteBlock("x", 1);
    capture.Abandon();
    // 0 here does not mean that a file was published: an abandoned capture closes without error
    // and without a target.
    EXPECT_EQ(capture.Close(), 0);
  }
  run_.target_name = (dir_ / "b.rec");
  {
    VEKRecordStream capture(1, run_);
    ASSERT_GT(capture.Open(1), 0);
    // Leaving the scope destroys the stream without a Close, and that must discard the capture.
    capture.WriteBlock("x", 1);
  }
  // A run that has failed elsewhere publishes nothing at Close.
  run_.target_name = (dir_ / "c.rec");
  {
    VEKRecordStream capture(1, run_);
    ASSERT_GT(capture.Open(1), 0);
    capture.WriteBlock("x", 1);
    // The failure is reported to the run, not to the stream, so Close has to consult run_.outcome.
    // This case comes last because the failure stays there and would hold back a later capture as
    // well.
    run_.outcome.ReportFailure();
    EXPECT_EQ(capture.Close(), 0);
  }
  EXPECT_EQ(vektest::ListDir(dir_.path()), std::vector<std::string>{});
}

TEST_F(StreamTest, TargetAppearingWhileWritingIsKeptAndTheRunFails) {
  const std::string target = dir_ / "target.rec";
  run_.target_name = target;
  VEKRecordStream capture(1, run_);
  ASSERT_GT(capture.Open(1), 0);
  capture.WriteBlock("mine", 4);
  // The name was free at Open, so a check made only then would miss this file. Close has to refuse
  // the name at the moment of publishing, without replacing what is there.
  vektest::WriteFile(target, "someone else's");
  err_.text().clear();
  EXPECT_EQ(capture.Close(), -13);
  const std::string err = TakeErr();
  EXPECT_NE(err.find(" Capture file not written: " + target +
                     ": a file of that name appeared while writing\n"),
            std::string::npos)
      << err;
  EXPECT_EQ(vektest::ReadFile(target), "someone else's");
  EXPECT_EQ(vektest::ListDir(dir_.path()), std::vector<std::string>{"target.rec"});
  EXPECT_EQ(run_.outcome.Get(), vek::Outcome::kFailed);
}

TEST_F(StreamTest, BlockThatCannotBeAppendedKeepsTheRecordUnpublished) {
  const std::string target = dir_ / "target.rec";
  run_.target_name = target;
  VEKRecordStream capture(1, run_);
  ASSERT_GT(capture.Open(1), 0);
  EXPECT_EQ(capture.WriteBlock("good", 4), 0);
  // The bad block gives 0 like a good one, and the caller learns of the loss only from Close,
  // whose -13 means that the record was not published.
  EXPECT_EQ(capture.WriteBlock(nullptr, 5), 0);
  err_.text().clear();
  EXPECT_EQ(capture.Close(), -13);
  const std::string err = TakeErr();
  EXPECT_NE(err.find(" Capture file not written: " + target), std::string::npos) << err;
  EXPECT_FALSE(vektest::PathExists(target));
  EXPECT_EQ(run_.outcome.Get(), vek::Outcome::kFailed);
}

}  // namespace
