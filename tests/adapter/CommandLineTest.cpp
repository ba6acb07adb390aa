// The option table, end to end through vekrecord: which command lines run a
// tool, and which are refused with which message.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/Programs.h"
#include "tests/support/TestUtil.h"

namespace vektest {
namespace {

enum class Expect {
  kRan,           // the engine ran (status 0); a target was written when named
  kRanNoMatch,    // the engine ran and nothing met the tool's condition (4)
  kHelp,          // the usage text alone on standard output, status 0
  kUsageRefused,  // the usage text alone on standard error, status 2
  kError,         // error number alone on standard error, status 2
  kErrorUsage,    // error number and the usage text on standard error, status 2
};

struct Case {
  const char* name;
  std::vector<std::string> args;
  Expect expect;
  int error = 0;
  const char* extra = nullptr;
  const char* target = nullptr;  // expected to exist after a run
  const char* trace = nullptr;   // expected in the traced output of a run
};

const char kRec[] = "session.rec";

const Case kCases[] = {
    // Help words win anywhere, even over a complete command line.
    {"no_arguments", {}, Expect::kUsageRefused},
    {"help_alone", {"-help"}, Expect::kHelp},
    {"h_after_valid_line", {"-Check", "-s", kRec, "-h"}, Expect::kHelp},
    {"question_mark", {"-?", "-Delete"}, Expect::kHelp},
    {"help_as_tool_argument", {"-FindPath", "-help", "-s", kRec},
     Expect::kHelp},

    // Argument counts at both bounds of every kind of row.
    {"check_4", {"-Check", "-s", kRec}, Expect::kRan},
    {"check_5_after", {"-Check", "-s", kRec, "extra"}, Expect::kErrorUsage, 99,
     "\"extra\" is a word too many"},
    {"check_5_before", {"extra", "-Check", "-s", kRec}, Expect::kErrorUsage,
     99, "\"extra\" is a word too many"},
    {"findpath_5", {"-FindPath", "Main/Dialog/OK", "-s", kRec}, Expect::kRan,
     0, nullptr, nullptr, "Analyse _PFindPath= Main/Dialog/OK _PFindPathLg= 14\n"},
    {"findpath_4", {"-s", kRec, "-FindPath"}, Expect::kErrorUsage, 99,
     "-FindPath takes 1 word after it, 0 are given"},
    {"findpath_6", {"-FindPath", "a", "b", "-s", kRec}, Expect::kErrorUsage,
     99, "\"b\" is a word too many"},
    {"findcmd_5", {"-FindCmd", "Dialog", "-s", kRec}, Expect::kRan},
    {"changepath_7", {"-ChangePath", "a", "-s", kRec, "-d", "out.rec"},
     Expect::kErrorUsage, 99, "-ChangePath takes 2 or 3 words after it, 1 is given"},
    {"changepath_8", {"-ChangePath", "a", "bb", "-s", kRec, "-d", "out.rec"},
     Expect::kRanNoMatch, 0, nullptr, "out.rec",
     "Analyse _PFindPath= a _PFindPathLg= 1\n"
     "Analyse _PNewPath= bb _PNewPathLg= 2\n"},
    {"changepath_9", {"-s", kRec, "-d", "out.rec", "-ChangePath", "a", "b",
                      "I1"},
     Expect::kRanNoMatch, 0, nullptr, "out.rec"},
    // The optional ident misplaced before -s: "-s" becomes the ident, which
    // no interaction has.
    {"misplaced_optional_ident", {"-ChangePath", "Main/Dialog/OK", "Main/New", "-s",
                                  kRec, "-d", "out.rec"},
     Expect::kRanNoMatch, 0, nullptr, "out.rec"},
    {"changepath_10", {"-ChangePath", "a", "b", "I1", "-s", kRec, "-d",
                       "out.rec", "x"},
     Expect::kErrorUsage, 99, "\"x\" is a word too many"},
    {"changesubpath_8", {"-ChangeSubPath", "a", "b", "-s", kRec, "-d",
                         "out.rec"},
     Expect::kRan, 0, nullptr, "out.rec"},
    {"changesubpath_9", {"-ChangeSubPath", "a", "b", "c", "-s", kRec, "-d",
                         "out.rec"},
     Expect::kErrorUsage, 99, "\"c\" is a word too many"},
    {"changedata_9", {"-ChangeData", "I1", "2", "7", "-s", kRec, "-d",
                      "out.rec"},
     Expect::kRan, 0, nullptr, "out.rec"},
    {"changedata_8", {"-ChangeData", "I1", "2", "-s", kRec, "-d", "out.rec"},
     Expect::kErrorUsage, 99, "-ChangeData takes 3 words after it, 2 are given"},
    {"changeevent_8", {"-ChangeEvent", "I1", "Ev", "-s", kRec, "-d",
                       "out.rec"},
     Expect::kRan, 0, nullptr, "out.rec"},
    {"changeevent_7", {"-ChangeEvent", "I1", "-s", kRec, "-d", "out.rec"},
     Expect::kErrorUsage, 99, "-ChangeEvent takes 2 words after it, 1 is given"},
    {"delete_7", {"-Delete", "I1", "-s", kRec, "-d", "out.rec"}, Expect::kRan,
     0, nullptr, "out.rec"},
    {"delete_8", {"-Delete", "I1", "I2", "-s", kRec, "-d", "out.rec"},
     Expect::kErrorUsage, 99, "\"I2\" is a word too many"},
    {"deletesubpath_7", {"-DeleteSubPath", "OK", "-s", kRec, "-d", "out.rec"},
     Expect::kRan, 0, nullptr, "out.rec"},
    {"changedatastring_8", {"-ChangeDataString", "Smith", "Jones", "-s", kRec,
                            "-d", "out.rec"},
     Expect::kRan, 0, nullptr, "out.rec"},

    // The earlier row wins, wherever its option stands; its count applies.
    {"findpath_row_before_delete", {"-Delete", "-FindPath", "-s", kRec},
     Expect::kRanNoMatch, 0, nullptr, nullptr,
     "Analyse _PFindPath= -s _PFindPathLg= 2\n"},
    {"check_row_before_delete", {"-Delete", "I1", "-Check", "-s", kRec},
     Expect::kErrorUsage, 99, "\"-Delete\" is a word too many"},

    // Errors come in the order 1, then the source, then 7, then 99.
    {"no_source_before_count", {"-Check"}, Expect::kErrorUsage, 1},
    {"no_source_before_tool", {"-Nothing", "x"}, Expect::kErrorUsage, 1},
    {"s_without_word", {"-Check", "-s"}, Expect::kErrorUsage, 1},
    {"no_tool", {"-s", kRec}, Expect::kErrorUsage, 7},
    {"no_tool_before_count", {"-s", kRec, "a", "b", "c", "d", "e", "f", "g"},
     Expect::kErrorUsage, 7},
    {"source_before_tool", {"-s", "missing"}, Expect::kError, 6, "missing"},
    {"source_before_count", {"-s", "missing", "-Check", "x"}, Expect::kError, 6,
     "missing"},
    {"long_source", {"-source", kRec, "-Check"}, Expect::kRan},
    {"s_last_falls_back_to_source", {"-source", kRec, "-s"},
     Expect::kErrorUsage, 7},

    // A tool option so close to the end that required arguments are left
    // out is refused like a wrong count.
    {"required_argument_cut_off", {"-s", kRec, "x", "-FindPath"},
     Expect::kErrorUsage, 99, "-FindPath takes 1 word after it, 0 are given"},
    {"required_arguments_cut_off", {"-s", kRec, "-d", "out.rec", "x",
                                    "-ChangeEvent", "-Delete"},
     Expect::kErrorUsage, 99, "-ChangeEvent takes 2 words after it, 0 are given"},

    // The target.
    {"editing_without_d", {"-Delete", "I1", "-s", kRec, "x", "y"},
     Expect::kErrorUsage, 9},
    {"editing_without_d_or_its_words", {"-ChangePath", "a", "b", "-s", kRec},
     Expect::kErrorUsage, 99, "-d TARGET is missing: this tool writes a new record"},
    {"d_without_name", {"-Delete", "I1", "-s", kRec, "x", "-d"},
     Expect::kError, 9},
    {"d_with_empty_name", {"-Delete", "I1", "-s", kRec, "-d", ""},
     Expect::kError, 9},
    {"target_alone", {"-Delete", "I1", "-s", kRec, "-target", "out.rec"},
     Expect::kRan, 0, nullptr, "out.rec"},
    {"d_wins_over_target", {"-ChangePath", "a", "b", "-s", kRec, "-d",
                            "out.rec", "-target"},
     Expect::kRanNoMatch, 0, nullptr, "out.rec"},
    {"d_last_falls_back_to_target", {"-ChangePath", "a", "b", "-s", kRec,
                                     "-target", "out.rec", "-d"},
     Expect::kRanNoMatch, 0, nullptr, "out.rec"},
    {"target_is_source", {"-Delete", "I1", "-s", kRec, "-d", kRec},
     Expect::kError, 10, kRec},
    {"target_exists", {"-Delete", "I1", "-s", kRec, "-d", "existing.rec"},
     Expect::kError, 10, "existing.rec"},
    {"target_folder_missing", {"-Delete", "I1", "-s", kRec, "-d",
                               "nodir/out.rec"},
     Expect::kError, 11, "nodir"},
    {"target_folder_is_a_file", {"-Delete", "I1", "-s", kRec, "-d",
                                 "session.rec/out.rec"},
     Expect::kError, 11, "session.rec"},
    {"target_longer_than_any_path", {"-Delete", "I1", "-s", kRec, "-d",
                                     std::string(5000, 'a')},
     Expect::kError, 15},
    {"target_name_too_long_for_its_folder", {"-Delete", "I1", "-s", kRec, "-d",
                                             std::string(300, 'a')},
     Expect::kError, 15},
    {"target_is_a_folder", {"-Delete", "I1", "-s", kRec, "-d", "."},
     Expect::kError, 10, "."},
    {"target_is_standard_output", {"-Delete", "I1", "-s", kRec, "-d", "-"},
     Expect::kError, 14},
    // A name that is an option word is a slip of the line, never a file.
    {"option_word_as_target", {"-ChangeEvent", "I1", "-d", "-s", kRec, "-d",
                               "x.rec"},
     Expect::kError, 16, "-s"},
    {"tool_word_as_source", {"-s", "-Check"}, Expect::kError, 16, "-Check"},

    // Words that name nothing are named, with the nearest known word.
    {"misspelt_tool", {"-Chek", "-s", kRec}, Expect::kErrorUsage, 13,
     "-Chek; did you mean -Check?"},
    {"tool_in_lower_case", {"-s", kRec, "-findpath", "x"}, Expect::kErrorUsage,
     13, "-findpath; did you mean -FindPath?"},
    {"unknown_option_beside_a_tool", {"-Check", "-s", kRec, "-verbose"},
     Expect::kErrorUsage, 13, "-verbose"},
    {"dash_word_as_a_tool_argument", {"-ChangeData", "I1", "1", "-5", "-s", kRec,
                                      "-d", "out.rec"},
     Expect::kRan, 0, nullptr, "out.rec"},
    {"double_dash_help", {"-Check", "--help"}, Expect::kHelp},

    // The position of -ChangeData: a whole number of at least 1, alone.
    {"position_0", {"-ChangeData", "I1", "0", "7", "-s", kRec, "-d", "out.rec"},
     Expect::kError, 12, "0"},
    {"position_negative", {"-ChangeData", "I1", "-1", "7", "-s", kRec, "-d",
                           "out.rec"},
     Expect::kError, 12, "-1"},
    {"position_with_a_letter", {"-ChangeData", "I1", "1x", "7", "-s", kRec, "-d",
                                "out.rec"},
     Expect::kError, 12, "1x"},
    {"position_in_words", {"-ChangeData", "I1", "zero", "7", "-s", kRec, "-d",
                           "out.rec"},
     Expect::kError, 12, "zero"},
    {"position_with_sign", {"-ChangeData", "I1", "+1", "7", "-s", kRec, "-d",
                            "out.rec"},
     Expect::kError, 12, "+1"},
    {"position_with_blank", {"-ChangeData", "I1", " 1", "7", "-s", kRec, "-d",
                             "out.rec"},
     Expect::kError, 12, " 1"},
    {"position_empty", {"-ChangeData", "I1", "", "7", "-s", kRec, "-d", "out.rec"},
     Expect::kError, 12, ""},
    {"position_beyond_the_items", {"-ChangeData", "I1", "99999999999", "7", "-s",
                                   kRec, "-d", "out.rec"},
     Expect::kRanNoMatch, 0, nullptr, "out.rec"},
};

// Names the row in test listings instead of dumping its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class CommandLineTest : public ::testing::TestWithParam<Case> {};

TEST_P(CommandLineTest, RunsOrRefuses) {
  const Case& c = GetParam();
  ScratchDir dir;
  WriteSmallRecord(dir / kRec);
  WriteFile(dir / "existing.rec", "not a record");
  const std::string existing_before = ReadFile(dir / "existing.rec");

  RunResult r = RunVekrecord(c.args, dir.path(), {"VEK_TRACE=RecordDebug"});
  SCOPED_TRACE("stdout:\n" + r.out + "\nstderr:\n" + r.err);

  switch (c.expect) {
    case Expect::kRan:
    case Expect::kRanNoMatch:
      EXPECT_EQ(r.status, c.expect == Expect::kRan ? 0 : 4);
      // Traces go to standard error, never among the output.
      EXPECT_NE(r.err.find(" open source fd = "), std::string::npos);
      EXPECT_EQ(r.out.find(" open source fd = "), std::string::npos);
      EXPECT_EQ(r.out.find("Error"), std::string::npos);
      if (c.target != nullptr) {
        EXPECT_TRUE(PathExists(dir / c.target));
      }
      if (c.trace != nullptr) {
        std::size_t at = r.err.find(c.trace);
        ASSERT_NE(at, std::string::npos);
        // The tool variables are traced before the source is opened.
        EXPECT_LT(at, r.err.find(" open source fd = "));
      }
      break;
    case Expect::kHelp:
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.out, UsageText());
      EXPECT_EQ(r.err, "");
      break;
    case Expect::kUsageRefused:
      EXPECT_EQ(r.status, 2);
      EXPECT_EQ(r.err, UsageText());
      break;
    case Expect::kError:
      EXPECT_EQ(r.status, 2);
      EXPECT_EQ(r.err, ErrorText(c.error, c.extra));
      break;
    case Expect::kErrorUsage:
      EXPECT_EQ(r.status, 2);
      EXPECT_EQ(r.err, ErrorText(c.error, c.extra) + UsageText());
      break;
  }
  if (c.expect != Expect::kRan && c.expect != Expect::kRanNoMatch) {
    // A refused line reads and writes nothing, and prints nothing on
    // standard output: a pipe after it sees no stray text.
    EXPECT_EQ(ListDir(dir.path()),
              (std::vector<std::string>{"existing.rec", kRec}));
    if (c.expect != Expect::kHelp) {
      EXPECT_EQ(r.out, "");
    }
  }
  EXPECT_EQ(ReadFile(dir / "existing.rec"), existing_before);
}

INSTANTIATE_TEST_SUITE_P(OptionTable, CommandLineTest,
                         ::testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.name; });

// Every word of the usage text that a user needs is there: the ten tools
// with their arguments, the options, the record folders, the environment
// and the exit statuses.
TEST(UsageText, NamesEverythingAUserNeeds) {
  const std::string usage = UsageText();
  for (const char* word :
       {"-Check", "-FindPath PATH", "-FindCmd TEXT", "-ChangePath OLD NEW [IDENT]",
        "-ChangeSubPath OLD NEW", "-ChangeData IDENT POS VALUE",
        "-ChangeEvent IDENT EVENT", "-Delete IDENT", "-DeleteSubPath TEXT",
        "-ChangeDataString OLD NEW", "-s SOURCE", "-source", "-d TARGET",
        "-target", "-help", "-h", "-?", "--help", "--version", "capture.rec",
        "NAME.rec", "../InputData/", "WKZ_RPV_IN", "VEK_TRACE", "Exit status",
        "  0 ", "  1 ", "  2 ", "  3 ", "  4 ", "first OLD"}) {
    EXPECT_NE(usage.find(word), std::string::npos) << word;
  }
}

}  // namespace
}  // namespace vektest
