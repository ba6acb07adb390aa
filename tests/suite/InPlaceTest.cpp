// vekrec apply --in-place on the files a user really has: edits that set
// what is already there, records with more than one name, records of
// another owner or with extended attributes, records another program
// changes while apply edits them (another apply among them), and a
// standard output that cannot be written.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/suite/SuiteRun.h"
#include "tests/support/Programs.h"
#include "tests/support/RecordFixture.h"

namespace vektest {
namespace {

namespace fs = std::filesystem;

struct stat StatOf(const std::string& path) {
  struct stat st = {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_ino == b.st_ino && a.st_dev == b.st_dev && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// Names in a folder that are neither records nor their backups: the
// temporary files a run must never leave.
std::vector<std::string> Strays(const std::string& folder) {
  std::vector<std::string> strays;
  for (const std::string& n : ListDir(folder))
    if (n[0] == '.') strays.push_back(n);
  return strays;
}

// An edit that sets what is already there matches, but changes nothing:
// the record keeps its inode, bytes and date, no backup is made, the
// summary counts no change, and the status says nothing changed (4).
TEST(InPlace, AnEditThatSetsWhatIsThereTouchesNothing) {
  const char* const no_ops[] = {
      "-ChangeEvent I1 Click",                           // I1's event is Click
      "-ChangePath Main/Dialog/Cancel Main/Dialog/Cancel",
      "-ChangeSubPath Dialog Dialog",
      "-ChangeData I1 2 42",                             // an INT that is 42
      "-ChangeData I5 1 -3",                             // a LONG that is -3
  };
  ScratchDir dir;
  WriteRecordOfRepeats(dir / "a.rec");
  const std::string bytes = ReadFile(dir / "a.rec");
  const struct stat before = StatOf(dir / "a.rec");
  for (const char* edit : no_ops) {
    SCOPED_TRACE(edit);
    for (const char* mode : {"--in-place", "--dry-run"}) {
      const RunResult r = RunVekrec({"apply", "-e", edit, mode, "a.rec"}, dir.path());
      EXPECT_EQ(r.status, 4) << r.err;
      EXPECT_EQ(r.out, "# records 1\tchanged 0\tunchanged 1\tfailed 0\n# edit 1\t" +
                           std::string(edit) + "\tchanges 0\n" +
                           (std::string(mode) == "--in-place"
                                ? "# backups\tmade 0\treplaced 0\tkept 0\tnone 0\n"
                                : ""));
    }
    EXPECT_TRUE(SameFile(StatOf(dir / "a.rec"), before));
    EXPECT_EQ(ReadFile(dir / "a.rec"), bytes);
    EXPECT_EQ(ListDir(dir.path()), std::vector<std::string>{"a.rec"});
  }
  // With a real change beside it, only the real one counts and is shown.
  const RunResult mixed = RunVekrec(
      {"apply", "-e", "-ChangeEvent I1 Click", "-e", "-ChangeEvent I5 Shut", "--in-place", "a.rec"},
      dir.path());
  EXPECT_EQ(mixed.status, 0) << mixed.err;
  EXPECT_EQ(mixed.out,
            "a.rec\t4\tI5\tevent\tClose\tShut\n"
            "# records 1\tchanged 1\tunchanged 0\tfailed 0\n"
            "# edit 1\t-ChangeEvent I1 Click\tchanges 0\n"
            "# edit 2\t-ChangeEvent I5 Shut\tchanges 1\n"
            "# backups\tmade 1\treplaced 0\tkept 0\tnone 0\n");
  EXPECT_EQ(ReadFile(dir / "a.rec~"), bytes);
  // vekrecord writes its target all the same, as it always has.
  const RunResult single =
      RunVekrecord({"-ChangeEvent", "I1", "Click", "-s", "a.rec~", "-d", "single.rec"}, dir.path());
  EXPECT_EQ(single.status, 0) << single.err;
  EXPECT_TRUE(FromBlock2(ReadFile(dir / "single.rec")) == FromBlock2(bytes));
}

// A record with another name outside the run would leave that name with
// the old record: it is refused alone (status 1), the others are edited;
// --break-links replaces it. Two names of one record in the run refuse
// that record only, --break-links or not.
TEST(InPlace, ARecordWithOtherNamesIsRefusedAlone) {
  ScratchDir dir;
  fs::create_directories(dir / "suite");
  for (const char* n : {"a.rec", "b.rec", "c.rec"})
    WriteRecordOfRepeats(dir / ("suite/" + std::string(n)));
  fs::create_hard_link(dir / "suite/a.rec", dir / "elsewhere.rec");
  const std::string old = ReadFile(dir / "suite/a.rec");
  const char* const edit = "-ChangeSubPath Dialog Window";

  const RunResult r = RunVekrec({"apply", "-e", edit, "--in-place", "suite"}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("vekrec apply: suite/a.rec: left as it was: it has 2 names (hard links)"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.out.find("# records 3\tchanged 2\tunchanged 0\tfailed 1\n"), std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("suite/a.rec\t"), std::string::npos) << r.out;
  EXPECT_EQ(StatOf(dir / "suite/a.rec").st_ino, StatOf(dir / "elsewhere.rec").st_ino);
  EXPECT_EQ(ReadFile(dir / "suite/a.rec"), old);
  EXPECT_FALSE(PathExists(dir / "suite/a.rec~"));
  for (const char* n : {"b.rec", "c.rec"})
    EXPECT_NE(ReadFile(dir / ("suite/" + std::string(n))), old) << n;

  // Two names of one record in the run: that one is refused, under both.
  fs::create_directories(dir / "pair");
  WriteRecordOfRepeats(dir / "pair/b.rec");
  WriteRecordOfRepeats(dir / "pair/c.rec");
  fs::create_hard_link(dir / "pair/b.rec", dir / "pair/b2.rec");
  const RunResult both =
      RunVekrec({"apply", "-e", edit, "--in-place", "--break-links", "pair"}, dir.path());
  EXPECT_EQ(both.status, 1);
  for (const char* e : {"vekrec apply: pair/b.rec: left as it was: it is the record also named "
                        "pair/b2.rec here",
                        "vekrec apply: pair/b2.rec: left as it was: it is the record also named "
                        "pair/b.rec here"})
    EXPECT_NE(both.err.find(e), std::string::npos) << both.err;
  EXPECT_NE(both.out.find("# records 3\tchanged 1\tunchanged 0\tfailed 2\n"), std::string::npos)
      << both.out;
  EXPECT_EQ(StatOf(dir / "pair/b.rec").st_ino, StatOf(dir / "pair/b2.rec").st_ino);
  EXPECT_EQ(ReadFile(dir / "pair/b.rec"), old);
  EXPECT_NE(ReadFile(dir / "pair/c.rec").find("Main/Window/OK"), std::string::npos);

  // --break-links: this name gets the new record, the other keeps the old.
  const RunResult broken =
      RunVekrec({"apply", "-e", edit, "--in-place", "--break-links", "suite/a.rec"}, dir.path());
  EXPECT_EQ(broken.status, 0) << broken.err;
  EXPECT_NE(ReadFile(dir / "suite/a.rec").find("Main/Window/OK"), std::string::npos);
  EXPECT_EQ(ReadFile(dir / "elsewhere.rec"), old);
  EXPECT_EQ(ReadFile(dir / "suite/a.rec~"), old);
  EXPECT_EQ(Strays(dir / "suite"), std::vector<std::string>{});
}

// As root, a record of another user keeps its owner, group, mode and
// extended attributes. A user who may not give the owner says so, and the
// record is replaced all the same.
TEST(InPlace, OwnerGroupModeAndAttributesAreKept) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make a record of another user";
  ScratchDir dir;
  ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
  const std::string rec = dir / "a.rec";
  WriteRecordOfRepeats(rec);
  ASSERT_EQ(chown(rec.c_str(), 1000, 1001), 0);
  ASSERT_EQ(chmod(rec.c_str(), 0640), 0);
  const bool attributes = setxattr(rec.c_str(), "user.origin", "lab 7", 5, 0) == 0;
  const RunResult r =
      RunVekrec({"apply", "-e", "-ChangeSubPath Dialog Window", "--in-place", "a.rec"}, dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const struct stat st = StatOf(rec);
  EXPECT_EQ(st.st_uid, 1000u);
  EXPECT_EQ(st.st_gid, 1001u);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_NE(ReadFile(rec).find("Main/Window/OK"), std::string::npos);
  if (attributes) {
    char value[16] = {};
    EXPECT_EQ(getxattr(rec.c_str(), "user.origin", value, sizeof value), 5);
    EXPECT_STREQ(value, "lab 7");
  }

  // User 1000 edits a record of root's that it may write, in a folder it
  // may write: the new record is its own, and it says so.
  const std::string setpriv = FindProgram("setpriv");
  if (setpriv.empty()) GTEST_SKIP() << "setpriv is not installed";
  const std::string theirs = dir / "b.rec";
  WriteRecordOfRepeats(theirs);
  ASSERT_EQ(chmod(theirs.c_str(), 0666), 0);
  const RunResult user = RunProgram({setpriv, "--reuid=1000", "--regid=1000", "--clear-groups",
                                     VekrecPath(), "apply", "-e", "-ChangeSubPath Dialog Window",
                                     "--in-place", "b.rec"},
                                    dir.path());
  if (user.status == 126 || user.status == 127 || user.err.find("Permission denied") == 0)
    GTEST_SKIP() << "user 1000 cannot run the program here: " << user.err;
  EXPECT_EQ(user.status, 0) << user.err;
  EXPECT_NE(user.err.find("vekrec apply: b.rec: replaced, but its owner and group 0:0 could not be "
                          "kept (Operation not permitted), it is now 1000:1000"),
            std::string::npos)
      << user.err;
  EXPECT_EQ(StatOf(theirs).st_uid, 1000u);
  EXPECT_EQ(StatOf(theirs).st_mode & 07777, 0666u);
  EXPECT_EQ(StatOf(theirs + "~").st_uid, 0u);  // the old record, as it was
}

// Another writer replaces or rewrites the record after apply read it and
// before apply puts its new record in place (the run is stopped there by
// the file writer's seam, just before it links the new record in): apply
// reports it (status 1) and leaves the other writer's record as it is.
TEST(InPlace, ARecordChangedMeanwhileIsLeftAsTheOtherWriterLeftIt) {
  const struct {
    const char* name;
    bool rename;  // a new file under the name, or the same file rewritten
  } writers[] = {{"replaced", true}, {"rewritten", false}};
  for (const auto& w : writers) {
    SCOPED_TRACE(w.name);
    ScratchDir dir, logs;
    WriteRecordOfRepeats(dir / "a.rec");
    Launch l({VekrecPath(), "apply", "-e", "-ChangeSubPath Dialog Window", "--in-place", "a.rec"});
    l.env = {"VEK_WRITE_FAULT=link:1:stop"};
    Background run(l, dir.path(), logs.path());
    ASSERT_TRUE(run.Stopped()) << run.Err();
    RecordBuilder other;
    other.Header().Transaction({{"X1", "Main/Other", "Click", {}}});
    if (w.rename) {
      other.WriteTo(dir / "new.rec");
      fs::rename(dir / "new.rec", dir / "a.rec");
    } else {
      WriteFile(dir / "a.rec", other.Bytes());
    }
    const std::string theirs = ReadFile(dir / "a.rec");
    run.Signal(SIGCONT);
    EXPECT_EQ(run.Wait(), 1);
    EXPECT_NE(run.Err().find("vekrec apply: a.rec: left as the other program left it: another "
                             "program changed or replaced it since it was read"),
              std::string::npos)
        << run.Err();
    EXPECT_EQ(ReadFile(dir / "a.rec"), theirs);
    EXPECT_EQ(ListDir(dir.path()), std::vector<std::string>{"a.rec"});
  }
}

// Two applies at once on one set of records, each with its own edit and
// backup suffix: each record's lock makes one wait for the other, so every
// record ends with both edits, and both runs report success.
TEST(InPlace, TwoAppliesAtOnceLoseNoEdit) {
  constexpr int kRecords = 60;
  for (int trial = 0; trial < 3; ++trial) {
    SCOPED_TRACE(trial);
    ScratchDir dir, logs_a, logs_b;
    std::vector<std::string> names;
    for (int i = 0; i < kRecords; ++i) {
      names.push_back("r" + std::to_string(i) + ".rec");
      WriteRecordOfRepeats(dir / names.back());
    }
    std::vector<std::string> a = {VekrecPath(), "apply", "-j", "4", "-e",
                                  "-ChangeSubPath Dialog Window", "--in-place"};
    std::vector<std::string> b = {VekrecPath(), "apply", "-j", "4", "-e", "-ChangeEvent I5 Shut",
                                  "--in-place", "--suffix", ".b"};
    a.insert(a.end(), names.begin(), names.end());
    b.insert(b.end(), names.begin(), names.end());
    Background first(Launch(a), dir.path(), logs_a.path());
    Background second(Launch(b), dir.path(), logs_b.path());
    EXPECT_EQ(first.Wait(), 0) << first.Err();
    EXPECT_EQ(second.Wait(), 0) << second.Err();
    for (const std::string& n : names) {
      SCOPED_TRACE(n);
      const std::string bytes = ReadFile(dir / n);
      EXPECT_EQ(bytes.find("Main/Dialog/"), std::string::npos);
      EXPECT_NE(bytes.find("Main/Window/OK"), std::string::npos);
      EXPECT_NE(bytes.find("Shut"), std::string::npos);
    }
    EXPECT_EQ(Strays(dir.path()), std::vector<std::string>{});
  }
}

// A standard output that is closed or a full device: the first record's
// change lines cannot be written, so it and every later record are left as
// they were, no backup is made, the run says so and fails.
TEST(InPlace, UnwritableStandardOutputPublishesNothing) {
  for (Stdout out : {Stdout::kClosed, Stdout::kFull}) {
    for (const char* mode : {"--in-place", "--out"}) {
      SCOPED_TRACE(std::string(mode) + (out == Stdout::kClosed ? " closed" : " /dev/full"));
      ScratchDir dir, logs;
      fs::create_directories(dir / "suite");
      for (const char* n : {"a.rec", "b.rec", "c.rec"})
        WriteRecordOfRepeats(dir / ("suite/" + std::string(n)));
      const std::string old = ReadFile(dir / "suite/a.rec");
      std::vector<std::string> argv = {VekrecPath(), "apply", "-e", "-ChangeSubPath Dialog Window",
                                       mode};
      if (std::string(mode) == "--out") argv.push_back("new");
      argv.push_back("suite");
      Launch l(argv);
      l.out = out;
      Background run(l, dir.path(), logs.path());
      EXPECT_EQ(run.Wait(), 1);
      EXPECT_NE(run.Err().find("vekrec apply: standard output could not be written: the run "
                               "stopped; suite/a.rec and the records after it were left as "
                               "they were\n"),
                std::string::npos)
          << run.Err();
      EXPECT_NE(run.Err().find("vekrec apply: no record was "), std::string::npos) << run.Err();
      EXPECT_EQ(ListDir(dir / "suite"), (std::vector<std::string>{"a.rec", "b.rec", "c.rec"}));
      for (const char* n : {"a.rec", "b.rec", "c.rec"})
        EXPECT_EQ(ReadFile(dir / ("suite/" + std::string(n))), old);
      if (PathExists(dir / "new/suite")) {
        EXPECT_EQ(ListDir(dir / "new/suite"), std::vector<std::string>{});
      }
    }
  }
}

// Standard output going away in the middle of a run: a pipe whose reader
// takes the first record's lines and then closes it. The run (one job) is
// stopped by the file writer's seam before it links in the second record's
// new version, the reader closes the pipe then, and the run goes on: the
// first record stays replaced and is listed, the second and third are left
// as they were, and nothing else is left.
TEST(InPlace, StandardOutputClosedHalfWayStopsTheRun) {
  ScratchDir dir;
  fs::create_directories(dir / "suite");
  for (const char* n : {"a.rec", "b.rec", "c.rec"})
    WriteRecordOfRepeats(dir / ("suite/" + std::string(n)));
  const std::string old = ReadFile(dir / "suite/a.rec");
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  const std::string err_path = dir / "err";
  std::vector<std::string> args = {VekrecPath(), "apply", "-j", "1", "-e",
                                   "-ChangeSubPath Dialog Window", "--in-place", "suite"};
  std::vector<std::string> env = EnvironmentWith({"VEK_WRITE_FAULT=link:2:stop"});
  std::vector<char*> argv, envp;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (chdir(dir.path().c_str()) != 0) _exit(120);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out[1], 1);
    dup2(err, 2);
    close(out[0]);
    close(out[1]);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  close(out[1]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, WUNTRACED), pid);
  ASSERT_TRUE(WIFSTOPPED(status)) << ReadFile(err_path);
  // The first record's lines are in the pipe, and it is replaced.
  char lines[4096];
  const ssize_t n = read(out[0], lines, sizeof lines);
  ASSERT_GT(n, 0);
  EXPECT_EQ(std::string(lines, static_cast<std::size_t>(n)).rfind("suite/a.rec\t", 0), 0u);
  close(out[0]);
  kill(pid, SIGCONT);
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  const std::string err = ReadFile(err_path);
  EXPECT_NE(err.find("vekrec apply: standard output could not be written: the run stopped; "
                     "suite/b.rec and the records after it were left as they were\n"
                     "vekrec apply: the records replaced before it stopped:\n"
                     "  suite/a.rec\n"),
            std::string::npos)
      << err;
  EXPECT_NE(ReadFile(dir / "suite/a.rec").find("Main/Window/OK"), std::string::npos);
  EXPECT_EQ(ReadFile(dir / "suite/a.rec~"), old);
  for (const char* n : {"b.rec", "c.rec"})
    EXPECT_EQ(ReadFile(dir / ("suite/" + std::string(n))), old) << n;
  EXPECT_EQ(ListDir(dir / "suite"),
            (std::vector<std::string>{"a.rec", "a.rec~", "b.rec", "c.rec"}));
}

}  // namespace
}  // namespace vektest
