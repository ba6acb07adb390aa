// The programs when the system fails them or the process is stopped half
// way, on both write paths: the unnamed temporary file (O_TMPFILE) and the
// named one, ".NAME.part-XXXXXX", used where the system has no unnamed
// files (forced here with VEK_NAMED_TEMPORARY_FILES).
//
// The points of failure come from the file writer's seam VEK_WRITE_FAULT
// (platform/VEKMarshal.h): the Nth write(2), fsync or link fails with a
// chosen errno, or the process stops itself (SIGSTOP) just before it, so
// that a test can signal, kill, or change the files under a run that is
// exactly there. Nothing here waits for time to pass.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/Programs.h"
#include "tests/support/RecordFixture.h"
#include "tests/support/TestUtil.h"

namespace {

using vektest::ListDir;
using vektest::ReadFile;
using vektest::ScratchDir;

using vektest::Background;
using vektest::Launch;
using vektest::Stdout;

// Every run reads its texts from the build's message file and leaves out
// what changes from run to run.
Launch Quiet(Launch l) {
  l.env.insert(l.env.begin(),
               {"VEK_MSG_PATH=" + vektest::MessageFolder(), "WKZ_RPV_IN=1"});
  return l;
}

// The source of every run: a record of 80 transactions of about 100 KB
// each, so that an edit's target takes several write(2) calls (the writer
// writes 1 MiB at a time), and a run stopped at its second write has read
// less than half of it.
const std::string& LargeRecord() {
  static const std::string bytes = [] {
    vektest::RecordBuilder rec;
    rec.Header();
    for (int t = 0; t < 80; ++t)
      rec.Transaction({{"I" + std::to_string(t % 4), "Win/OK", "Activate",
                        {vektest::CharItem(std::string(100000, 'a' + t % 26)),
                         vektest::IntItem(t)}}});
    return rec.Bytes();
  }();
  return bytes;
}

// Where a run happens: the source (and the text form of it, for the text
// build) in a fresh folder, the logs in another.
class Faults : public testing::Test {
 protected:
  void SetUp() override {
    vektest::WriteFile(dir_ / "in.rec", LargeRecord());
    sources_ = {"in.rec"};
  }

  // A run in the fixture's folder, its outputs in the logs folder.
  Background Start(const Launch& l) { return Background(Quiet(l), dir_.path(), logs_.path()); }

  // The text form of the source, for the build, as its dump gives it.
  void AddText() {
    Launch dump{{vektest::VekrecPath(), "dump", "in.rec"}};
    Background c = Start(dump);
    ASSERT_EQ(c.Wait(), 0) << c.Err();
    vektest::WriteFile(dir_ / "in.xml", c.Out());
    sources_ = {"in.rec", "in.xml"};
  }

  // An edit of every interaction I1 (a quarter of them), or the build of
  // the text form; each writes out.rec.
  static Launch Edit(bool named, const std::string& fault) {
    Launch l{{vektest::VekrecordPath(), "-ChangeEvent", "I1", "Click", "-s", "in.rec", "-d", "out.rec"}};
    SetUp(l, named, fault);
    return l;
  }
  static Launch Build(bool named, const std::string& fault) {
    Launch l{{vektest::VekrecPath(), "build", "in.xml", "out.rec"}};
    SetUp(l, named, fault);
    return l;
  }
  static void SetUp(Launch& l, bool named, const std::string& fault) {
    l.env.push_back(std::string("VEK_NAMED_TEMPORARY_FILES=") + (named ? "1" : "0"));
    if (!fault.empty()) l.env.push_back("VEK_WRITE_FAULT=" + fault);
  }

  // The names in the run's folder beside the sources.
  std::vector<std::string> Left() const {
    std::vector<std::string> left;
    for (const std::string& n : ListDir(dir_.path()))
      if (n != "in.rec" && n != "in.xml") left.push_back(n);
    return left;
  }
  static bool IsPartName(const std::string& name) {
    return std::regex_match(name, std::regex(R"(\.out\.rec\.part-[A-Za-z0-9]{6})"));
  }

  ScratchDir dir_, logs_;
  std::vector<std::string> sources_;
};

const char* PathName(bool named) { return named ? "named" : "unnamed"; }

// SIGTERM, SIGINT and SIGHUP during a large write end the program as the
// signal does, and leave nothing beside the source, on both write paths
// and for both programs: the handlers remove the named temporary file.
TEST_F(Faults, SignalsDuringAWriteLeaveNothing) {
  AddText();
  for (bool build : {false, true}) {
    for (bool named : {false, true}) {
      for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(std::string(build ? "build " : "edit ") + PathName(named) + " " +
                     strsignal(sig));
        Background c = Start(build ? Build(named, "write:3:stop") : Edit(named, "write:3:stop"));
        ASSERT_TRUE(c.Stopped()) << c.Err();
        // Stopped half way: the named path shows its file, 2 MiB long.
        const std::vector<std::string> during = Left();
        if (named) {
          ASSERT_EQ(during.size(), 1u);
          EXPECT_TRUE(IsPartName(during[0])) << during[0];
          EXPECT_GE(ReadFile(dir_ / during[0]).size(), std::size_t{2} << 20);
        } else {
          EXPECT_TRUE(during.empty());
        }
        c.Signal(sig);
        c.Signal(SIGCONT);
        EXPECT_EQ(c.Wait(), 128 + sig);
        EXPECT_EQ(Left(), std::vector<std::string>{});
      }
    }
  }
}

// A signal the program was started with ignored stays ignored: the run
// goes on to publish its record.
TEST_F(Faults, IgnoredSignalStaysIgnored) {
  Launch l = Edit(true, "write:2:stop");
  l.argv.insert(l.argv.begin(), {"/bin/sh", "-c", "trap '' HUP; exec \"$@\"", "sh"});
  Background c = Start(l);
  ASSERT_TRUE(c.Stopped());
  c.Signal(SIGHUP);
  c.Signal(SIGCONT);
  EXPECT_EQ(c.Wait(), 0) << c.Err();
  EXPECT_EQ(Left(), std::vector<std::string>{"out.rec"});
}

// SIGKILL at different points of an edit (before the first and the third
// write, before the sync, before the link): never a target, whole or
// partial; on the unnamed path nothing at all, on the named path only the
// temporary file under its documented name.
TEST_F(Faults, KillDuringAnEditLeavesNoTarget) {
  for (bool named : {false, true}) {
    for (const char* point : {"write:1", "write:3", "fsync:1", "link:1"}) {
      SCOPED_TRACE(std::string(PathName(named)) + " before " + point);
      Background c = Start(Edit(named, std::string(point) + ":stop"));
      ASSERT_TRUE(c.Stopped()) << c.Err();
      c.Signal(SIGKILL);
      EXPECT_EQ(c.Wait(), 128 + SIGKILL);
      const std::vector<std::string> left = Left();
      if (named) {
        ASSERT_EQ(left.size(), 1u);
        EXPECT_TRUE(IsPartName(left[0])) << left[0];
        std::remove((dir_ / left[0]).c_str());
      } else {
        EXPECT_EQ(left, std::vector<std::string>{});
      }
    }
  }
}

// A target name as long as the file system allows is written on both
// paths: the named temporary file cuts the name short, at the start of a
// character, to fit.
TEST_F(Faults, LongestTargetNameIsWrittenOnBothPaths) {
  std::string name(241, 'a');
  for (int i = 0; i < 7; ++i) name += "\xC3\xA9";  // 255 bytes in all
  ASSERT_EQ(name.size(), 255u);
  for (bool named : {false, true}) {
    SCOPED_TRACE(PathName(named));
    Launch l = Edit(named, named ? "write:1:stop" : "");
    l.argv.back() = name;
    Background c = Start(l);
    if (named) {
      ASSERT_TRUE(c.Stopped()) << c.Err();
      const std::vector<std::string> during = Left();
      ASSERT_EQ(during.size(), 1u);
      const std::string& part = during[0];
      ASSERT_EQ(part.size(), 255u - 1);  // one byte less: a whole character cut
      EXPECT_EQ(part.substr(0, 1), ".");
      EXPECT_EQ(name.rfind(part.substr(1, part.size() - 13), 0), 0u);
      EXPECT_TRUE(std::regex_match(part.substr(part.size() - 12),
                                   std::regex(R"(\.part-[A-Za-z0-9]{6})")));
      c.Signal(SIGCONT);
    }
    EXPECT_EQ(c.Wait(), 0) << c.Err();
    EXPECT_EQ(Left(), std::vector<std::string>{name});
    EXPECT_GT(ReadFile(dir_ / name).size(), LargeRecord().size() / 2);
    std::remove((dir_ / name).c_str());
  }
}

// The Nth write, the sync or the link failing: status 1, the system's
// reason on standard error, nothing published and nothing left, for both
// programs on both paths.
TEST_F(Faults, FailingWriteSyncOrLinkPublishesNothing) {
  AddText();
  const struct {
    const char* fault;
    const char* reason;
  } cases[] = {
      {"write:1:ENOSPC", "No space left on device"},
      {"write:3:EIO", "Input/output error"},
      {"write:2:EDQUOT", "Disk quota exceeded"},
      {"fsync:1:EIO", "Input/output error"},
      {"link:1:EMLINK", "Too many links"},
      {"link:1:EACCES", "Permission denied"},
  };
  for (bool build : {false, true}) {
    for (bool named : {false, true}) {
      for (const auto& k : cases) {
        SCOPED_TRACE(std::string(build ? "build " : "edit ") + PathName(named) + " " + k.fault);
        Background c = Start(build ? Build(named, k.fault) : Edit(named, k.fault));
        EXPECT_EQ(c.Wait(), 1);
        EXPECT_NE(c.Err().find(k.reason), std::string::npos) << c.Err();
        EXPECT_EQ(Left(), std::vector<std::string>{});
      }
    }
  }
}

// A full disk, as a limit on the size of the files the process may write:
// status 1, "File too large", nothing left.
TEST_F(Faults, FullDiskPublishesNothing) {
  AddText();
  for (bool build : {false, true}) {
    for (bool named : {false, true}) {
      SCOPED_TRACE(std::string(build ? "build " : "edit ") + PathName(named));
      Launch l = build ? Build(named, "") : Edit(named, "");
      l.file_size_limit = 3 << 20;
      Background c = Start(l);
      EXPECT_EQ(c.Wait(), 1);
      EXPECT_NE(c.Err().find("File too large"), std::string::npos) << c.Err();
      EXPECT_EQ(Left(), std::vector<std::string>{});
    }
  }
}

// Standard output closed, or a full device: what was to be printed is lost,
// so the run fails (status 1, said on standard error) and an edit, whose
// reports are lost, publishes nothing.
TEST_F(Faults, UnwritableStandardOutputFails) {
  const struct {
    std::vector<std::string> argv;
    const char* message;
  } runs[] = {
      {{vektest::VekrecordPath(), "-Check", "-s", "in.rec"}, "vekrecord: cannot write standard output"},
      {{vektest::VekrecordPath(), "-ChangeEvent", "I1", "Click", "-s", "in.rec", "-d", "out.rec"},
       "vekrecord: cannot write standard output"},
      {{vektest::VekrecPath(), "dump", "in.rec"}, "standard output could not be written"},
  };
  for (const auto& run : runs) {
    for (Stdout out : {Stdout::kClosed, Stdout::kFull}) {
      SCOPED_TRACE(run.argv[1] + (out == Stdout::kClosed ? " closed" : " /dev/full"));
      Launch l{run.argv};
      l.out = out;
      Background c = Start(l);
      EXPECT_EQ(c.Wait(), 1);
      EXPECT_NE(c.Err().find(run.message), std::string::npos) << c.Err();
      EXPECT_EQ(Left(), std::vector<std::string>{});
      EXPECT_EQ(ReadFile(dir_ / "in.rec"), LargeRecord());
    }
  }
}

// A file that appears under the target's name while the run writes is
// kept as it is; the run fails and leaves nothing of its own.
TEST_F(Faults, TargetCreatedDuringTheRunIsKept) {
  for (bool named : {false, true}) {
    SCOPED_TRACE(PathName(named));
    Background c = Start(Edit(named, "link:1:stop"));
    ASSERT_TRUE(c.Stopped()) << c.Err();
    vektest::WriteFile(dir_ / "out.rec", "someone else's file");
    c.Signal(SIGCONT);
    EXPECT_EQ(c.Wait(), 1);
    EXPECT_NE(c.Err().find("a file of that name appeared while writing"), std::string::npos)
        << c.Err();
    EXPECT_EQ(ReadFile(dir_ / "out.rec"), "someone else's file");
    EXPECT_EQ(Left(), std::vector<std::string>{"out.rec"});
    std::remove((dir_ / "out.rec").c_str());
  }
}

// The source emptied, cut short, overwritten or grown while an edit reads
// it: the program does not crash; the record read up to the damage is
// published and reads back clean, and the damage is reported (status 3).
TEST_F(Faults, SourceChangedWhileReadIsReportedAsDamage) {
  const std::size_t size = LargeRecord().size();
  const struct {
    const char* name;
    void (*change)(const std::string& path, std::size_t size);
  } changes[] = {
      {"emptied", [](const std::string& p, std::size_t) { ASSERT_EQ(truncate(p.c_str(), 0), 0); }},
      {"cut short",
       [](const std::string& p, std::size_t n) {
         ASSERT_EQ(truncate(p.c_str(), static_cast<off_t>(n * 7 / 8)), 0);
       }},
      {"overwritten",
       [](const std::string& p, std::size_t n) {
         std::string bytes = ReadFile(p);
         for (std::size_t i = n * 7 / 8; i < n; ++i) bytes[i] = static_cast<char>(0xFF);
         vektest::WriteFile(p, bytes);
       }},
      {"grown",
       [](const std::string& p, std::size_t) {
         vektest::WriteFile(p, ReadFile(p) + "\x01\x05" "stray");
       }},
  };
  for (const auto& k : changes) {
    SCOPED_TRACE(k.name);
    vektest::WriteFile(dir_ / "in.rec", LargeRecord());
    Background c = Start(Edit(false, "write:2:stop"));
    ASSERT_TRUE(c.Stopped()) << c.Err();
    k.change(dir_ / "in.rec", size);
    c.Signal(SIGCONT);
    EXPECT_EQ(c.Wait(), 3) << c.Err();
    EXPECT_NE(c.Err().find("Replay file damaged: "), std::string::npos) << c.Err();
    ASSERT_EQ(Left(), std::vector<std::string>{"out.rec"});
    Launch check{{vektest::VekrecordPath(), "-Check", "-s", "out.rec"}};
    Background read_back = Start(check);
    EXPECT_EQ(read_back.Wait(), 0) << read_back.Err();
    std::remove((dir_ / "out.rec").c_str());
  }
}

}  // namespace
