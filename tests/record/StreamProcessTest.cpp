// The record stream in a real process: framed errors and exit statuses of
// files that cannot be opened, and what a run leaves behind under a target
// name when it succeeds, fails or dies.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/RecordFixture.h"
#include "tests/support/TestUtil.h"

namespace {

using vektest::RecordBuilder;
using vektest::RunProgram;

// Runs a record-copying driver as a child process and checks what its caller can see: exit status,
// error output, standard output and the names left in the folder. The frame functions rebuild
// whole error messages for byte-for-byte comparison; the write error is checked only in part. The
// fixture supplies a scratch folder and SampleRecord the source. Status 0 goes with a full copy, 3
// with a copy cut short at damage, and 1 with a source or target that cannot be opened or written.
std::string Driver() { return vektest::BuildPath("tests/record/record_copy_driver"); }

std::string ReplayFrame(const std::string& name) {
  return "==VEKRecord Error======================\n"
         "/VEKRecordMarshal/ \n"
         "Explanation : \n"
         " Replay file Opened failed: " + name + "\n"
         "Source : \n"
         " Verify if the file " + name + " exist \n"
         "=======================================\n";
}

// A file that exists but is not a record is named as such.
std::string NotARecordFrame(const std::string& name) {
  return "==VEKRecord Error======================\n"
         "/VEKRecordMarshal/ \n"
         "Explanation : \n"
         " Replay file is not a record file: " + name + "\n"
         "Source : \n"
         " The file " + name +
         " is not a record file: it does not begin with the record file header \n"
         "=======================================\n";
}

// Any other reason is the system's own.
std::string UnreadableFrame(const std::string& name, const std::string& reason) {
  return "==VEKRecord Error======================\n"
         "/VEKRecordMarshal/ \n"
         "Explanation : \n"
         " Replay file Opened failed: " + name + "\n"
         "Source : \n"
         " The file " + name + " cannot be opened: " + reason + " \n"
         "=======================================\n";
}

// The frame for a target name already taken, by a file or a folder. Unlike the frames above, its
// Source text ends without a blank.
std::string CaptureFrame(const std::string& name) {
  return "==VEKRecord Error======================\n"
         "/VEKRecordMarshal/ \n"
         "Explanation : \n"
         " Capture file Opened failed: " + name + "\n"
         "Source : \n"
         " Verify if the file " + name + " exist and/or the file permission\n"
         "=======================================\n";
}

// A target that cannot be created for a reason the system gives.
std::string CaptureSystemFrame(const std::string& name, const std::string& reason) {
  return "==VEKRecord Error======================\n"
         "/VEKRecordMarshal/ \n"
         "Explanation : \n"
         " Capture file Opened failed: " + name + "\n"
         "Source : \n"
         " The file " + name + " cannot be opened: " + reason + " \n"
         "=======================================\n";
}

// A record of a few transactions with payloads of size bytes each.
RecordBuilder SampleRecord(std::size_t size = 40) {
  RecordBuilder rec;
  rec.Header();
  // Each transaction gets its own letter and number, I0 with 'a' and 0 up to I3 with 'd' and 3, so
  // a copy that lost, repeated or swapped one would differ from the source.
  for (int t = 0; t < 4; ++t) {
    rec.Transaction({{"I" + std::to_string(t), "Win/Panel/OK", "Activate",
                      {vektest::CharItem(std::string(size, 'a' + t)),
                       vektest::IntItem(t)}}});
  }
  return rec;
}

// The file's bytes after its header block: what a copy must reproduce.
std::string AfterHeader(const RecordBuilder& rec) {
  // Item 0 is the header block, so item 1 is where the first transaction starts. The header block
  // is left out because the copy is given its own.
  return rec.Bytes().substr(rec.ItemOffsets()[1]);
}

class StreamProcess : public testing::Test {
 protected:
  // Fresh for each test, as googletest builds a new fixture object every time; the exact folder
  // listings below rely on that.
  vektest::ScratchDir dir_;
  const std::vector<std::string> quiet_ = {"WKZ_RPV_IN=1"};
};

TEST_F(StreamProcess, SourceThatCannotBeOpenedGivesTheReplayFrame) {
  vektest::WriteFile(dir_ / "empty.rec", "");
  vektest::WriteFile(dir_ / "text.rec", "this is not a record file at all\n");
  // One byte short of the 8-byte file header, so a read that stops early must not count as a match
  // of what was there.
  vektest::WriteFile(dir_ / "seven.rec", vektest::FileHeader().substr(0, 7));
  std::string other_order = RecordBuilder().Header().Bytes();
  // Only the eighth and last byte of the file header is changed, so a check of the first seven
  // would take this file for a record.
  other_order[7] = 'B';
  vektest::WriteFile(dir_ / "order.rec", other_order);
  vektest::WriteFile(dir_ / "locked.rec", RecordBuilder().Header().Bytes());
  ::chmod((dir_ / "locked.rec").c_str(), 0);
  // Root may read a file of mode 0, in which case there is no refusal to see and the locked.rec
  // case is skipped.
  const bool root_reads_anything = ::access((dir_ / "locked.rec").c_str(), R_OK) == 0;
  for (const char* name : {"missing.rec", "empty.rec", "text.rec", "seven.rec",
                           "order.rec", "", "locked.rec"}) {
    if (std::string(name) == "locked.rec" && root_reads_anything) continue;
    for (bool check : {false, true}) {
      SCOPED_TRACE(std::string(name) + (check ? " -Check" : ""));
      const std::string path = dir_ / name;  // "" gives the folder itself
      std::vector<std::string> argv = {Driver()};
      if (check) argv.push_back("--check");
      argv.push_back(path);
      vektest::RunResult r = RunProgram(argv, "", quiet_);
      EXPECT_EQ(r.status, 1);
      const std::string n = name;
      if (n == "missing.rec")
        EXPECT_EQ(r.err, ReplayFrame(path));
      else if (n.empty())
        EXPECT_EQ(r.err, UnreadableFrame(path, "Is a directory"));
      else if (n == "locked.rec")
        EXPECT_EQ(r.err, UnreadableFrame(path, "Permission denied"));
      else
        EXPECT_EQ(r.err, NotARecordFrame(path));
      EXPECT_EQ(r.out, "");
    }
  }
}

TEST_F(StreamProcess, TargetThatCannotBeCreatedGivesTheCaptureFrame) {
  SampleRecord().WriteTo(dir_ / "in.rec");
  const std::string in_a_missing_folder = dir_ / "no/such/folder/out.rec";
  const std::string a_folder = dir_.path() + "/";
  const struct {
    std::string target;
    const char* reason;
  } cases[] = {{in_a_missing_folder, "No such file or directory"},
               {a_folder, nullptr}};  // it exists: the usual frame
  for (const auto& c : cases) {
    const std::string& target = c.target;
    SCOPED_TRACE(target);
    vektest::RunResult r = RunProgram({Driver(), dir_ / "in.rec", target}, "", quiet_);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.reason != nullptr ? CaptureSystemFrame(target, c.reason)
                                         : CaptureFrame(target));
    EXPECT_EQ(r.out, "\n");  // the source's open came first
    EXPECT_EQ(vektest::ListDir(dir_.path()), std::vector<std::string>{"in.rec"});
  }
}

TEST_F(StreamProcess, ExistingTargetIsNeverTouched) {
  SampleRecord().WriteTo(dir_ / "in.rec");
  const std::string target = dir_ / "out.rec";
  const std::string precious = "a file someone keeps";
  vektest::WriteFile(target, precious);
  vektest::RunResult r = RunProgram({Driver(), dir_ / "in.rec", target}, "", quiet_);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, CaptureFrame(target));
  EXPECT_EQ(vektest::ReadFile(target), precious);
  EXPECT_EQ(vektest::ListDir(dir_.path()), (std::vector<std::string>{"in.rec", "out.rec"}));

  // Nor one that is a dangling symbolic link: nothing is created through it.
  ASSERT_EQ(symlink((dir_ / "elsewhere.rec").c_str(), (dir_ / "link.rec").c_str()), 0);
  // Status 1 here needs a check of the name itself. One that followed the link would find no
  // elsewhere.rec, take the name for free and could create the file through it.
  r = RunProgram({Driver(), dir_ / "in.rec", dir_ / "link.rec"}, "", quiet_);
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(vektest::PathExists(dir_ / "elsewhere.rec"));
}

TEST_F(StreamProcess, CompleteRunPublishesAFaithfulCopy) {
  const RecordBuilder source = SampleRecord();
  source.WriteTo(dir_ / "in.rec");
  const std::string target = dir_ / "out.rec";
  vektest::RunResult r = RunProgram({Driver(), dir_ / "in.rec", target}, "", {"WKZ_RPV_IN"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // The empty line of the source's open, then the capture lines.
  ASSERT_EQ(r.out.rfind("\n## Writing file=" + target + "\n## Date=", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("\n## Version=2\n"), std::string::npos);

  const std::string copy = vektest::ReadFile(target);
  // The sum is the length of everything before the first copied block: 8 bytes of file header, 2
  // in front of the header block, its 97 bytes and a 4-byte checksum, 111 in all. The second of
  // those 2 bytes, 0x61, is 97.
  ASSERT_GT(copy.size(), 8u + 2 + 97 + 4);
  EXPECT_EQ(copy.substr(0, 10), vektest::FileHeader() + "\x01\x61");
  EXPECT_EQ(copy.substr(8 + 2 + 97 + 4), AfterHeader(source));
  EXPECT_EQ(vektest::ListDir(dir_.path()), (std::vector<std::string>{"in.rec", "out.rec"}));
}

TEST_F(StreamProcess, DamagedSourceCopiesWhatCameBeforeAndReportsADefect) {
  RecordBuilder source = SampleRecord();
  std::string bytes = source.Bytes();
  // Index 4 is the fifth block, as index 0 is the header; the message counts blocks from 1 and
  // says block 5.
  const std::size_t fourth = source.ItemOffsets()[4];
  bytes[fourth + 6] ^= 0x01;
  vektest::WriteFile(dir_ / "in.rec", bytes);
  const std::string target = dir_ / "out.rec";
  vektest::RunResult r = RunProgram({Driver(), dir_ / "in.rec", target}, "", quiet_);
  EXPECT_EQ(r.status, 3);
  // The / binds tighter than +, so dir_ / "in.rec" is joined to a path first and then added to the
  // text.
  EXPECT_EQ(r.err,
            "==VEKRecord Error======================\n"
            "/VEKRecordMarshal/ \n"
            "Explanation : \n"
            " Replay file damaged: " + dir_ / "in.rec" + ": block 5 at byte offset " +
                std::to_string(fourth) + ": checksum mismatch\n"
            "Source : \n"
            " The record is read up to block 5; what follows is left out\n"
            "=======================================\n");
  const std::string copy = vektest::ReadFile(target);
  // Damage does not stop publishing: the copy holds the blocks from the first transaction up to
  // the damaged one, and nothing from there on.
  EXPECT_EQ(copy.substr(8 + 2 + 97 + 4),
            bytes.substr(source.ItemOffsets()[1], fourth - source.ItemOffsets()[1]));
}

TEST_F(StreamProcess, RunKilledWhileWritingLeavesNoTarget) {
  SampleRecord(100000).WriteTo(dir_ / "in.rec");
  for (const char* after : {"1", "3"}) {
    SCOPED_TRACE(after);
    vektest::RunResult r = RunProgram(
        {Driver(), "--kill-after", after, dir_ / "in.rec", dir_ / "out.rec"}, "", quiet_);
    // 9 is SIGKILL, which a process cannot catch, and RunProgram gives death by signal as 128 plus
    // its number, 137 here. No cleanup code can run, so unfinished data must vanish from the
    // folder without any.
    EXPECT_EQ(r.status, 128 + 9);
    EXPECT_EQ(vektest::ListDir(dir_.path()), std::vector<std::string>{"in.rec"});
  }
}

TEST_F(StreamProcess, WriteErrorFailsTheRunAndPublishesNothing) {
  SampleRecord(3000).WriteTo(dir_ / "in.rec");
  const std::string target = dir_ / "out.rec";
  vektest::RunResult r = RunProgram(
      {Driver(), "--fsize-limit", "2000", dir_ / "in.rec", target}, "", quiet_);
  // Four payloads of 3000 bytes cannot fit the limit of 2000. A write past the file size limit
  // raises SIGXFSZ, which by default kills the process; status 1 with the text of EFBIG, File too
  // large, shows that the run lived to report the error itself.
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(" Capture file not written: " + target + ": File too large\n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.rfind("==VEKRecord Error", 0), 0u);
  EXPECT_EQ(vektest::ListDir(dir_.path()), std::vector<std::string>{"in.rec"});
}

}  // namespace
