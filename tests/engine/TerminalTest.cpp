// Texts of a record on a terminal: control characters in a visible form,
// so that a record cannot retitle or clear the terminal of the user who
// lists it; the same bytes, unchanged, to a pipe.
#include <gtest/gtest.h>

#include <expat.h>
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

// Runs a program (argv[0] its path) in cwd with its standard output and
// error on a pseudo-terminal and returns what the terminal received, its
// line ends as the program wrote them; under WKZ_RPV_IN when test_input.
std::string OnTerminalRun(std::vector<std::string> argv, const std::string& cwd = "",
                          bool test_input = true) {
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    std::vector<char*> p;
    for (std::string& a : argv) p.push_back(a.data());
    p.push_back(nullptr);
    if (test_input)
      setenv("WKZ_RPV_IN", "1", 1);
    else
      unsetenv("WKZ_RPV_IN");
    unsetenv("VEK_TRACE");
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    execv(p[0], p.data());
    _exit(127);
  }
  std::string got;
  char buf[4096];
  for (ssize_t n; (n = read(master, buf, sizeof buf)) > 0;) got.append(buf, static_cast<std::size_t>(n));
  close(master);
  int status = 0;
  waitpid(pid, &status, 0);
  std::string text;  // the terminal's \r\n as \n
  for (std::size_t i = 0; i < got.size(); ++i)
    if (!(got[i] == '\r' && i + 1 < got.size() && got[i + 1] == '\n')) text.push_back(got[i]);
  return text;
}

// vekrecord on a pseudo-terminal.
std::string OnTerminal(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {VekrecordPath()};
  argv.insert(argv.end(), args.begin(), args.end());
  return OnTerminalRun(argv);
}

// Every element of an XML document with its attributes, as expat reads
// them; "error: ..." when it does not parse.
std::vector<std::string> XmlElements(const std::string& doc) {
  std::vector<std::string> elements;
  XML_Parser p = XML_ParserCreate(nullptr);
  XML_SetUserData(p, &elements);
  XML_SetStartElementHandler(p, [](void* data, const XML_Char* name, const XML_Char** atts) {
    std::string e = name;
    for (int i = 0; atts[i] != nullptr; i += 2) e += std::string(" ") + atts[i] + "=" + atts[i + 1];
    static_cast<std::vector<std::string>*>(data)->push_back(e);
  });
  if (XML_Parse(p, doc.data(), static_cast<int>(doc.size()), 1) == XML_STATUS_ERROR)
    elements = {std::string("error: ") + XML_ErrorString(XML_GetErrorCode(p))};
  XML_ParserFree(p);
  return elements;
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

// C1 controls (U+009B CSI as UTF-8, and a byte 0x9B that is not UTF-8,
// which -Check shows as its Latin-1 character) in the file name, an ident,
// a path, an event and a value: on a terminal no program prints one raw.
// The XML forms write them as character references, so that the document
// an XML reader sees is the one a pipe gets, and the dump still builds back
// into the record byte for byte; the text forms show \xc2\x9b.
TEST(TerminalText, C1ControlsAreEscapedOnATerminalInEveryForm) {
  ScratchDir dir;
  const std::string csi = "\xc2\x9b";
  const std::string name = "c1" + csi + "x.rec";
  WriteRecord(dir / name, {{{"I" + csi + "1", "Main" + csi + "2J/OK", "Ev" + csi + "t",
                             {CharItem("val" + csi + "31m"), CharItem("raw\x9b" "5m")}},
                            {"I2", "Main/OK", "Click", {}}}});
  WriteRecord(dir / "other.rec", {{{"I" + csi + "1", "Main/OK", "Click", {}}}});
  WriteFile(dir / "bad.jsonl", "{\"kind\":\"header\"}\n{\"kind\":\"interaction\",\"x" + csi + "y\":1}\n");

  const std::string vekrec = VekrecPath();
  const std::string vekrecord = VekrecordPath();
  struct Form {
    std::vector<std::string> argv;
    bool xml;
    std::vector<std::string> shown;  // each in what the terminal received
  };
  const Form forms[] = {
      {{vekrecord, "-Check", "-s", name}, true,
       {"File=\"c1&#155;x.rec\"", "ID=\"I&#155;1\"", "Path=\"Main&#155;2J/OK\"",
        "Event=\"Ev&#155;t\"", "Value=\"val&#155;31m\"", "Value=\"raw&#155;5m\""}},
      {{vekrec, "dump", name}, true,
       {"ID=\"I&#155;1\"", "Path=\"Main&#155;2J/OK\"", "Event=\"Ev&#155;t\"",
        "Value=\"val&#155;31m\""}},
      {{vekrecord, "-FindCmd", "Main", "-s", name}, false,
       {"Path=Main\\xc2\\x9b2J/OK", "Event=Ev\\xc2\\x9bt"}},
      {{vekrec, "grep", "Main", name}, false,
       {"c1\\xc2\\x9bx.rec", "Main\\xc2\\x9b2J/OK"}},
      {{vekrec, "check", name}, false, {"c1\\xc2\\x9bx.rec\tok"}},
      {{vekrec, "diff", name, "other.rec"}, false, {"I\\xc2\\x9b1"}},
      {{vekrec, "dump", "--json", name}, false, {"I\\u009b1"}},
      {{vekrec, "build", "--json", "bad.jsonl", "bad.rec"}, false, {"unknown key \"x?y\""}},
  };
  for (const Form& f : forms) {
    SCOPED_TRACE(f.argv[1]);
    const std::string shown = OnTerminalRun(f.argv, dir.path(), /*test_input=*/false);
    EXPECT_EQ(shown.find(csi), std::string::npos) << shown;
    EXPECT_EQ(shown.find('\x9b'), std::string::npos) << shown;
    for (const std::string& s : f.shown) EXPECT_NE(shown.find(s), std::string::npos) << s << "\n" << shown;
    if (!f.xml) continue;
    // To a pipe the bytes are the record's; the two documents read alike.
    const RunResult piped = f.argv[0] == vekrecord
                                ? RunVekrecord({f.argv.begin() + 1, f.argv.end()}, dir.path())
                                : RunVekrec({f.argv.begin() + 1, f.argv.end()}, dir.path());
    EXPECT_NE(piped.out.find("ID=\"I" + csi + "1\""), std::string::npos) << piped.out;
    EXPECT_EQ(XmlElements(shown), XmlElements(piped.out));
    EXPECT_GT(XmlElements(shown).size(), 5u);
  }

  // The dump a terminal showed builds back into the same record.
  WriteFile(dir / "shown.xml", OnTerminalRun({vekrec, "dump", name}, dir.path(), false));
  const RunResult build = RunVekrec({"build", "shown.xml", "back.rec"}, dir.path());
  ASSERT_EQ(build.status, 0) << build.err;
  EXPECT_EQ(ReadFile(dir / "back.rec"), ReadFile(dir / name));
}

}  // namespace
}  // namespace enginetest
