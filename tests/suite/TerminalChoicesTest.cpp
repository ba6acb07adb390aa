// Progress, colour and -q as a user at a terminal sees them, through vekrec
// on a pseudo-terminal: shown on the terminal, never a byte of them in a
// pipe, no colour under NO_COLOR.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "suite/ByteProgress.h"
#include "suite/Progress.h"
#include "tests/suite/SuiteRun.h"
#include "tests/support/RecordFixture.h"

namespace {

using namespace vektest;

struct Terminal {
  std::string seen;    // what the terminal received
  std::string piped;   // standard output, when it went to a pipe
  int status = -1;
};

// Runs vekrec with args with its standard error (and standard output,
// unless out_to_pipe) on a pseudo-terminal; env: "NAME=value" entries.
Terminal OnTerminal(std::vector<std::string> args, bool out_to_pipe = false,
                    const std::vector<std::string>& env = {}) {
  int pipe_fds[2] = {-1, -1};
  if (out_to_pipe && pipe(pipe_fds) != 0) return {};
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    if (out_to_pipe) {
      dup2(pipe_fds[1], 1);
      close(pipe_fds[0]);
      close(pipe_fds[1]);
    }
    unsetenv("NO_COLOR");
    unsetenv("VEK_TRACE");
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    std::string program = VekrecPath();
    std::vector<char*> argv{program.data()};
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  Terminal t;
  if (out_to_pipe) close(pipe_fds[1]);
  char buf[4096];
  for (ssize_t n; (n = read(master, buf, sizeof buf)) > 0;) t.seen.append(buf, static_cast<std::size_t>(n));
  if (out_to_pipe) {
    for (ssize_t n; (n = read(pipe_fds[0], buf, sizeof buf)) > 0;) t.piped.append(buf, static_cast<std::size_t>(n));
    close(pipe_fds[0]);
  }
  close(master);
  int status = 0;
  waitpid(pid, &status, 0);
  t.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return t;
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// A folder of records, one of them with defects, and two records that
// differ.
class TerminalChoicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"exact-forms.rec", "login.rec", "search.rec", "session.rec"})
      std::filesystem::copy(BuildPath("examples/") + name, dir_ + "/" + name,
                            std::filesystem::copy_options::recursive);
  }
  ScratchDir scratch_;
  std::string dir_ = scratch_.path();
};

TEST_F(TerminalChoicesTest, ProgressAndColourOnATerminalOnly) {
  const std::string defects = "\x1b[33mdefects\x1b[m";
  const std::string head = "\x1b[1;31mvekrec check:\x1b[m ";
  {
    SCOPED_TRACE("a terminal: progress shown and wiped, states and messages in colour");
    const Terminal t = OnTerminal({"check", "--progress", "-j", "1", dir_});
    EXPECT_EQ(t.status, 3);
    EXPECT_TRUE(Has(t.seen, "\rvekrec check: 1 of 4 records")) << t.seen;
    EXPECT_TRUE(Has(t.seen, "\r\x1b[K")) << t.seen;
    EXPECT_TRUE(Has(t.seen, defects)) << t.seen;
    EXPECT_TRUE(Has(t.seen, head)) << t.seen;
    EXPECT_TRUE(Has(t.seen, "# records 4")) << t.seen;
  }
  {
    SCOPED_TRACE("NO_COLOR: no colour, the progress line stays");
    const Terminal t = OnTerminal({"check", "--progress", "-j", "1", dir_}, false, {"NO_COLOR=1"});
    EXPECT_FALSE(Has(t.seen, "\x1b[3")) << t.seen;
    EXPECT_FALSE(Has(t.seen, "\x1b[1;")) << t.seen;
    EXPECT_TRUE(Has(t.seen, "of 4 records")) << t.seen;
  }
  {
    SCOPED_TRACE("an empty NO_COLOR is as unset");
    const Terminal t = OnTerminal({"check", "-j", "1", dir_}, false, {"NO_COLOR="});
    EXPECT_TRUE(Has(t.seen, defects)) << t.seen;
  }
  {
    SCOPED_TRACE("-q: no progress and no summary, the lines and messages stay");
    const Terminal t = OnTerminal({"-q", "check", "--progress", "-j", "1", dir_});
    EXPECT_FALSE(Has(t.seen, "records,")) << t.seen;
    EXPECT_FALSE(Has(t.seen, "# records")) << t.seen;
    EXPECT_TRUE(Has(t.seen, defects)) << t.seen;
    EXPECT_TRUE(Has(t.seen, head)) << t.seen;
  }
  {
    SCOPED_TRACE("--no-progress");
    const Terminal t = OnTerminal({"check", "--no-progress", "-j", "1", dir_});
    EXPECT_FALSE(Has(t.seen, "of 4 records")) << t.seen;
  }
  {
    SCOPED_TRACE("standard output a pipe: its lines without colour, messages in colour");
    const Terminal t = OnTerminal({"check", "-j", "1", dir_}, true);
    EXPECT_TRUE(Has(t.piped, "\tdefects\t")) << t.piped;
    EXPECT_FALSE(Has(t.piped, "\x1b")) << t.piped;
    EXPECT_TRUE(Has(t.seen, head)) << t.seen;
  }
  {
    SCOPED_TRACE("--color=never on a terminal");
    const Terminal t = OnTerminal({"check", "--color=never", "-j", "1", dir_});
    EXPECT_FALSE(Has(t.seen, "\x1b[3")) << t.seen;
  }
}

TEST_F(TerminalChoicesTest, PipesNeverSeeProgressOrColour) {
  // Standard output and error both pipes: not a byte of either, whatever
  // is asked but --color=always.
  const RunResult r = RunVekrec({"check", "--progress", "-j", "1", dir_});
  EXPECT_EQ(r.status, 3);
  EXPECT_FALSE(Has(r.out + r.err, "\x1b")) << r.out << r.err;
  EXPECT_FALSE(Has(r.err, "of 4 records")) << r.err;
  const RunResult quiet = RunVekrec({"check", "--quiet", dir_});
  EXPECT_FALSE(Has(quiet.out, "# records")) << quiet.out;
  const RunResult always = RunVekrec({"check", "--color=always", dir_});
  EXPECT_TRUE(Has(always.out, "\x1b[33mdefects\x1b[m")) << always.out;
  const RunResult bad = RunVekrec({"check", "--color=sometimes", dir_});
  EXPECT_EQ(bad.status, 2);
}

TEST_F(TerminalChoicesTest, DiffLinesInColour) {
  const Terminal t = OnTerminal({"diff", dir_ + "/login.rec", dir_ + "/search.rec"});
  EXPECT_EQ(t.status, 4);
  EXPECT_TRUE(Has(t.seen, "\x1b[31m-\t1\tL1\t")) << t.seen;
  EXPECT_TRUE(Has(t.seen, "\x1b[32m+\t1\tS1\t")) << t.seen;
  // An event changed: the line of the change in colour, the header's not.
  RecordBuilder a, b;
  a.Transaction({{"I1", "Win/OK", "Click", {}}});
  b.Transaction({{"I1", "Win/OK", "Tap", {}}});
  WriteFile(dir_ + "/a.rec", a.Bytes());
  WriteFile(dir_ + "/b.rec", b.Bytes());
  const Terminal changed = OnTerminal({"diff", "--color=auto", dir_ + "/a.rec", dir_ + "/b.rec"});
  EXPECT_TRUE(Has(changed.seen, "\x1b[33m~\t1\tI1\tevent\tClick\tTap\x1b[m")) << changed.seen;
  const Terminal piped = OnTerminal({"diff", dir_ + "/login.rec", dir_ + "/search.rec"}, true);
  EXPECT_TRUE(Has(piped.piped, "-\t1\tL1\t")) << piped.piped;
  EXPECT_FALSE(Has(piped.piped, "\x1b")) << piped.piped;
}

// A run over one record shows its bytes on the terminal (at once with
// --progress), wipes the line before the run's own output and at the end;
// never to a pipe, nor with -q or --no-progress, nor in dump's text when
// that goes to the terminal itself.
TEST_F(TerminalChoicesTest, BytesOfOneRecord) {
  const std::string session = dir_ + "/session.rec", login = dir_ + "/login.rec";
  const std::string size = vek::suite::ByteProgress::Line("", 0, std::filesystem::file_size(session), 0)
                               .substr(2);  // "0 B of 1.2 kB"
  const struct {
    std::vector<std::string> args;
    bool out_to_pipe;
    const char* line;  // the first line drawn, or null for none
    const char* after; // what the terminal shows after the wipe
  } cases[] = {
      {{"--progress", "stats", session}, false, "vekrec stats: 0 B of ", "records\t1"},
      {{"--progress", "check", session}, false, "vekrec check: 0 B of ", "\tok\t"},
      {{"--progress", "diff", login, session}, true, "vekrec diff: 0 B of ", ""},
      {{"--progress", "dump", session}, true, "vekrec dump: 0 B of ", ""},
      {{"--progress", "dump", "--html", "--out", dir_ + "/site", session}, false,
       "vekrec dump: 0 B of ", ""},
      {{"--progress", "dump", session}, false, nullptr, "<Record"},
      {{"-q", "stats", session}, false, nullptr, "records\t1"},
      {{"--no-progress", "stats", session}, false, nullptr, "records\t1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[1] + " " + c.args.back());
    const Terminal t = OnTerminal(c.args, c.out_to_pipe);
    EXPECT_LT(t.status, 5) << t.seen;
    const std::size_t drawn = t.seen.find("\rvekrec ");
    if (c.line == nullptr) {
      EXPECT_EQ(drawn, std::string::npos) << t.seen;
      EXPECT_FALSE(Has(t.seen, "\x1b[K")) << t.seen;
    } else {
      ASSERT_NE(drawn, std::string::npos) << t.seen;
      EXPECT_EQ(t.seen.compare(drawn + 1, std::string(c.line).size(), c.line), 0) << t.seen;
      if (c.args[1] == "stats") {
        EXPECT_TRUE(Has(t.seen, "\rvekrec stats: " + size + "\x1b[K")) << t.seen;
      }
      // Wiped after the last drawing, before anything else.
      const std::size_t last = t.seen.rfind("\rvekrec ");
      const std::size_t wiped = t.seen.find("\r\x1b[K", last);
      ASSERT_NE(wiped, std::string::npos) << t.seen;
      EXPECT_EQ(t.seen.find('\r', last + 1), wiped);
    }
    EXPECT_TRUE(Has(t.seen, c.after)) << t.seen;
    EXPECT_FALSE(Has(t.piped, "\x1b")) << t.piped;
  }
  // Standard error a pipe: not a byte of it, even when asked for.
  const RunResult piped = RunVekrec({"--progress", "stats", session}, dir_);
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.err, "");
  EXPECT_FALSE(Has(piped.out, "\x1b")) << piped.out;
}

TEST(ProgressLine, BytesRateAndTimeLeft) {
  using vek::suite::ByteProgress;
  const struct {
    std::uint64_t done, total;
    double seconds;
    std::string line;
  } cases[] = {
      {0, 1200, 0.0, "x: 0 B of 1.2 kB"},
      {999, 5000000, 0.1, "x: 999 B of 5.0 MB"},  // too soon for a rate
      {312000000, 1000000000, 2.0, "x: 312 MB of 1.0 GB, 156 MB/s, 4 s left"},
      {50000000, 1100000000, 1.0, "x: 50 MB of 1.1 GB, 50 MB/s, 21 s left"},
      {9990000, 3000000000000, 10.0, "x: 10 MB of 3.0 TB, 999 kB/s, 834 h 09 min left"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ByteProgress::Line("x", c.done, c.total, c.seconds), c.line);
}

TEST(ProgressLine, RateAndTimeLeft) {
  using vek::suite::Progress;
  const struct {
    std::size_t done, total;
    double seconds;
    std::string line;
  } cases[] = {
      {0, 10, 0.0, "x: 0 of 10 records"},
      {5, 10, 1.0, "x: 5 of 10 records, 5 records/s, 1 s left"},
      {10, 1000, 2.0, "x: 10 of 1000 records, 5 records/s, 3 min 18 s left"},
      {1, 10000, 1.0, "x: 1 of 10000 records, 1 records/s, 2 h 46 min left"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Progress::Line("x", c.done, c.total, "records", c.seconds), c.line);
}

}  // namespace
