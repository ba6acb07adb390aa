// Texts of a record on a terminal: control characters in a visible form,
// so that a record cannot retitle or clear the terminal of the user who
// lists it; the same bytes, unchanged, to a pipe.
#include <gtest/gtest.h>

#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/VEKTerminalText.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/support/Programs.h"

namespace enginetest {
namespace {

using namespace vektest;

TEST(TerminalText, ControlsAreShownVisibly) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"Dlg/OK", "Dlg/OK"},
      {"a\tb", "a\tb"},  // a tab stays
      {"Click\x1b]0;owned\x07\x1b[2J", "Click\\x1b]0;owned\\x07\\x1b[2J"},
      {std::string("a\0b\n\r\x7f", 6), "a\\x00b\\x0a\\x0d\\x7f"},
      {"back\\slash", "back\\\\slash"},
      {"M\xc3\xbcller \xe2\x82\xac", "M\xc3\xbcller \xe2\x82\xac"},  // valid UTF-8
      {"\xc2\x9b" "2J", "\\xc2\\x9b2J"},                            // U+009B, a C1 control
      {"\xc2\xa0", "\xc2\xa0"},                                    // U+00A0 is text
      {"caf\xe9", "caf\\xe9"},                                     // not UTF-8
      {"\xe2\x82", "\\xe2\\x82"},                                  // cut sequence
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.out);
    vek::TextBuffer out;
    vek::AppendTerminalText(&out, c.in);
    EXPECT_EQ(out.str(), c.out);
  }
}

// Runs vekrecord with its standard output on a pseudo-terminal and returns
// what the terminal received.
std::string OnTerminal(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {VekrecordPath()};
  argv.insert(argv.end(), args.begin(), args.end());
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    std::vector<char*> p;
    for (std::string& a : argv) p.push_back(a.data());
    p.push_back(nullptr);
    setenv("WKZ_RPV_IN", "1", 1);
    execv(p[0], p.data());
    _exit(127);
  }
  std::string got;
  char buf[4096];
  for (ssize_t n; (n = read(master, buf, sizeof buf)) > 0;) got.append(buf, static_cast<std::size_t>(n));
  close(master);
  int status = 0;
  waitpid(pid, &status, 0);
  return got;
}

TEST(TerminalText, FindOnATerminalShowsNoRawEscape) {
  ScratchDir dir;
  const std::string hostile = "Click\x1b]0;owned\x07\x1b[2J";
  WriteRecord(dir / "r.rec", {{{"I1", "Dlg/OK\x1b[31m", hostile, {CharItem("x\x1b[5m")}}}});

  const std::string shown = OnTerminal({"-FindCmd", "Dlg", "-s", dir / "r.rec"});
  EXPECT_EQ(shown.find('\x1b'), std::string::npos) << shown;
  EXPECT_NE(shown.find("Event=Click\\x1b]0;owned\\x07\\x1b[2J"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Path=Dlg/OK\\x1b[31m"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Value=x\\x1b[5m"), std::string::npos) << shown;

  // To a pipe the bytes are the record's, as scripts expect.
  RunResult piped = Vekrecord({"-FindCmd", "Dlg", "-s", dir / "r.rec"});
  EXPECT_EQ(piped.status, 0);
  EXPECT_NE(piped.out.find("   Event=" + hostile + "\n"), std::string::npos);

  // The change reports too.
  const std::string changed = OnTerminal(
      {"-s", dir / "r.rec", "-d", dir / "t.rec", "-ChangeEvent", "I1", "Tap"});
  EXPECT_EQ(changed.find('\x1b'), std::string::npos) << changed;
  EXPECT_NE(changed.find("Old event = Click\\x1b]0;owned"), std::string::npos) << changed;
}

}  // namespace
}  // namespace enginetest
