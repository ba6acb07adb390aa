// vekrec over a small suite built in a temporary folder: nested folders, a
// record folder, a damaged record, a file that is not a record, a record
// that no edit touches. What each command prints, in what order, and what
// apply writes (or, with --dry-run and on refusals, does not write).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/suite/SuiteRun.h"
#include "tests/support/RecordFixture.h"

namespace vektest {
namespace {

namespace fs = std::filesystem;

// What a tree holds: every file's bytes and modification time.
struct FileState {
  std::string bytes;
  fs::file_time_type time;
  bool operator==(const FileState& o) const { return bytes == o.bytes && time == o.time; }
};
using TreeState = std::map<std::string, FileState>;

TreeState Snapshot(const std::string& root) {
  TreeState state;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (!e.is_regular_file()) continue;
    state[fs::relative(e.path(), root).string()] = {ReadFile(e.path()), e.last_write_time()};
  }
  return state;
}

// suite/ in dir:
//   a.rec                  edits match
//   b/c.rec                edits match
//   b/deep/d.rec           no edit matches
//   broken.rec             damaged (its last block cut)
//   login.rec/capture.rec  a record folder; edits match
//   notes.txt              not a record
//   z.dat                  a record without the .rec name
void WriteSuite(const ScratchDir& dir) {
  fs::create_directories(dir / "suite/b/deep");
  fs::create_directories(dir / "suite/login.rec");
  WriteRecordOfRepeats(dir / "suite/a.rec");
  WriteRecordOfRepeats(dir / "suite/b/c.rec");
  RecordBuilder untouched;
  untouched.Header().Transaction({{"U1", "Main/Window", "Close", {IntItem(1)}}});
  untouched.WriteTo(dir / "suite/b/deep/d.rec");
  RecordBuilder broken;
  broken.Header().Transaction({{"I1", "Main/Dialog/OK", "Click", {}}});
  broken.Transaction({{"I2", "Main/Dialog/OK", "Click", {}}});
  const std::string bytes = broken.Bytes();
  WriteFile(dir / "suite/broken.rec", bytes.substr(0, bytes.size() - 2));
  RecordBuilder login;
  login.Header().Transaction({{"L1", "Main/LoginDialog/OK", "Click", {CharItem("Doe")}}});
  login.WriteTo(dir / "suite/login.rec/capture.rec");
  WriteFile(dir / "suite/notes.txt", "not a record\n");
  WriteRecordOfRepeats(dir / "suite/z.dat");
}

const char* const kOrder[] = {"suite/a.rec", "suite/b/c.rec", "suite/b/deep/d.rec",
                              "suite/broken.rec", "suite/login.rec/capture.rec", "suite/z.dat"};

// The first field of each line, summary lines aside.
std::vector<std::string> FirstFields(const std::string& out) {
  std::vector<std::string> fields;
  for (const std::string& line : Lines(out))
    if (line.rfind("#", 0) != 0) fields.push_back(line.substr(0, line.find('\t')));
  return fields;
}

TEST(SuiteTree, CheckSaysOfEveryRecordInOrder) {
  ScratchDir dir;
  WriteSuite(dir);
  const RunResult r = RunVekrec({"check", "suite"}, dir.path());
  EXPECT_EQ(r.status, 3) << r.err;
  EXPECT_EQ(r.out,
            "suite/a.rec\tok\t4\t6\n"
            "suite/b/c.rec\tok\t4\t6\n"
            "suite/b/deep/d.rec\tok\t1\t1\n"
            "suite/broken.rec\tdamaged\t1\t1\t3\t" +
                std::to_string(ReadFile(dir / "suite/broken.rec").size() -
                               (EncodeFileItem(EncodeTransaction(
                                    {{"I2", "Main/Dialog/OK", "Click", {}}})).size() - 2)) +
                // The last block's checksum is cut: nothing verifies it, so
                // salvage would not keep it.
                "\tchecksum cut by the end of the file\tsalvage would keep 1 transaction, "
                "1 interaction\n"
                "suite/login.rec/capture.rec\tok\t1\t1\n"
                "suite/z.dat\tok\t4\t6\n"
                "# records 6\tok 5\tdamaged 1\tdefects 0\tnot-a-record 0\n");
  EXPECT_NE(r.err.find("vekrec check: suite/broken.rec: damaged at block 3, byte offset "), std::string::npos)
      << r.err;

  struct Row {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* out;  // a line the output holds
  } rows[] = {
      {"clean records", {"check", "suite/a.rec", "suite/login.rec"}, 0, "# records 2\tok 2"},
      {"a file named that is not a record",
       {"check", "suite/notes.txt", "suite/a.rec"},
       1,
       "suite/notes.txt\tnot-a-record\n"},
      {"a path that names nothing", {"check", "suite/missing.rec"}, 1, "# records 0"},
      {"no record found", {"check", "suite/b/deep/none"}, 1, "# records 0"},
      {"a folder without records", {"check", "empty"}, 4, "# records 0"},
      {"a trailing slash", {"check", "suite/b/"}, 0, "suite/b/c.rec\tok"},
  };
  fs::create_directories(dir / "empty");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const RunResult c = RunVekrec(row.args, dir.path());
    EXPECT_EQ(c.status, row.status) << c.out << c.err;
    EXPECT_NE(c.out.find(row.out), std::string::npos) << c.out;
  }
}

TEST(SuiteTree, OutputIsTheSameWhateverTheThreads) {
  ScratchDir dir;
  WriteSuite(dir);
  // More records than threads, so that threads finish out of order.
  for (int i = 0; i < 40; ++i)
    WriteRecordOfRepeats(dir / ("suite/b/n" + std::to_string(100 + i) + ".rec"));
  const std::vector<std::vector<std::string>> commands = {
      {"check", "suite", "suite/a.rec"},
      {"grep", "Dialog", "suite"},
      {"grep", "-l", "OK", "suite"},
      {"apply", "-e", "-ChangeSubPath Dialog Window", "-e", "-Delete I4", "--dry-run", "suite"},
  };
  for (const auto& command : commands) {
    SCOPED_TRACE(command[0] + " " + command[1]);
    std::vector<std::string> one = command, many = command;
    one.insert(one.begin() + 1, {"-j", "1"});
    many.insert(many.begin() + 1, {"-j", "8"});
    const RunResult a = RunVekrec(one, dir.path());
    const RunResult b = RunVekrec(many, dir.path());
    EXPECT_EQ(a.status, b.status);
    EXPECT_EQ(a.out, b.out);
    EXPECT_EQ(a.err, b.err);
    EXPECT_GT(Lines(a.out).size(), 40u);
  }
}

TEST(SuiteTree, GrepListsTheInteractionsAsFindPathAndFindCmd) {
  ScratchDir dir;
  WriteSuite(dir);
  struct Row {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string out;
  } rows[] = {
      {"contains",
       {"grep", "Dialog/O", "suite/a.rec", "suite/login.rec"},
       0,
       "suite/a.rec\t1\tI1\tMain/Dialog/OK\tClick\n"
       "suite/a.rec\t2\tI1\tMain/Dialog/OK\tClick\n"
       "suite/login.rec/capture.rec\t1\tL1\tMain/LoginDialog/OK\tClick\n"},
      {"exact", {"grep", "--exact", "Main/Dialog", "suite/a.rec"}, 4, ""},
      {"exact path",
       {"grep", "--exact", "Main/Dialog/Cancel", "suite/a.rec"},
       0,
       "suite/a.rec\t3\tI4\tMain/Dialog/Cancel\tClick\n"},
      {"ident and event",
       {"grep", "--ident", "I2", "--event", "Changed", "", "suite/a.rec"},
       0,
       "suite/a.rec\t1\tI2\tMain/Dialog/Name\tChanged\n"},
      {"records only", {"grep", "-l", "Login", "suite"}, 3, "suite/login.rec/capture.rec\n"},
      {"nothing", {"grep", "PrintDialog", "suite/a.rec", "suite/z.dat"}, 4, ""},
      {"a file that is not a record", {"grep", "OK", "suite/notes.txt"}, 1, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const RunResult r = RunVekrec(row.args, dir.path());
    EXPECT_EQ(r.status, row.status) << r.err;
    EXPECT_EQ(r.out, row.out);
  }
}

TEST(SuiteTree, ApplyOutMirrorsTheInputs) {
  ScratchDir dir;
  WriteSuite(dir);
  const TreeState before = Snapshot(dir / "suite");
  const RunResult r =
      RunVekrec({"apply", "-e", "-ChangeSubPath Dialog Window", "--out", "out", "suite"},
                dir.path());
  EXPECT_EQ(r.status, 3) << r.err;  // broken.rec is damaged
  EXPECT_EQ(Snapshot(dir / "suite"), before);  // the sources as they were
  std::vector<std::string> written;
  for (const auto& [name, state] : Snapshot(dir / "out")) written.push_back(name);
  EXPECT_EQ(written, (std::vector<std::string>{
                         "suite/a.rec", "suite/b/c.rec", "suite/b/deep/d.rec",
                         "suite/broken.rec", "suite/login.rec/capture.rec", "suite/z.dat"}));
  EXPECT_NE(r.out.find("suite/a.rec\t1\tI1\tpath\tMain/Dialog/OK\tMain/Window/OK\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("# records 6\tchanged 5\tunchanged 1\tfailed 0\n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("# edit 1\t-ChangeSubPath Dialog Window\tchanges 17\n"),
            std::string::npos)
      << r.out;
  // Every record, a record folder's too, is what vekrecord writes of it.
  for (const char* path : kOrder) {
    SCOPED_TRACE(path);
    const std::string single = dir / (std::string("single-") + fs::path(path).filename().string());
    RunVekrecord({"-s", path, "-d", single, "-ChangeSubPath", "Dialog", "Window"}, dir.path());
    EXPECT_TRUE(FromBlock2(ReadFile(dir / ("out/" + std::string(path)))) ==
                FromBlock2(ReadFile(single)));
  }

  // A second run finds its targets there: refused before anything is
  // written, naming the file.
  fs::create_directories(dir / "out2/suite/b");
  WriteFile(dir / "out2/suite/b/c.rec", "already here");
  const RunResult again = RunVekrec(
      {"apply", "-e", "-ChangeSubPath Dialog Window", "--out", "out2", "suite"}, dir.path());
  EXPECT_EQ(again.status, 2);
  EXPECT_NE(again.err.find("out2/suite/b/c.rec exists"), std::string::npos) << again.err;
  EXPECT_EQ(again.out, "");
  std::vector<std::string> left;
  for (const auto& [name, state] : Snapshot(dir / "out2")) left.push_back(name);
  EXPECT_EQ(left, std::vector<std::string>{"suite/b/c.rec"});
  EXPECT_EQ(ReadFile(dir / "out2/suite/b/c.rec"), "already here");

  // A path that leads out of the current folder has no place under --out.
  const RunResult outside = RunVekrec(
      {"apply", "-e", "-Delete I1", "--out", "../out3", "../a.rec"}, dir / "suite/b");
  EXPECT_EQ(outside.status, 2) << outside.err;
  EXPECT_FALSE(PathExists(dir / "suite/out3"));
}

TEST(SuiteTree, DryRunWritesNothing) {
  ScratchDir dir;
  WriteSuite(dir);
  const TreeState before = Snapshot(dir.path());
  const RunResult dry = RunVekrec(
      {"apply", "-e", "-ChangeSubPath Dialog Window", "-e", "-Delete I4", "--dry-run", "suite"},
      dir.path());
  EXPECT_EQ(dry.status, 3) << dry.err;
  EXPECT_EQ(Snapshot(dir.path()), before);
  // It prints what --out would do, line for line.
  const RunResult out = RunVekrec(
      {"apply", "-e", "-ChangeSubPath Dialog Window", "-e", "-Delete I4", "--out", "o", "suite"},
      dir.path());
  EXPECT_EQ(dry.out, out.out);
  EXPECT_NE(dry.out.find("suite/a.rec\t3\tI4\tdeleted\tMain/Window/Cancel\t\n"),
            std::string::npos)
      << dry.out;
}

TEST(SuiteTree, InPlaceReplacesOnlyWhatChanged) {
  ScratchDir dir;
  WriteSuite(dir);
  // The new record keeps the old one's permissions.
  fs::permissions(dir / "suite/a.rec", fs::perms::owner_read | fs::perms::owner_write |
                                           fs::perms::group_read);
  const TreeState before = Snapshot(dir / "suite");
  // A record named twice would be edited twice: that record is left as it
  // is, under both names (status 1).
  const RunResult twice = RunVekrec(
      {"apply", "-e", "-ChangeSubPath Dialog Window", "--in-place", "suite/a.rec", "suite/b/../a.rec"},
      dir.path());
  EXPECT_EQ(twice.status, 1);
  EXPECT_NE(twice.err.find("vekrec apply: suite/a.rec: left as it was: it is the record also named "
                           "suite/b/../a.rec here"),
            std::string::npos)
      << twice.err;
  EXPECT_NE(twice.err.find("vekrec apply: suite/b/../a.rec: left as it was: it is the record also "
                           "named suite/a.rec here"),
            std::string::npos)
      << twice.err;
  EXPECT_EQ(Snapshot(dir / "suite"), before);
  const RunResult r = RunVekrec(
      {"apply", "-e", "-ChangeSubPath Dialog Window", "--in-place", "suite"}, dir.path());
  EXPECT_EQ(r.status, 3) << r.err;  // broken.rec: damaged, left untouched
  EXPECT_NE(r.err.find("vekrec apply: suite/broken.rec: left untouched"), std::string::npos) << r.err;
  const TreeState after = Snapshot(dir / "suite");
  for (const char* changed : {"a.rec", "b/c.rec", "login.rec/capture.rec", "z.dat"}) {
    SCOPED_TRACE(changed);
    const std::string name = changed;
    ASSERT_TRUE(after.count(name + "~"));
    EXPECT_EQ(after.at(name + "~").bytes, before.at(name).bytes);  // the old record kept
    EXPECT_NE(after.at(name).bytes, before.at(name).bytes);
    const std::string single = dir / "single.rec";
    fs::remove(single);
    RunVekrecord({"-s", "suite/" + name + "~", "-d", single, "-ChangeSubPath", "Dialog",
                    "Window"},
                   dir.path());
    EXPECT_TRUE(FromBlock2(after.at(name).bytes) == FromBlock2(ReadFile(single)));
  }
  // Untouched: byte for byte, date included, and no backup.
  for (const char* same : {"b/deep/d.rec", "broken.rec", "notes.txt"}) {
    SCOPED_TRACE(same);
    EXPECT_TRUE(after.at(same) == before.at(same));
    EXPECT_FALSE(after.count(std::string(same) + "~"));
  }
  EXPECT_EQ(after.size(), before.size() + 4);  // the backups, nothing else left behind
  EXPECT_EQ(fs::status(dir / "suite/a.rec").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  // A second run keeps each first backup as it is: it still holds the
  // record as it was before the first run.
  const RunResult again = RunVekrec(
      {"apply", "-e", "-ChangeSubPath Window Pane", "--in-place", "suite"}, dir.path());
  EXPECT_EQ(again.status, 3) << again.err;
  EXPECT_NE(again.err.find("vekrec apply: suite/a.rec: its backup suite/a.rec~ from an earlier run is "
                           "kept as it is"),
            std::string::npos)
      << again.err;
  // d.rec's "Main/Window" is a first change: its backup is made now.
  EXPECT_NE(again.out.find("# backups\tmade 1\treplaced 0\tkept 4\tnone 0\n"), std::string::npos)
      << again.out;
  const TreeState second = Snapshot(dir / "suite");
  EXPECT_EQ(second.size(), after.size() + 1);
  EXPECT_EQ(second.at("b/deep/d.rec~").bytes, before.at("b/deep/d.rec").bytes);
  for (const char* changed : {"a.rec", "b/c.rec", "login.rec/capture.rec", "z.dat"})
    EXPECT_EQ(second.at(std::string(changed) + "~").bytes, before.at(changed).bytes) << changed;

  // Another suffix goes on; the backups the first run left are passed over.
  const RunResult suffix = RunVekrec({"apply", "-e", "-ChangeSubPath Pane Window", "--in-place",
                                      "--suffix", ".orig", "suite/a.rec", "suite/b"},
                                     dir.path());
  EXPECT_EQ(suffix.status, 0) << suffix.err;
  EXPECT_TRUE(PathExists(dir / "suite/a.rec.orig"));
  EXPECT_TRUE(PathExists(dir / "suite/b/c.rec.orig"));
  EXPECT_FALSE(PathExists(dir / "suite/b/c.rec~.orig"));
}

TEST(SuiteTree, ARecordThatFailsIsLeftAsItWas) {
  ScratchDir dir;
  WriteSuite(dir);
  // I2's second item is a SHORT: 99999 does not fit. I4 has no I2.
  const TreeState before = Snapshot(dir / "suite");
  const RunResult r = RunVekrec({"apply", "-e", "-ChangeEvent I4 Press", "-e",
                                 "-ChangeData I2 2 99999", "--in-place", "suite/a.rec",
                                 "suite/b/deep/d.rec", "suite/login.rec"},
                                dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("vekrec apply: suite/a.rec: Invalid new data value"), std::string::npos)
      << r.err;
  EXPECT_EQ(r.out.find("suite/a.rec\t"), std::string::npos) << r.out;
  EXPECT_EQ(Snapshot(dir / "suite"), before);
  EXPECT_NE(r.out.find("# records 3\tchanged 0\tunchanged 2\tfailed 1\n"), std::string::npos)
      << r.out;
}

TEST(SuiteTree, FilesFromAndShards) {
  ScratchDir dir;
  WriteSuite(dir);
  const RunResult all = RunVekrec({"check", "suite"}, dir.path());
  const std::vector<std::string> every = FirstFields(all.out);
  ASSERT_EQ(every.size(), 6u);

  // The shards of N jobs cover every record once.
  std::vector<std::string> covered;
  for (int k = 1; k <= 3; ++k) {
    const RunResult s =
        RunVekrec({"check", "--shard", std::to_string(k) + "/3", "suite"}, dir.path());
    for (const std::string& p : FirstFields(s.out)) covered.push_back(p);
  }
  std::sort(covered.begin(), covered.end());
  EXPECT_EQ(covered, every);

  std::string lines, nuls;
  for (const std::string& p : every) {
    lines += p + "\n";
    nuls += p + '\0';
  }
  WriteFile(dir / "list.txt", lines);
  EXPECT_EQ(RunVekrec({"check", "--files-from", "list.txt"}, dir.path()).out, all.out);
  EXPECT_EQ(RunVekrec({"check", "--files-from", "-", "-0"}, dir.path(), nuls).out, all.out);
  EXPECT_EQ(RunVekrec({"check", "--files-from", "-"}, dir.path(), lines).out, all.out);
}

}  // namespace
}  // namespace vektest
