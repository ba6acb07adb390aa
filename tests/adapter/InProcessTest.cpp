// The adapter inside one process, as a host program uses it: what a call
// leaves in RunParameters and the tool variables, and a second call that
// must not act on the first call's arguments.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "run/RunParameters.h"
#include "adapter/VEKRecordToolsAdapter.h"
#include "engine/ToolVariables.h"
#include "tests/support/Programs.h"
#include "tests/support/RecordFixture.h"
#include "tests/support/TestUtil.h"

namespace vektest {
namespace {

// A command line kept alive for the length of a call, as a host keeps argv.
class CommandLine {
 public:
  explicit CommandLine(std::vector<std::string> words) : words_(std::move(words)) {
    words_.insert(words_.begin(), "host");
    for (auto& w : words_) pointers_.push_back(w.data());
    pointers_.push_back(nullptr);
  }
  int argc() const { return static_cast<int>(words_.size()); }
  char** argv() { return pointers_.data(); }
  const char* word(int i) { return pointers_[static_cast<std::size_t>(i)]; }

 private:
  std::vector<std::string> words_;
  std::vector<char*> pointers_;
};

class InProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("VEK_MSG_PATH", MessageFolder().c_str(), 1);
    setenv("WKZ_RPV_IN", "1", 1);
    record_ = dir_ / "session.rec";
    WriteSmallRecord(record_);
  }
  void TearDown() override {
    unsetenv("VEK_MSG_PATH");
    unsetenv("WKZ_RPV_IN");
  }
  // Runs one call; returns what it printed on standard output.
  std::string Execute(CommandLine& line) {
    ::testing::internal::CaptureStdout();
    VEKRecordToolsAdapter adapter(line.argc(), line.argv());
    EXPECT_EQ(adapter.ExecuteTools(line.argc(), line.argv()), 0);
    return ::testing::internal::GetCapturedStdout();
  }
  std::string Target(const char* name) { return dir_ / name; }

  ScratchDir dir_;
  std::string record_;
};


// Each call acts on its own arguments only: a -Check after a -FindCmd
// lists every interaction (it would filter by an earlier text), a
// -ChangePath without an ident after one with an ident changes every path.
TEST_F(InProcessTest, SecondCallDoesNotReuseTheFirstCallsArguments) {
  CommandLine find({"-FindCmd", "Dialog/Name", "-s", record_});
  const std::string found = Execute(find);
  EXPECT_NE(found.find("ID=I1"), std::string::npos) << found;
  EXPECT_EQ(found.find("ID=I2"), std::string::npos) << found;

  CommandLine check({"-Check", "-s", record_});
  std::string dump = Execute(check);
  EXPECT_EQ(RunParameters::ToolMode(), 5);
  EXPECT_NE(dump.find("ID=\"I1\""), std::string::npos) << dump;
  EXPECT_NE(dump.find("ID=\"I2\""), std::string::npos) << dump;

  RecordBuilder two;
  two.Header().Transaction({{"I1", "Main/Dialog/OK", "Activate", {}},
                            {"I2", "Main/Dialog/OK", "Activate", {}}});
  two.WriteTo(dir_ / "two.rec");
  CommandLine with_ident({"-s", dir_ / "two.rec", "-d", Target("a.rec"), "-ChangePath",
                          "Main/Dialog/OK", "Main/New", "I2"});
  const std::string one = Execute(with_ident);
  EXPECT_EQ(one.find("ID=I1"), std::string::npos) << one;
  CommandLine without_ident({"-s", dir_ / "two.rec", "-d", Target("b.rec"), "-ChangePath",
                             "Main/Dialog/OK", "Main/New"});
  const std::string both = Execute(without_ident);
  EXPECT_NE(both.find("## Change path at interaction ID=I1"), std::string::npos) << both;
  EXPECT_NE(both.find("## Change path at interaction ID=I2"), std::string::npos) << both;
}

// Which argument of each tool goes into which of its variables.
TEST(ToolVariables, EachToolsArguments) {
  using vek::MakeToolVariables;
  const vek::ToolVariables path = MakeToolVariables(2, "old", "new", nullptr);
  EXPECT_EQ(path._PFindPath, "old");
  EXPECT_EQ(path._PNewPath, "new");
  EXPECT_FALSE(path._PIdent.has_value());
  EXPECT_EQ(MakeToolVariables(2, "old", "new", "I2")._PIdent, "I2");
  EXPECT_EQ(MakeToolVariables(4, "Dialog", nullptr, nullptr)._PSubPath, "Dialog");
  EXPECT_FALSE(MakeToolVariables(5, nullptr, nullptr, nullptr)._PSubPath.has_value());
  const vek::ToolVariables data = MakeToolVariables(7, "I1", "12", "");
  EXPECT_EQ(data._PIdent, "I1");
  EXPECT_EQ(data._PDataPos, 12);
  EXPECT_EQ(data._PNewData, "");  // an empty word is an empty text
  EXPECT_EQ(MakeToolVariables(7, "I1", "99999999999", "x")._PDataPos, INT_MAX);
  const vek::ToolVariables event = MakeToolVariables(10, "I9", "Ev", nullptr);
  EXPECT_EQ(event._PIdent, "I9");
  EXPECT_EQ(event._PNewEvent, "Ev");
  const vek::ToolVariables strings = MakeToolVariables(11, "Smith", "Jones", nullptr);
  EXPECT_EQ(strings._POldString, "Smith");
  EXPECT_EQ(strings._PNewString, "Jones");
}

// A position that is not a whole number of at least 1 is refused before
// anything runs.
TEST_F(InProcessTest, ChangeDataPositionIsRefusedBeforeTheRun) {
  CommandLine bad({"-ChangeData", "I1", "12x", "7", "-s", record_, "-d",
                   Target("bad.rec")});
  EXPECT_EQ(Execute(bad), ErrorText(12, "12x"));
  EXPECT_EQ(VEKRecordToolsAdapter::LastRunOutcome(), VEKRecordRunRefused);
  EXPECT_FALSE(PathExists(Target("bad.rec")));
}

TEST_F(InProcessTest, RunParametersOfAnAcceptedLine) {
  CommandLine line({"-ChangePath", "old", "new", "-s", record_, "-d",
                    Target("t.rec")});
  Execute(line);
  EXPECT_EQ(RunParameters::ToolMode(), 2);
  // The arguments are the caller's words, not copies; the third optional
  // argument is the word after them, here "-s".
  EXPECT_EQ(RunParameters::Argument(1), line.word(2));
  EXPECT_EQ(RunParameters::Argument(2), line.word(3));
  EXPECT_EQ(RunParameters::Argument(3), line.word(4));
  EXPECT_EQ(RunParameters::Argument(4), nullptr);
  EXPECT_EQ(RunParameters::Argument(0), nullptr);
  EXPECT_EQ(RunParameters::Argument(5), nullptr);
  EXPECT_EQ(std::string(RunParameters::SourceName()), record_);
  EXPECT_EQ(std::string(RunParameters::TargetName()), Target("t.rec"));
  // No path is "old": the answer is no.
  EXPECT_EQ(VEKRecordToolsAdapter::LastRunOutcome(), VEKRecordRunNoMatch);

  // A refused line resets arguments and names but keeps ToolMode.
  CommandLine refused({"-Check", "-s", record_, "-d", "x"});
  std::string out = Execute(refused);
  EXPECT_EQ(out, ErrorText(99, "\"-d\" is a word too many") + UsageText());
  EXPECT_EQ(RunParameters::ToolMode(), 2);
  EXPECT_EQ(RunParameters::Argument(1), nullptr);
  EXPECT_EQ(std::string(RunParameters::TargetName()), "");
  EXPECT_EQ(VEKRecordToolsAdapter::LastRunOutcome(), VEKRecordRunRefused);

  // The reading tools leave the target name empty.
  CommandLine find({"-FindPath", "Main/Dialog/OK", "-s", record_});
  Execute(find);
  EXPECT_EQ(RunParameters::ToolMode(), 3);
  EXPECT_EQ(std::string(RunParameters::TargetName()), "");
  EXPECT_EQ(VEKRecordToolsAdapter::LastRunOutcome(), VEKRecordRunOk);
}

TEST_F(InProcessTest, GetArgAndTheFileQueries) {
  CommandLine line({"-a", "one", "-b", "-a", "two"});
  VEKRecordToolsAdapter adapter(line.argc(), line.argv());
  EXPECT_EQ(adapter.getArg("-a", 0), line.word(1));
  EXPECT_EQ(adapter.getArg("-a", 1), line.word(2));  // the first -a counts
  EXPECT_EQ(adapter.getArg("-a", 4), line.word(5));
  EXPECT_EQ(adapter.getArg("-a", 5), nullptr);       // beyond the end
  EXPECT_EQ(adapter.getArg("-b", 2), line.word(5));
  EXPECT_EQ(adapter.getArg("-c", 0), nullptr);
  EXPECT_EQ(adapter.getArg("host", 0), nullptr);     // word 0 is never looked at
  CommandLine alone({});
  VEKRecordToolsAdapter program_only(alone.argc(), alone.argv());
  EXPECT_EQ(program_only.getArg("host", 0), nullptr);

  EXPECT_EQ(adapter.FileExists(VEKString(record_.c_str())), 1);
  EXPECT_EQ(adapter.FileExists(VEKString(dir_.path().c_str())), 0);
  EXPECT_EQ(adapter.FileExists(VEKString((dir_ / "none").c_str())), 0);

  ::testing::internal::CaptureStdout();
  EXPECT_EQ(std::string(adapter.getDestFileName(Target("new.rec").c_str())
                            .CastToCharPtr()),
            Target("new.rec"));
  EXPECT_EQ(adapter.getDestFileName("plain-name").length(), 10);
  // Anything of that name is refused: a folder as a record file.
  EXPECT_EQ(adapter.getDestFileName(dir_.path().c_str()).length(), 0);
  EXPECT_EQ(adapter.getDestFileName(record_.c_str()).length(), 0);
  std::string printed = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(printed, ErrorText(10, dir_.path().c_str()) + ErrorText(10, record_.c_str()));

  VEKRecordToolsAdapter copy(adapter);
  EXPECT_EQ(&(copy = adapter), &copy);
  EXPECT_EQ(&(copy = std::move(adapter)), &copy);
  EXPECT_EQ(LibraryMarker(), 1);
}

// A host program that calls the library on records that cannot be read
// keeps control: each call ends with its outcome, and the next call runs
// whole.
TEST_F(InProcessTest, BadRecordsEndTheCallNotTheHost) {
  WriteFile(dir_ / "empty.rec", "");
  WriteFile(dir_ / "text.xml", "<Record/>\n");
  // A bloc whose ident is empty: malformed beyond repair.
  RecordBuilder broken;
  broken.Header().Transaction({{"", "Main/Dialog/OK", "Activate", {}}});
  broken.WriteTo(dir_ / "broken.rec");

  for (const char* bad : {"empty.rec", "text.xml", "broken.rec"}) {
    SCOPED_TRACE(bad);
    const std::string path = dir_ / bad;
    ::testing::internal::CaptureStderr();
    CommandLine check({"-Check", "-s", path});
    Execute(check);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(VEKRecordToolsAdapter::LastRunOutcome(), VEKRecordRunFailed);

    // An edit of it publishes nothing.
    ::testing::internal::CaptureStderr();
    CommandLine edit({"-Delete", "I1", "-s", path, "-d", Target("out.rec")});
    Execute(edit);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(VEKRecordToolsAdapter::LastRunOutcome(), VEKRecordRunFailed);
    EXPECT_FALSE(PathExists(Target("out.rec")));

    CommandLine good({"-Check", "-s", record_});
    const std::string dump = Execute(good);
    EXPECT_EQ(VEKRecordToolsAdapter::LastRunOutcome(), VEKRecordRunOk);
    EXPECT_NE(dump.find("ID=\"I2\""), std::string::npos) << dump;
    EXPECT_EQ(dump.substr(dump.size() - 26), "</Interactions>\n</Record>\n") << dump;
  }
}

// A host may send the library's error messages elsewhere; help still goes
// to standard output.
TEST_F(InProcessTest, MessageStreamCarriesTheErrors) {
  std::FILE* messages = std::tmpfile();
  ASSERT_NE(messages, nullptr);
  VEKRecordToolsAdapter::SetMessageStream(messages);
  CommandLine refused({"-Check", "-s", record_, "extra"});
  const std::string out = Execute(refused);
  CommandLine help({"-help"});
  const std::string help_out = Execute(help);
  VEKRecordToolsAdapter::SetMessageStream(nullptr);

  std::rewind(messages);
  std::string printed;
  for (int c; (c = std::fgetc(messages)) != EOF;) printed.push_back(static_cast<char>(c));
  std::fclose(messages);
  EXPECT_EQ(out, "");
  EXPECT_EQ(printed, ErrorText(99, "\"extra\" is a word too many") + UsageText());
  EXPECT_EQ(help_out, UsageText());
}

}  // namespace
}  // namespace vektest
