// vekrec's command line: the commands and options it knows, the nearest one
// named for a word it does not, its help and version, and the statuses of
// refused command lines (nothing is read or written then).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/suite/SuiteRun.h"
#include "tests/support/RecordFixture.h"

namespace vektest {
namespace {

// Each row runs against the same scratch folder, and the folder is checked once after the loop, so
// a write by one row shows at the end without saying which row made it. Rows that name a.rec need
// it there, or the error found could be about the record instead of the command line.
TEST(CommandLine, RefusedLinesNameWhatIsWrong) {
  ScratchDir dir;
  WriteRecordOfRepeats(dir / "a.rec");
  // The misspelled tool stands on the third line because the "edit file" row expects edits.txt:3:
  // the comment line counts, and the good first edit does not hide the bad one after it.
  WriteFile(dir / "edits.txt", "-Delete I1\n# fine so far\n-ChangeEvnt I2 X\n");
  struct Row {
    const char* name;
    std::vector<std::string> args;
    // Text that must occur somewhere in standard error, not all of it. Many rows give just the
    // telling part, such as "whole number", while those that end in a newline also fix how the
    // line ends, with its pointer to the help.
    const char* err;
  } rows[] = {
      {"nothing", {}, "Usage: vekrec"},
      {"unknown command", {"chek", "a.rec"}, "vekrec: this word names no command: chek; did you mean check?"},
      {"unknown option", {"--verbose"}, "vekrec: this word names no option: --verbose"},
      {"unknown option of a command",
       {"grep", "--exat", "OK", "a.rec"},
       "vekrec grep: this word names no option: --exat; did you mean --exact?"},
      {"a word too many", {"dump", "a.rec", "b.rec"}, "vekrec dump: a word too many: b.rec"},
      {"missing argument", {"grep"}, "vekrec grep: TEXT is required, or a --path or --data selector"},
      {"count below 0", {"dump", "--html", "--limit", "-1", "a.rec"},
       "vekrec dump: --limit: a count from 0: -1 (see 'vekrec help dump')\n"},
      {"not a count", {"dump", "--html", "--limit", "x", "a.rec"},
       "vekrec dump: --limit: a count from 0: x (see 'vekrec help dump')\n"},
      {"options that exclude each other", {"dump", "--json", "--html", "a.rec"},
       "vekrec dump: --json and --html do not go together: give one of them (see 'vekrec help "
       "dump')\n"},
      {"option that needs another", {"dump", "--limit", "5", "a.rec"},
       "vekrec dump: --limit goes with --html: add --html, or leave --limit out (see 'vekrec "
       "help dump')\n"},
      {"no path", {"check"}, "vekrec check: no PATH given"},
      {"bad jobs", {"check", "-j", "0", "a.rec"}, "--jobs: a whole number from 1 to 1024: 0"},
      {"bad shard", {"check", "--shard", "3/2", "a.rec"}, "--shard takes K/N"},
      {"-0 alone", {"check", "-0", "a.rec"}, "-0 goes with --files-from"},
      {"no edit", {"apply", "--dry-run", "a.rec"}, "no edit given"},
      {"no place", {"apply", "-e", "-Delete I1", "a.rec"}, "--out DIR, --in-place or --dry-run"},
      {"two places",
       {"apply", "-e", "-Delete I1", "--out", "o", "--dry-run", "a.rec"},
       "give one of --out DIR, --in-place and --dry-run"},
      {"empty out", {"apply", "-e", "-Delete I1", "--out", "", "a.rec"}, "--out needs the name"},
      {"backup without in-place",
       {"apply", "-e", "-Delete I1", "--dry-run", "--backup", ".b", "a.rec"},
       "--backup goes with --in-place"},
      {"today's --backup SUFFIX",
       {"apply", "-e", "-Delete I1", "--in-place", "--backup", ".orig", "a.rec"},
       "vekrec apply: --backup takes a CONTROL (none off simple never numbered t existing nil), "
       "not a suffix: .orig; for backups named NAME.orig give --suffix .orig"},
      {"a path taken for CONTROL",
       {"apply", "-e", "-Delete I1", "--in-place", "--backup", "records"},
       "(--backup without CONTROL goes before another option or after the paths)"},
      {"empty suffix",
       {"apply", "-e", "-Delete I1", "--in-place", "--suffix", "", "a.rec"},
       "--suffix takes a suffix of the file name, not empty, without '/'"},
      {"a suffix that makes records",
       {"apply", "-e", "-Delete I1", "--in-place", "--suffix", ".old.rec", "a.rec"},
       "a backup ending in .rec would be read as a record"},
      {"suffix without in-place",
       {"apply", "-e", "-Delete I1", "--dry-run", "--suffix", ".b", "a.rec"},
       "--suffix goes with --in-place"},
      {"unknown tool",
       {"apply", "-e", "-Delete I1", "-e", "-ChangPath A B", "--dry-run", "a.rec"},
       "vekrec apply: -e 2: this word names no editing tool: -ChangPath; did you mean "
       "-ChangePath?; no record was read"},
      {"argument count",
       {"apply", "-e", "-ChangePath A", "--out", "o", "a.rec"},
       "-e 1: -ChangePath takes 2 or 3 arguments"},
      {"position", {"apply", "-e", "-ChangeData I1 0 5", "--in-place", "a.rec"}, "whole number"},
      {"edit file",
       {"apply", "-f", "edits.txt", "--in-place", "a.rec"},
       "vekrec apply: edits.txt:3: this word names no editing tool: -ChangeEvnt; did you mean "
       "-ChangeEvent?"},
      {"both from standard input",
       {"apply", "-f", "-", "--files-from", "-", "--dry-run"},
       "cannot both read standard input"},
      {"standard input in place", {"apply", "-e", "-Delete I1", "--in-place", "-"},
       "vekrec apply: -: a record on standard input has no file to be written back to: save it "
       "to a file first, or use --dry-run"},
      {"standard input under --out", {"apply", "-e", "-Delete I1", "--out", "o", "-"},
       "vekrec apply: -: a record on standard input has no file to be written under --out"},
      {"unknown help", {"help", "aply"}, "vekrec help: this word names no command: aply; did you mean apply?"},
  };
  const std::string before = ReadFile(dir / "a.rec");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const RunResult r = RunVekrec(row.args, dir.path());
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find(row.err), std::string::npos) << r.err;
    // One line says it all; only a bare "vekrec" gets the usage.
    if (!row.args.empty()) {
      // Counting lines also catches a message that is right but followed by a second complaint or
      // by the usage, which the search above would let pass.
      EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
    }
    EXPECT_EQ(r.out, "");
  }
  EXPECT_EQ(ReadFile(dir / "a.rec"), before);
  // The whole listing is compared, so a folder o from --out, or a backup such as a.rec.orig, left
  // by a row that should have been refused fails here even when a.rec has its old bytes.
  EXPECT_EQ(ListDir(dir.path()), (std::vector<std::string>{"a.rec", "edits.txt"}));
}

// A folder named where vekrec reads a file of its own (an edit list, a list
// of paths, known paths, a record an edit inserts, a text form) is a file
// that cannot be read: one line and the status, nothing written, the records
// as they were.
TEST(CommandLine, FolderGivenForAFileCannotBeRead) {
  ScratchDir dir;
  WriteRecordOfRepeats(dir / "a.rec");
  // Ends the test if it fails: without the folder the rows would be about a name that does not
  // exist, and would prove nothing about folders.
  ASSERT_TRUE(std::filesystem::create_directory(dir / "d"));
  struct Row {
    std::vector<std::string> args;
    // The status depends on where the folder is named. Inside the text of an -e edit it makes the
    // command line itself refused, status 2 before any record is read; as the value of an option,
    // or as the text form given to build, it is status 1.
    int status;
    const char* err;
  } rows[] = {
      {{"apply", "-f", "d", "--dry-run", "a.rec"}, 1, "vekrec apply: d: cannot be read\n"},
      {{"apply", "-e", "insert-after d", "--dry-run", "a.rec"}, 2,
       "vekrec apply: -e 1: insert-after: d: cannot be read; no record was read\n"},
      {{"check", "--files-from", "d"}, 1, "vekrec check: --files-from d: cannot be read\n"},
      {{"check", "--known-paths", "d", "a.rec"}, 1,
       "vekrec check: --known-paths d: cannot be read\n"},
      {{"grep", "--stale", "d", "x", "a.rec"}, 1, "vekrec grep: --stale d: cannot be read\n"},
      {{"build", "d", "b.rec"}, 1, "vekrec build: d: read error\n"},
  };
  const std::string before = ReadFile(dir / "a.rec");
  for (const Row& row : rows) {
    // Three arguments are read for the trace, so a row must have at least three; a shorter one
    // would index past the end of the vector.
    SCOPED_TRACE(row.args[0] + " " + row.args[1] + " " + row.args[2]);
    const RunResult r = RunVekrec(row.args, dir.path());
    EXPECT_EQ(r.status, row.status) << r.err;
    EXPECT_EQ(r.err, row.err);
  }
  EXPECT_EQ(ReadFile(dir / "a.rec"), before);
  // b.rec must be missing: the build row names it as its output, and a read that fails must not
  // leave an empty or partial file.
  EXPECT_EQ(ListDir(dir.path()), (std::vector<std::string>{"a.rec", "d"}));
}

// The help of every command reads as the command line does: no CLI11 tags
// for the relations between options or for the rules of their values.
TEST(CommandLine, HelpShowsNoParserTags) {
  for (const char* command : {"check", "grep", "apply", "build", "dump", "diff", "salvage", "stats"}) {
    SCOPED_TRACE(command);
    const RunResult r = RunVekrec({"help", command});
    EXPECT_EQ(r.status, 0) << r.err;
    // The search heeds case and colons. TEXT may stand in the help as the name of an argument, but
    // not TEXT: with the colon, and a value may be called JOBS as long as it is not written :JOBS.
    for (const char* tag : {"Excludes", "Needs", "NONNEGATIVE", "POSITIVE", ":JOBS", ":COUNT",
                            ":DEPTH", ":TOP", "TEXT:", "NUMBER"})
      EXPECT_EQ(r.out.find(tag), std::string::npos) << tag << "\n" << r.out;
  }
}

TEST(CommandLine, HelpAndVersion) {
  struct Row {
    std::vector<std::string> args;
    // A text that standard output must contain. "vekrec 1." leaves the minor version open, so only
    // a new major version asks for a change here.
    const char* out;
  } rows[] = {
      {{"--help"}, "Usage: vekrec [OPTIONS] [COMMAND]"},
      {{"-h"}, "  apply "},
      {{"help"}, "  check "},
      {{"help", "apply"}, "Usage: vekrec apply [OPTIONS]"},
      {{"apply", "--help"}, "--in-place"},
      {{"help", "grep"}, "--exact"},
      {{"check", "-h"}, "--shard K/N"},
      {{"--version"}, "vekrec 1."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.args[0]);
    const RunResult r = RunVekrec(row.args, "");
    // Help that was asked for goes to standard output with status 0, where the bare vekrec of the
    // first test gets its usage on standard error with status 2.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(row.out), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "");
  }
  // Every command of the table is in the help.
  const RunResult help = RunVekrec({"help"}, "");
  // The two spaces before and the one after tie the match to an entry in the list of commands, so
  // that the word apply in running text does not count.
  for (const char* command : {"build", "dump", "check", "grep", "apply", "help"})
    EXPECT_NE(help.out.find(std::string("  ") + command + " "), std::string::npos) << command;
}

}  // namespace
}  // namespace vektest
