// The documented examples work as written. Every example command is taken
// from the files users read (the README's sh blocks, the EXAMPLES section of
// each man page, the examples of the usage text), never copied here, and
// run in order with bash in a fresh copy of the example records of the
// build, with the programs on the PATH. Its status must be 0, unless the
// comment beside it says "status N".
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TestUtil.h"

namespace vektest {
namespace {

struct Example {
  std::string command;
  int status = 0;
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The status a comment beside the command names ("# ...: status 4"), or 0.
Example MakeExample(const std::string& line) {
  Example e;
  e.command = line;
  static const std::regex kStatus(R"(#[^#]*\bstatus ([0-9]+))");
  std::smatch m;
  if (std::regex_search(line, m, kStatus)) e.status = std::stoi(m[1]);
  return e;
}

bool Blank(const std::string& line) {
  return line.find_first_not_of(" \t") == std::string::npos;
}

// The lines of the README's ```sh blocks.
std::vector<Example> ReadmeExamples(const std::string& text) {
  std::vector<Example> examples;
  bool in_block = false;
  for (const std::string& line : Lines(text)) {
    if (!in_block) {
      in_block = line == "```sh";
      continue;
    }
    if (line.rfind("```", 0) == 0) {
      in_block = false;
      continue;
    }
    if (!Blank(line) && line[0] != '#') examples.push_back(MakeExample(line));
  }
  return examples;
}

// roff's escapes in example lines: "\-" and "\e".
std::string Unroff(std::string line) {
  std::string out;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\\' && i + 1 < line.size()) {
      const char next = line[i + 1];
      if (next == '-') {
        out += '-';
        ++i;
        continue;
      }
      if (next == 'e') {
        out += '\\';
        ++i;
        continue;
      }
    }
    out += line[i];
  }
  return out;
}

// The lines between .nf and .fi of the EXAMPLES section of a man page.
std::vector<Example> ManExamples(const std::string& text) {
  std::vector<Example> examples;
  bool in_section = false, in_block = false;
  for (const std::string& line : Lines(text)) {
    if (line.rfind(".SH", 0) == 0) {
      in_section = line == ".SH EXAMPLES";
      continue;
    }
    if (!in_section) continue;
    if (line == ".nf") {
      in_block = true;
    } else if (line == ".fi") {
      in_block = false;
    } else if (in_block && !Blank(line)) {
      examples.push_back(MakeExample(Unroff(line)));
    }
  }
  return examples;
}

// The indented lines after "Examples" in the usage text of the message
// file.
std::vector<Example> UsageExamples(const std::string& text) {
  std::vector<Example> examples;
  bool in_examples = false;
  for (const std::string& line : Lines(text)) {
    if (line.rfind("Examples", 0) == 0) {
      in_examples = true;
      continue;
    }
    if (!in_examples) continue;
    if (line.rfind("  ", 0) != 0) break;
    examples.push_back(MakeExample(line.substr(2)));
  }
  return examples;
}

// The README's ```python blocks, each a whole script.
std::vector<std::string> ReadmePython(const std::string& text) {
  std::vector<std::string> scripts;
  bool in_block = false;
  for (const std::string& line : Lines(text)) {
    if (!in_block) {
      in_block = line == "```python";
      if (in_block) scripts.emplace_back();
      continue;
    }
    if (line.rfind("```", 0) == 0) {
      in_block = false;
      continue;
    }
    scripts.back() += line + "\n";
  }
  return scripts;
}

void RunExamples(const std::string& source, const std::vector<Example>& examples) {
  ASSERT_FALSE(examples.empty()) << "no examples found in " << source;
  ScratchDir dir;
  namespace fs = std::filesystem;
  fs::copy(BuildPath("examples"), dir / "examples", fs::copy_options::recursive);
  const std::string path = "PATH=" + BuildPath("tools/vekrecord") + ":" +
                           BuildPath("tools/vekrec") + ":/usr/bin:/bin";
  for (const Example& e : examples) {
    SCOPED_TRACE(source + ": " + e.command);
    RunResult r = RunProgram({"/bin/bash", "-c", "set -o pipefail; " + e.command},
                             dir / "examples",
                             {path, "WKZ_RPV_IN", "VEK_TRACE", "VEK_MSG_PATH"});
    EXPECT_EQ(r.status, e.status) << "stdout:\n" << r.out << "\nstderr:\n" << r.err;
  }
}

std::string Source(const std::string& relative) {
  return std::string(VEK_SOURCE_DIR) + "/" + relative;
}

TEST(DocExamples, Readme) {
  RunExamples("README.md", ReadmeExamples(ReadFile(Source("README.md"))));
}

// With Debian's interpreter, the one the module is built for.
TEST(DocExamples, ReadmePython) {
  const std::vector<std::string> scripts = ReadmePython(ReadFile(Source("README.md")));
  ASSERT_FALSE(scripts.empty());
  ScratchDir dir;
  namespace fs = std::filesystem;
  fs::copy(BuildPath("examples"), dir / "examples", fs::copy_options::recursive);
  for (const std::string& script : scripts) {
    SCOPED_TRACE(script);
    std::vector<std::string> env = {"PYTHONPATH=" + BuildPath("python"),
                                    "PYTHONDONTWRITEBYTECODE=1"};
    // A sanitized module loads only with the sanitizers' runtime preloaded.
    if (std::string(VEK_SANITIZER_PRELOAD) != "") {
      env.push_back(std::string("LD_PRELOAD=") + VEK_SANITIZER_PRELOAD);
      env.push_back("ASAN_OPTIONS=detect_leaks=0");
    }
    RunResult r = RunProgram({"/usr/bin/python3", "-c", script}, dir / "examples", env);
    EXPECT_EQ(r.status, 0) << "stdout:\n" << r.out << "\nstderr:\n" << r.err;
    EXPECT_FALSE(r.out.empty());
  }
}

TEST(DocExamples, ManPages) {
  for (const char* page : {"docs/vekrecord.1", "docs/vekrec.1"})
    RunExamples(page, ManExamples(ReadFile(Source(page))));
}

// The pages a man page points to exist: ours in docs/, the others as
// programs on PATH. The two programs' pages name each other.
TEST(DocExamples, SeeAlsoNamesPagesThatExist) {
  for (const char* page : {"docs/vekrecord.1", "docs/vekrec.1"}) {
    SCOPED_TRACE(page);
    const std::string text = ReadFile(Source(page));
    const std::size_t at = text.find(".SH SEE ALSO");
    ASSERT_NE(at, std::string::npos);
    const std::string see_also = text.substr(at, text.find("\n.SH ", at + 1) - at);
    const std::regex reference(R"(\.BR ([A-Za-z0-9\\-]+) \((\d)\))");
    std::vector<std::string> named;
    for (std::sregex_iterator m(see_also.begin(), see_also.end(), reference), end; m != end; ++m) {
      const std::string name = std::regex_replace((*m)[1].str(), std::regex(R"(\\-)"), "-");
      named.push_back(name);
      if (name == "vekrec" || name == "vekrecord")
        EXPECT_TRUE(PathExists(Source("docs/" + name + ".1"))) << name;
      else
        EXPECT_FALSE(vektest::FindProgram(name).empty()) << name << " is no program here";
    }
    const std::string other = std::string(page) == "docs/vekrec.1" ? "vekrecord" : "vekrec";
    EXPECT_NE(std::find(named.begin(), named.end(), other), named.end()) << see_also;
  }
}

TEST(DocExamples, UsageText) {
  RunExamples("usage text",
              UsageExamples(ReadFile(Source("data/VEKRecordTools.VEKNls"))));
}

// The extraction itself: a status named beside a command is the expected
// one, a man page's escapes are undone.
TEST(DocExamples, ExtractionReadsWhatTheTextSays) {
  const std::vector<Example> readme = ReadmeExamples(
      "text\n```sh\nvekrecord -h   # help\n# a comment\n\nx   # nothing: status 4\n```\n"
      "```\nnot this\n```\n");
  ASSERT_EQ(readme.size(), 2u);
  EXPECT_EQ(readme[0].status, 0);
  EXPECT_EQ(readme[1].status, 4);
  const std::vector<Example> man = ManExamples(
      ".SH OPTIONS\n.nf\nnot this\n.fi\n.SH EXAMPLES\ntext\n.nf\nvekrecord \\-Check\n.fi\n");
  ASSERT_EQ(man.size(), 1u);
  EXPECT_EQ(man[0].command, "vekrecord -Check");
}

}  // namespace
}  // namespace vektest
