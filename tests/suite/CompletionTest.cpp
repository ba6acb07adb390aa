// The shell completions the build writes (build/completion), run in the
// shells themselves: bash's function for command lines as bash splits them,
// with and without bash-completion loaded; fish's `complete -C`; zsh's
// parser. Every option of vekrec's help and of vekrecord's option table
// must appear in each script.
#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <chrono>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <CLI/CLI.hpp>

#include "run/ToolTable.h"
#include "suite/CompletionSpec.h"
#include "tests/support/Programs.h"
#include "tests/support/TestUtil.h"

namespace {

using vektest::BuildPath;
using vektest::FindProgram;
using vektest::ReadFile;
using vektest::RunProgram;
using vektest::RunResult;
using vektest::ScratchDir;

constexpr char kBashCompletionHelpers[] = "/usr/share/bash-completion/bash_completion";

std::string Script(const std::string& shell, const std::string& file) {
  return BuildPath("completion/" + shell + "/" + file);
}

// A set, so order and repeats are lost, and blank lines are dropped. The last matters for bash:
// with no offers its printf still prints one newline, which must come out as the empty set.
std::set<std::string> Lines(const std::string& text) {
  std::set<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.insert(line);
  return lines;
}

// Makes one shell word of a text. Inside bash's single quotes nothing is special but the quote
// itself, so it is closed, escaped and opened again: it's becomes 'it'\''s'. An empty word becomes
// '', which keeps its place in COMP_WORDS.
std::string Quoted(const std::string& word) {
  std::string q = "'";
  for (char c : word) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// A folder to complete file names in: two records, a text and a folder.
void MakeFiles(const ScratchDir& dir) {
  // The names are chosen for their shared beginnings: s fits both records and the folder, se the
  // two records, ses and sea one each, ed only the text. Renaming one changes what the rows of the
  // bash, zsh and fish tests expect.
  vektest::WriteSmallRecord(dir / "session.rec");
  vektest::WriteSmallRecord(dir / "search.rec");
  vektest::WriteFile(dir / "edits.txt", "-ChangeEvent B1 Click\n");
  std::filesystem::create_directory(dir / "suite");
}

// What bash's completion function offers for words (split as bash splits
// them: "--by=p" is "--by" "=" "p"), the cursor at the end of the last.
std::set<std::string> BashOffers(const std::vector<std::string>& words, bool helpers,
                                 const std::string& cwd) {
  std::string program = words.front();
  std::string line, array;
  for (const std::string& w : words) {
    array += " " + Quoted(w);
  }
  std::string script;
  // The statuses 9 and 8 tell a script that could not be loaded from one that registered no
  // function; either fails the check on run.status below.
  if (helpers) script += "source " + Quoted(kBashCompletionHelpers) + " || exit 9\n";
  script += "source " + Quoted(Script("bash", program)) + " || exit 9\n";
  script += "COMP_WORDS=(" + array + ")\n";
  // The index of the last word, which is the one being completed. For vekrec, diff, --by and an
  // empty word it is 3, so the empty word must be in the array.
  script += "COMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n";
  script += "COMP_LINE=\"${COMP_WORDS[*]}\"; COMP_POINT=${#COMP_LINE}\n";
  // bash prints the registration as complete -F NAME vekrec, and sed keeps NAME. Asking bash for
  // it spares the test from knowing what the function is called.
  script += "f=$(complete -p " + program + " | sed -n 's/^complete -F \\([^ ]*\\) .*/\\1/p')\n";
  script += "[[ -n $f ]] || exit 8\n";
  // bash hands a completion function the command, the word under the cursor and the word before
  // it, and reads the answer from COMPREPLY; this call does the same by hand.
  script += "\"$f\" " + program + " \"${COMP_WORDS[COMP_CWORD]}\" \"${COMP_WORDS[COMP_CWORD-1]}\"\n";
  script += "printf '%s\\n' \"${COMPREPLY[@]}\"\n";
  RunResult run = RunProgram({"bash", "--norc", "--noprofile", "-c", script}, cwd);
  // Not an ASSERT, which returns without a value and so cannot be used in a function that returns
  // one.
  EXPECT_EQ(run.status, 0) << run.err;
  return Lines(run.out);
}

struct BashCase {
  std::vector<std::string> words;
  std::set<std::string> offers;
};

TEST(Completion, BashOffersWhatTheCommandLineTakes) {
  if (FindProgram("bash").empty()) GTEST_SKIP() << "no bash";
  ScratchDir dir;
  MakeFiles(dir);
  const std::set<std::string> records = {"session.rec", "search.rec"};
  // An empty set means that nothing may be offered: for a free text as with grep, for a number as
  // with --limit, or for the start of the hidden command. Since = is a word of its own, the value
  // of --by may stand one or two words behind the option, and both forms must give the same
  // offers.
  const std::vector<BashCase> cases = {
      {{"vekrec", "ap"}, {"apply"}},
      {{"vekrec", "apply", "--in"}, {"--in-place"}},
      {{"vekrecord", "-Change"},
       {"-ChangePath", "-ChangeSubPath", "-ChangeData", "-ChangeEvent", "-ChangeDataString"}},
      {{"vekrec", ""},
       {"check", "grep", "apply", "build", "dump", "diff", "salvage", "stats", "paths", "migrate",
        "help"}},
      {{"vekrec", "diff", "--by", ""}, {"ident", "path"}},
      {{"vekrec", "diff", "--by", "=", "p"}, {"path"}},
      {{"vekrec", "diff", "--by", "="}, {"ident", "path"}},
      {{"vekrec", "diff", "--by", "path", "se"}, records},
      {{"vekrec", "dump", "--html", "--limit", ""}, {}},
      {{"vekrec", "apply", "--out", ""}, {"suite"}},
      {{"vekrec", "apply", "-f", "ed"}, {"edits.txt"}},
      {{"vekrec", "check", "-j", "4", "s"}, {"session.rec", "search.rec", "suite"}},
      {{"vekrec", "grep", ""}, {}},
      {{"vekrec", "grep", "Main", "--exact", "ses"}, {"session.rec"}},
      {{"vekrec", "help", "s"}, {"salvage", "stats"}},
      {{"vekrec", "apply", "--in-place", "--backup", "="},
       {"none", "off", "simple", "never", "numbered", "t", "existing", "nil"}},
      {{"vekrec", "apply", "--in-place", "--backup", "n"}, {"none", "never", "numbered", "nil"}},
      {{"vekrec", "comp"}, {}},
      {{"vekrecord", "-s", "se"}, records},
      {{"vekrecord", "-ChangePath", "A", "B", "-d", "sea"}, {"search.rec"}},
      {{"vekrecord", "-FindCmd", ""}, {}},
      {{"vekrecord", "--ver"}, {"--version"}},
  };
  const bool have_helpers = vektest::PathExists(kBashCompletionHelpers);
  for (bool helpers : {false, true}) {
    if (helpers && !have_helpers) {
      // Counted as a failure, not a skip, so the half of the runs that need it cannot go missing
      // unnoticed.
      ADD_FAILURE() << "bash-completion is not installed (./setup test installs it)";
      continue;
    }
    for (const BashCase& c : cases) {
      std::string shown;
      for (const std::string& w : c.words) shown += "[" + w + "]";
      SCOPED_TRACE(shown + (helpers ? " with bash-completion" : " without bash-completion"));
      EXPECT_EQ(BashOffers(c.words, helpers, dir.path()), c.offers);
    }
  }
}

// What the walk of CLI11's tree reads from an option: whether it takes a
// value, and the words, files or folders that complete it.
TEST(Completion, ValuesAreReadFromTheOptions) {
  using vek::suite::ValueKind;
  // One string serves most of the options because the program is only described, never parsed, so
  // no value is written to it. text and list are declared before program and so outlive the
  // references it keeps.
  std::string text;
  std::vector<std::string> list;
  CLI::App program("test", "prog");
  CLI::App* cmd = program.add_subcommand("cmd", "a command");
  cmd->group("Commands");
  bool flag = false;
  cmd->add_flag("--flag", flag, "a flag");
  cmd->add_option("--by", text, "by what")->type_name("ident|path");
  // A set given by a check instead of the type name. The rows compare words as vectors, so they
  // must come back in the order given here.
  cmd->add_option("--set", text, "one of a set")->check(CLI::IsMember({"red", "green"}));
  // The words must be read from the description: those after "one of:" up to the full stop, across
  // the line break, with the parts in parentheses left out. That gives none, off, simple, numbered
  // and t, but not existing, which follows the full stop.
  cmd->add_option("--backup", text,
                  "keep a copy, CONTROL one of: none off\n(no copy), simple (NAME~, once),\n"
                  "numbered t (NAME.~N~). The default: existing.")
      ->expected(0, 1)
      ->type_name("[=CONTROL]");
  cmd->add_option("--name", text, "a name, of one of the interactions");
  cmd->add_option("-f,--from", text, "a file")->type_name("FILE");
  cmd->add_option("--out", text, "a folder")->type_name("DIR");
  cmd->add_option("-j", text, "a number")->type_name("N");
  cmd->add_option("TEXT", text, "a text");
  cmd->add_option("PATH", list, "paths");
  CLI::App* hidden = program.add_subcommand("secret", "hidden");
  hidden->group("");

  const vek::suite::CompletionSpec spec = vek::suite::DescribeCommandLine(program);
  ASSERT_EQ(spec.commands.size(), 1u);  // the hidden command is left out
  const vek::suite::CompletionCommand& c = spec.commands[0];
  struct Row {
    const char* name;
    bool takes_value;
    ValueKind kind;
    std::vector<std::string> words;
  };
  // --by, --set and --backup reach kWords by three routes: the type name, the check and the
  // description. -j and --name take a value too, but kNothing says there is nothing to offer for
  // it, whereas --flag takes none at all.
  const Row rows[] = {
      {"--flag", false, ValueKind::kNothing, {}},
      {"--by", true, ValueKind::kWords, {"ident", "path"}},
      {"--set", true, ValueKind::kWords, {"red", "green"}},
      {"--backup", true, ValueKind::kWords, {"none", "off", "simple", "numbered", "t"}},
      {"--name", true, ValueKind::kNothing, {}},
      {"--from", true, ValueKind::kFile, {}},
      {"--out", true, ValueKind::kDirectory, {}},
      {"-j", true, ValueKind::kNothing, {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    auto o = std::find_if(c.options.begin(), c.options.end(), [&](const auto& option) {
      return std::find(option.names.begin(), option.names.end(), r.name) != option.names.end();
    });
    ASSERT_NE(o, c.options.end());
    EXPECT_EQ(o->takes_value, r.takes_value);
    EXPECT_EQ(o->value, r.kind);
    EXPECT_EQ(o->words, r.words);
  }
  ASSERT_EQ(c.positionals.size(), 2u);
  EXPECT_EQ(c.positionals[0].value, ValueKind::kNothing);  // TEXT
  EXPECT_FALSE(c.positionals[0].repeats);
  EXPECT_EQ(c.positionals[1].value, ValueKind::kFile);
  EXPECT_TRUE(c.positionals[1].repeats);
}

// The options of the help text of vekrec or of one of its commands: the
// first column of the "Options:" section, split at the commas.
std::vector<std::string> HelpOptions(const std::string& help) {
  std::vector<std::string> names;
  std::istringstream in(help);
  bool in_options = false;
  for (std::string line; std::getline(in, line);) {
    if (line == "Options:") {
      in_options = true;
      continue;
    }
    if (line.empty()) in_options = false;
    if (!in_options || line.rfind("  -", 0) != 0) continue;
    // From "  -f,--from FILE  a file" this takes -f,--from, that is from column 2 to the next
    // space, and the split below gives two names. With no space after it the count is huge and
    // substr stops at the end of the line.
    std::string first = line.substr(2, line.find(' ', 2) - 2);
    std::istringstream parts(first);
    for (std::string name; std::getline(parts, name, ',');) names.push_back(name);
  }
  return names;
}

// The commands listed by vekrec --help.
std::vector<std::string> HelpCommands(const std::string& help) {
  std::vector<std::string> names;
  std::istringstream in(help);
  bool in_commands = false;
  for (std::string line; std::getline(in, line);) {
    if (line == "Commands:") {
      in_commands = true;
      continue;
    }
    if (line.empty()) in_commands = false;
    // Exactly two spaces mark a command; a description carried over to the next line is indented
    // further and is skipped.
    if (in_commands && line.rfind("  ", 0) == 0 && line.size() > 2 && line[2] != ' ')
      names.push_back(line.substr(2, line.find(' ', 2) - 2));
  }
  return names;
}

// How each script spells an option name or a command it offers.
bool BashHas(const std::string& script, const std::string& word) {
  // The quotes on both sides make it a whole word: '--in' is not found in '--in-place'.
  return script.find("'" + word + "'") != std::string::npos;
}
bool ZshHas(const std::string& script, const std::string& word) {
  // What may follow an option name in a specification of _arguments: its description at once, or
  // first a sign for how its value is attached. The closing quote comes only after the
  // description, so the end of the name is known by these characters instead; a leading * marks an
  // option that may be repeated.
  for (const char* after : {"[", "=[", "+[", "=-["})
    if (script.find("'" + word + after) != std::string::npos ||
        script.find("'*" + word + after) != std::string::npos)
      return true;
  return script.find("'" + word + ":") != std::string::npos;  // a command
}
// fish's complete has a switch for each style of option and takes the name without its dashes:
// --version is sought as -l 'version', -h as -s 'h', -ChangePath as -o 'ChangePath' and apply as
// -a 'apply'. The two dashes are tested first, as such a word begins with one dash too.
bool FishHas(const std::string& script, const std::string& word) {
  std::string flag;
  if (word.rfind("--", 0) == 0)
    flag = "-l '" + word.substr(2) + "'";
  else if (word.size() == 2 && word[0] == '-')
    flag = "-s '" + word.substr(1) + "'";
  else if (word[0] == '-')
    flag = "-o '" + word.substr(1) + "'";
  else
    flag = "-a '" + word + "'";
  return script.find(flag) != std::string::npos;
}

void ExpectInEveryScript(const std::string& program, const std::vector<std::string>& words,
                         bool zsh_patterns_left_out = false) {
  const std::string bash = ReadFile(Script("bash", program));
  const std::string zsh = ReadFile(Script("zsh", "_" + program));
  const std::string fish = ReadFile(Script("fish", program + ".fish"));
  for (const std::string& w : words) {
    SCOPED_TRACE(program + " " + w);
    EXPECT_TRUE(BashHas(bash, w));
    // zsh's _arguments would read "-?" as a pattern; it is left out there.
    if (!(zsh_patterns_left_out && w == "-?")) {
      EXPECT_TRUE(ZshHas(zsh, w));
    }
    EXPECT_TRUE(FishHas(fish, w));
  }
}

TEST(Completion, EveryOptionOfVekrecIsInEveryScript) {
  RunResult top = vektest::RunVekrec({"--help"});
  ASSERT_EQ(top.status, 0) << top.err;
  const std::vector<std::string> commands = HelpCommands(top.out);
  // If the help changed its layout, HelpCommands could find nothing and the loops below would pass
  // without checking a word; this stops the test instead.
  ASSERT_GE(commands.size(), 9u) << top.out;
  ExpectInEveryScript("vekrec", commands);
  ExpectInEveryScript("vekrec", HelpOptions(top.out));
  std::size_t options = 0;
  for (const std::string& command : commands) {
    RunResult help = vektest::RunVekrec({"help", command});
    ASSERT_EQ(help.status, 0) << help.err;
    const std::vector<std::string> names = HelpOptions(help.out);
    options += names.size();
    ExpectInEveryScript("vekrec", names);
  }
  EXPECT_GT(options, commands.size());  // the help was read, not only -h
  // The hidden command is offered by none.
  EXPECT_FALSE(BashHas(ReadFile(Script("bash", "vekrec")), "completion"));
  EXPECT_FALSE(FishHas(ReadFile(Script("fish", "vekrec.fish")), "completion"));
}

TEST(Completion, EveryWordOfVekrecordIsInEveryScript) {
  std::vector<std::string> words;
  for (const vek::ToolRow& row : vek::ToolOptions()) words.push_back(row.word);
  for (const char* w : vek::NameOptions()) words.push_back(w);
  for (const char* w : vek::HelpWords()) words.push_back(w);
  words.push_back("--version");
  ExpectInEveryScript("vekrecord", words, true);
}

// The hidden command prints what the build installed, and refuses a shell
// it does not know.
TEST(Completion, HiddenCommandWritesTheInstalledScripts) {
  struct Row {
    const char* shell;
    const char* program;
    std::string file;
  };
  const Row rows[] = {{"bash", "vekrec", "vekrec"},          {"bash", "vekrecord", "vekrecord"},
                      {"zsh", "vekrec", "_vekrec"},          {"zsh", "vekrecord", "_vekrecord"},
                      {"fish", "vekrec", "vekrec.fish"},     {"fish", "vekrecord", "vekrecord.fish"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.shell) + " " + r.program);
    RunResult run = vektest::RunVekrec({"completion", r.shell, r.program});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, ReadFile(Script(r.shell, r.file)));
  }
  EXPECT_EQ(vektest::RunVekrec({"completion", "tcsh"}).status, 2);
  EXPECT_EQ(vektest::RunVekrec({"completion", "bash", "ls"}).status, 2);
  RunResult help = vektest::RunVekrec({"--help"});
  EXPECT_EQ(help.out.find("completion"), std::string::npos) << help.out;
}

TEST(Completion, ZshParsesItsScripts) {
  if (FindProgram("zsh").empty()) GTEST_SKIP() << "no zsh (./setup test installs it)";
  for (const char* file : {"_vekrec", "_vekrecord"}) {
    RunResult run = RunProgram({"zsh", "-n", Script("zsh", file)});
    EXPECT_EQ(run.status, 0) << file << "\n" << run.err;
  }
}

// zsh completes only inside its line editor: an interactive zsh in a tmux
// session of its own loads the scripts with compinit, is sent the line and
// a Tab, and its screen must show the offers.
TEST(Completion, ZshOffersWhatTheCommandLineTakes) {
  if (FindProgram("zsh").empty() || FindProgram("tmux").empty())
    GTEST_SKIP() << "no zsh or no tmux (./setup test installs them)";
  ScratchDir dir;
  MakeFiles(dir);
  // The shell is told by ZDOTDIR to read this file in place of the user's. -u keeps compinit from
  // stopping to ask about folders whose owner or mode it objects to, -d keeps its dump inside the
  // scratch folder, and the fixed prompt gives the polling below something to wait for.
  vektest::WriteFile(dir / ".zshrc", "fpath=(" + Quoted(BuildPath("completion/zsh")) +
                                         " $fpath)\n"
                                         "autoload -Uz compinit && compinit -u -d " +
                                         Quoted(dir / "zcompdump") + "\n"
                                         "PS1='ready> '\n");
  const std::string socket = dir / "tmux.socket";
  auto tmux = [&](std::vector<std::string> args) {
    args.insert(args.begin(), {"tmux", "-f", "/dev/null", "-S", socket});
    return RunProgram(args, dir.path());
  };
  // The server is ended however the test ends. Each row's session is left
  // running until then: killing a server's last session makes it exit, and
  // the next row's new-session would race that exit ("server exited
  // unexpectedly").
  struct Server {
    // The copy of the lambda still refers to dir and socket. server is declared after them, so it
    // is destroyed first and the kill-server runs while the folder of the socket is still there.
    std::function<RunResult(std::vector<std::string>)> tmux;
    ~Server() { tmux({"kill-server"}); }
  } server{tmux};
  // Polls the screen of session until it shows every text of want (or 20
  // seconds pass).
  auto screen_shows = [&](const std::string& session, const std::vector<std::string>& want) {
    std::string screen;
    for (int i = 0; i < 200; ++i) {
      screen = tmux({"capture-pane", "-p", "-t", session}).out;
      bool all = true;
      // Texts are only looked for, so an offer too many is not noticed here; the bash and fish
      // tests compare whole sets.
      for (const std::string& w : want) all = all && screen.find(w) != std::string::npos;
      if (all) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ADD_FAILURE() << "the screen does not show what was expected:\n" << screen;
  };
  struct Row {
    const char* line;
    std::vector<std::string> shows;
  };
  // A single match is completed on the prompt line, hence the prompt in what is expected; for
  // several, zsh lists them below the line.
  const Row rows[] = {
      {"vekrec ap", {"ready> vekrec apply"}},
      {"vekrec apply --in", {"ready> vekrec apply --in-place"}},
      {"vekrec diff --by ", {"ident", "path"}},
      {"vekrecord -Change", {"-ChangePath", "-ChangeSubPath", "-ChangeData", "-ChangeEvent",
                             "-ChangeDataString"}},
      {"vekrec dump ses", {"ready> vekrec dump session.rec"}},
      {"vekrecord -s sea", {"ready> vekrecord -s search.rec"}},
  };
  int n = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.line);
    const std::string session = "row" + std::to_string(++n);
    RunResult started = tmux({"new-session", "-d", "-s", session, "-x", "160", "-y", "40", "env",
                              "ZDOTDIR=" + dir.path(), "zsh", "-i"});
    ASSERT_EQ(started.status, 0) << started.err;
    // Keys sent before the prompt is up could arrive before compinit has run.
    screen_shows(session, {"ready>"});
    // -l sends the text as it is; without it, as in the next call, tmux reads Tab as the name of a
    // key.
    tmux({"send-keys", "-t", session, "-l", r.line});
    tmux({"send-keys", "-t", session, "Tab"});
    screen_shows(session, r.shows);
  }
}

TEST(Completion, FishOffersWhatTheCommandLineTakes) {
  if (FindProgram("fish").empty()) GTEST_SKIP() << "no fish (./setup test installs it)";
  ScratchDir dir;
  MakeFiles(dir);
  struct Row {
    const char* line;
    std::set<std::string> offers;
  };
  const Row rows[] = {
      {"vekrec ap", {"apply"}},
      {"vekrec apply --in", {"--in-place"}},
      {"vekrecord -Change",
       {"-ChangePath", "-ChangeSubPath", "-ChangeData", "-ChangeEvent", "-ChangeDataString"}},
      {"vekrec diff --by ", {"ident", "path"}},
      {"vekrec dump ses", {"session.rec"}},
      {"vekrec apply --out ", {"suite/"}},
      {"vekrecord -s sea", {"search.rec"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.line);
    std::string script = "source " + Quoted(Script("fish", "vekrec.fish")) + "; source " +
                         Quoted(Script("fish", "vekrecord.fish")) + "; complete -C " +
                         Quoted(r.line);
    RunResult run = RunProgram({"fish", "--no-config", "-c", script}, dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    std::set<std::string> offers;
    // fish puts a tab and the description after an offer. Without a tab find gives npos and the
    // whole line is kept.
    for (const std::string& line : Lines(run.out)) offers.insert(line.substr(0, line.find('\t')));
    EXPECT_EQ(offers, r.offers);
  }
}

}  // namespace
