// vekrec diff over two trees of records and over records and their
// backups, through the program: the pairs, their lines and summary, the
// details, JSON Lines, the statuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/suite/SuiteRun.h"
#include "tests/support/RecordFixture.h"

namespace vektest {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const std::vector<std::string> kNoBackupEnvironment = {"VERSION_CONTROL",
                                                       "SIMPLE_BACKUP_SUFFIX"};

void WriteOne(const std::string& path, const std::vector<Interaction>& interactions) {
  RecordBuilder r;
  r.Header().Transaction(interactions);
  r.WriteTo(path);
}

const Interaction kOk{"I1", "Main/Dialog/OK", "Click", {IntItem(1)}};
const Interaction kName{"I2", "Main/Dialog/Name", "Changed", {CharItem("Doe")}};
const Interaction kCancel{"I3", "Main/Dialog/Cancel", "Click", {}};

// a/ and b/: the same, changed (one interaction's data, one added), only in
// a, only in b, a changed record below a folder, a record folder, and in b
// backups that are passed over.
void WriteTrees(const ScratchDir& dir) {
  for (const char* side : {"a", "b"}) {
    fs::create_directories(dir / (std::string(side) + "/sub/login.rec"));
    WriteOne(dir / (std::string(side) + "/same.rec"), {kOk, kName});
    WriteOne(dir / (std::string(side) + "/sub/login.rec/capture.rec"), {kOk});
  }
  WriteOne(dir / "a/changed.rec", {kOk, kName});
  WriteOne(dir / "b/changed.rec",
           {{"I1", "Main/Dialog/OK", "Click", {IntItem(2)}}, kName, kCancel});
  WriteOne(dir / "b/changed.rec~", {kOk});
  WriteOne(dir / "b/sub/login.rec/capture.rec~", {kName});  // the folder still holds one record
  WriteOne(dir / "a/removed.rec", {kOk});
  WriteOne(dir / "b/added.rec", {kOk});
  WriteOne(dir / "a/sub/deep.rec", {kOk, kName});
  WriteOne(dir / "b/sub/deep.rec", {kName});
}

TEST(TreeDiff, PairsByPathBelowEachTree) {
  ScratchDir dir;
  WriteTrees(dir);
  const std::string expected =
      "added.rec\tonly-in-b\n"
      "changed.rec\tchanged\t2\n"
      "removed.rec\tonly-in-a\n"
      "same.rec\tsame\n"
      // I1 only in a, and I2 now begins the transaction.
      "sub/deep.rec\tchanged\t2\n"
      "sub/login.rec/capture.rec\tsame\n"
      "# pairs 6\tsame 2\tchanged 2\tonly-in-a 1\tonly-in-b 1\tfailed 0\n"
      "# interactions that differ 4\n";
  for (const char* jobs : {"1", "8"}) {
    const RunResult r = RunVekrec({"diff", "-j", jobs, "a", "b/"}, dir.path());
    EXPECT_EQ(r.status, 4) << r.err;
    EXPECT_EQ(r.out, expected);
  }
  // --details: each changed pair's lines, as diff of the two records.
  const RunResult details = RunVekrec({"diff", "--details", "a", "b"}, dir.path());
  const RunResult one = RunVekrec({"diff", "a/changed.rec", "b/changed.rec"}, dir.path());
  const RunResult deep = RunVekrec({"diff", "a/sub/deep.rec", "b/sub/deep.rec"}, dir.path());
  ASSERT_FALSE(one.out.empty());
  EXPECT_NE(details.out.find("changed.rec\tchanged\t2\n" + one.out + "removed.rec\t"),
            std::string::npos)
      << details.out;
  EXPECT_NE(details.out.find("sub/deep.rec\tchanged\t2\n" + deep.out + "sub/login.rec"),
            std::string::npos)
      << details.out;

  // JSON Lines, the difference as diff --json gives it.
  const RunResult lines = RunVekrec({"diff", "--json", "--details", "a", "b"}, dir.path());
  EXPECT_EQ(lines.status, 4);
  std::vector<json> parsed;
  for (const std::string& line : Lines(lines.out)) parsed.push_back(json::parse(line));
  ASSERT_EQ(parsed.size(), 7u) << lines.out;
  EXPECT_EQ(parsed[0], json::parse(R"({"kind":"pair","record":"added.rec","status":"only-in-b"})"));
  EXPECT_EQ(parsed[1]["record"], "changed.rec");
  EXPECT_EQ(parsed[1]["interactions"], 2);
  EXPECT_EQ(parsed[1]["difference"],
            json::parse(RunVekrec({"diff", "--json", "a/changed.rec", "b/changed.rec"},
                                  dir.path())
                            .out));
  EXPECT_EQ(parsed[6], json::parse(R"({"kind":"summary","pairs":6,"same":2,"changed":2,
      "only_in_a":1,"only_in_b":1,"failed":0,"interactions":4})"));

  struct Row {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* out;  // what standard output holds
  } rows[] = {
      {"a tree and itself", {"diff", "a", "a"}, 0, "# pairs 5\tsame 5\t"},
      {"--exclude", {"diff", "--exclude", "*ed.rec", "--exclude", "sub", "a", "b"}, 0,
       "same.rec\tsame\n# pairs 1\t"},
      {"record folders are records", {"diff", "a/sub/login.rec", "b/sub/login.rec"}, 0, ""},
      {"a tree and a record", {"diff", "a", "b/same.rec"}, 2, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const RunResult r = RunVekrec(row.args, dir.path());
    EXPECT_EQ(r.status, row.status) << r.err;
    EXPECT_NE(r.out.find(row.out), std::string::npos) << r.out;
  }

  // Damage met: compared up to it, status 3; a record that cannot be read:
  // no line, status 1.
  const std::string cut = ReadFile(dir / "b/same.rec");
  WriteFile(dir / "b/same.rec", cut.substr(0, cut.size() - 2));
  const RunResult damaged = RunVekrec({"diff", "--exclude", "*ed.rec", "a", "b"}, dir.path());
  EXPECT_EQ(damaged.status, 3) << damaged.err;
  EXPECT_NE(damaged.out.find("same.rec\tchanged\t"), std::string::npos) << damaged.out;
  EXPECT_NE(damaged.err.find("vekrec diff: b/same.rec: damaged at block 2"), std::string::npos)
      << damaged.err;
  WriteFile(dir / "b/same.rec", "not a record");
  const RunResult unreadable = RunVekrec({"diff", "a", "b"}, dir.path());
  EXPECT_EQ(unreadable.status, 1) << unreadable.err;
  EXPECT_EQ(unreadable.out.find("same.rec\t"), std::string::npos) << unreadable.out;
  EXPECT_NE(unreadable.out.find("\tfailed 1\n"), std::string::npos) << unreadable.out;
  EXPECT_NE(unreadable.err.find("vekrec diff: b/same.rec: is not a record file"), std::string::npos)
      << unreadable.err;
}

TEST(TreeDiff, AgainstBackups) {
  ScratchDir dir;
  fs::create_directories(dir / "s/sub");
  WriteOne(dir / "s/a.rec", {kOk, kName});
  WriteOne(dir / "s/sub/b.rec", {kOk, kCancel});
  WriteOne(dir / "s/c.rec", {{"I9", "Main/Pane/Cancel", "Click", {}}});  // no edit touches it
  auto apply = [&](const std::vector<std::string>& edits, const std::vector<std::string>& more) {
    std::vector<std::string> args = {"apply"};
    for (const std::string& e : edits) args.insert(args.end(), {"-e", e});
    args.insert(args.end(), {"--in-place", "s"});
    args.insert(args.end(), more.begin(), more.end());
    const RunResult r = RunVekrec(args, dir.path(), "", kNoBackupEnvironment);
    ASSERT_EQ(r.status, 0) << r.err;
  };
  apply({"-ChangeSubPath Dialog Window"}, {});
  apply({"-ChangeData I1 1 5"}, {});
  apply({"-ChangeEvent I2 Edit"}, {"--backup=numbered"});
  apply({"-ChangeEvent I2 Typed"}, {"--backup=numbered"});
  apply({"-ChangeEvent I1 Press"}, {"--suffix", ".orig"});

  // Scans without --suffix .orig find the .orig backups as records.
  struct Row {
    const char* name;
    std::vector<std::string> options;
    const char* out;
  } rows[] = {
      // The first backup: the record before the first run, all of it.
      {"the first backup", {"--exclude", "*.orig"},
       "s/a.rec\tchanged\t2\ns/c.rec\tonly-in-b\ns/sub/b.rec\tchanged\t2\n"
       "# pairs 3\tsame 0\tchanged 2\tonly-in-a 0\tonly-in-b 1\tfailed 0\n"
       "# interactions that differ 4\n"},
      // The newest numbered one: before the fourth run, I2 alone in a.rec.
      // b.rec had no change from the third run on: no numbered backup.
      {"numbered", {"--backup=numbered", "--exclude", "*.orig"},
       "s/a.rec\tchanged\t2\ns/c.rec\tonly-in-b\ns/sub/b.rec\tonly-in-b\n"},
      {"a suffix", {"--suffix", ".orig"},
       "s/a.rec\tchanged\t1\ns/c.rec\tonly-in-b\ns/sub/b.rec\tchanged\t1\n"},
      {"a record named", {"s/c.rec", "s/a.rec"}, "s/c.rec\tonly-in-b\ns/a.rec\tchanged\t2\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<std::string> args = {"diff", "--against-backups"};
    args.insert(args.end(), row.options.begin(), row.options.end());
    if (row.options[0].rfind("--", 0) == 0) args.push_back("s");
    const RunResult r = RunVekrec(args, dir.path(), "", kNoBackupEnvironment);
    EXPECT_EQ(r.status, 4) << r.err;
    EXPECT_EQ(r.out.substr(0, std::string(row.out).size()), row.out) << r.out;
  }
  // Against itself as its backup: the same.
  fs::copy_file(dir / "s/c.rec", dir / "s/c.rec~");
  const RunResult same = RunVekrec({"diff", "--against-backups", "s/c.rec"}, dir.path(), "",
                                   kNoBackupEnvironment);
  EXPECT_EQ(same.status, 0) << same.err;
  EXPECT_EQ(same.out, "s/c.rec\tsame\n# pairs 1\tsame 1\tchanged 0\tonly-in-a 0\tonly-in-b 0\t"
                      "failed 0\n# interactions that differ 0\n");
}

}  // namespace
}  // namespace vektest
