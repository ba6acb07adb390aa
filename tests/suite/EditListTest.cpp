// Edit lists as apply reads them: words split as a POSIX shell splits them,
// without expansion, and each edit checked by vekrecord's rules.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/FuzzTargets.h"
#include "run/RunParameters.h"
#include "api/EditList.h"
#include "api/ShellWords.h"
#include "run/ToolTable.h"
#include "tests/support/TestUtil.h"

namespace vektest {
namespace {

using vek::suite::ParseEditList;
using vek::suite::SplitShellWords;
using Words = std::vector<std::string>;

// The result is a list of commands, each a list of words. An unquoted line end closes a command,
// and lines that are blank or hold only a comment give none. Pieces that touch form one word, so
// a'b'"c"d is abcd, while a pair of quotes standing alone is an empty word and is kept.
TEST(ShellWords, SplitAsAShellDoes) {
  struct Row {
    const char* text;
    std::vector<Words> commands;
  } rows[] = {
      {"a b  c", {{"a", "b", "c"}}},
      {"a\tb\n\n c", {{"a", "b"}, {"c"}}},
      {"'a b' \"c d\" e\\ f", {{"a b", "c d", "e f"}}},
      {"'' \"\" x", {{"", "", "x"}}},
      {"a'b'\"c\"d", {{"abcd"}}},
      {"'it'\\''s'", {{"it's"}}},
      {"\"a \\\" \\\\ \\$ \\` \\x\"", {{"a \" \\ $ ` \\x"}}},
      {"'\\n stays'", {{"\\n stays"}}},
      {"$HOME ~ * ? `x` [a]", {{"$HOME", "~", "*", "?", "`x`", "[a]"}}},
      {"# a comment\na # another\nb#c", {{"a"}, {"b#c"}}},
      {"a \\\nb", {{"a", "b"}}},
      {"'line\nend' x", {{"line\nend", "x"}}},
      {"a\r\nb\r\n", {{"a"}, {"b"}}},
      {"'a\r'\n", {{"a\r"}}},
      {"", {}},
      {"  \n# only\n", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    const vek::suite::ShellSplit s = SplitShellWords(row.text);
    EXPECT_EQ(s.error, "");
    std::vector<Words> got;
    for (const auto& c : s.commands) got.push_back(c.words);
    EXPECT_EQ(got, row.commands);
  }
}

// What a shell would treat as an operator is refused instead of being taken as a plain character,
// so a line cannot mean one thing here and another in a shell.
TEST(ShellWords, RefusesWhatAShellWouldReadOtherwise) {
  struct Row {
    // A std::string and not a const char*, because the last row holds a NUL byte: its length, 3,
    // is given outright, where a C string would end after the a.
    std::string text;
    int line;
    const char* error;
  } rows[] = {
      {"a\n'open", 2, "a single quote is not closed"},
      {"\"open\nstill", 1, "a double quote is not closed"},
      {"a \\", 1, "the text ends with a backslash"},
      {"a; b", 1, "the character ; must be quoted"},
      {"x\ny | z", 2, "the character | must be quoted"},
      {"a > b", 1, "the character > must be quoted"},
      {std::string("a\0b", 3), 1, "a NUL byte"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    const vek::suite::ShellSplit s = SplitShellWords(row.text);
    EXPECT_NE(s.error.find(row.error), std::string::npos) << s.error;
    EXPECT_EQ(s.error_line, row.line);
    EXPECT_TRUE(s.commands.empty());
  }
}

TEST(EditList, TakesTheEditingToolsAsVekrecordDoes) {
  // The last argument makes the origin carry a line number. The lines have no blanks between them,
  // so edit k comes from line k + 1, and edits[5] is edits.txt:6.
  const auto r = ParseEditList(
      "-ChangePath A B\n"
      "-ChangePath A B I1\n"
      "-ChangeSubPath 'Customer Dialog' Client\n"
      "-ChangeData F3 1 43\n"
      "-ChangeData F3 0007 '-1'\n"
      "-ChangeEvent B1 Click\n"
      "-Delete F12\n"
      "-DeleteSubPath /Notes\n"
      "-ChangeDataString Doe \"\"\n",
      "edits.txt", true);
  ASSERT_EQ(r.error, "");
  // Fatal, because the checks below index up to edits[8].
  ASSERT_EQ(r.edits.size(), 9u);
  EXPECT_EQ(r.edits[0].tool, vek::kToolChangePath);
  // An ident left out stays unset, which is not the same as an empty one; the second line gives I1
  // and sets it.
  EXPECT_FALSE(r.edits[0].variables._PIdent.has_value());
  EXPECT_EQ(r.edits[1].variables._PIdent.value_or(""), "I1");
  EXPECT_EQ(r.edits[2].variables._PFindPath.value_or(""), "Customer Dialog");
  EXPECT_EQ(r.edits[3].variables._PDataPos, 1);
  // Leading zeros are allowed and the number is read as decimal: 0007 is position 7.
  EXPECT_EQ(r.edits[4].variables._PDataPos, 7);
  EXPECT_EQ(r.edits[4].variables._PNewData.value_or(""), "-1");
  EXPECT_EQ(r.edits[8].variables._PNewString, "");
  EXPECT_EQ(r.edits[5].origin, "edits.txt:6");
  // Text() writes the words anew rather than repeating the line: quotes go only where a word needs
  // them, so Client stays bare, and the empty word typed as "" comes back as ''.
  EXPECT_EQ(r.edits[2].Text(), "-ChangeSubPath 'Customer Dialog' Client");
  EXPECT_EQ(r.edits[8].Text(), "-ChangeDataString Doe ''");
}

TEST(EditList, RefusesWhatVekrecordRefuses) {
  struct Row {
    const char* text;
    const char* error;
  } rows[] = {
      {"-ChangPath A B", "edits.txt:1: this word names no editing tool: -ChangPath; did you mean "
                         "-ChangePath?"},
      {"ChangeEvent X Y", "did you mean -ChangeEvent?"},
      {"-Bogus", "this word names no editing tool: -Bogus"},
      {"\n-Check", "edits.txt:2: -Check reads a record and changes nothing"},
      {"-FindCmd Dialog", "-FindCmd reads a record"},
      {"-ChangePath A", "-ChangePath takes 2 or 3 arguments (OLD NEW [IDENT]), not 1"},
      {"-ChangePath A B C D", "not 4"},
      {"-Delete", "-Delete takes 1 argument (IDENT), not 0"},
      {"-ChangeEvent I1", "-ChangeEvent takes 2 arguments (IDENT EVENT), not 1"},
      {"-ChangeData I1 0 5", "the position of -ChangeData is not a whole number of at least 1"},
      {"-ChangeData I1 x 5", "at least 1 (1 is the first data item): x"},
      {"-ChangeData I1 +1 5", "+1"},
      {"-ChangeData I1 '' 5", "at least 1"},
      {"-Delete I1\n-Delete I2 I3", "edits.txt:2: -Delete takes 1 argument"},
      {"-Delete 'I1", "edits.txt:1: a single quote is not closed"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    const auto r = ParseEditList(row.text, "edits.txt", true);
    EXPECT_NE(r.error.find(row.error), std::string::npos) << r.error;
    // A list is taken whole or not at all: -Delete I1 is a good edit, but the fault on the line
    // after it leaves no edits.
    EXPECT_TRUE(r.edits.empty());
  }
  // An -e argument names itself, without a line.
  EXPECT_EQ(ParseEditList("-Delete", "-e 2", false).error,
            "-e 2: -Delete takes 1 argument (IDENT), not 0");
}

// Every editing row of the tool table is an edit of the lists, its count
// and its synopsis as the row gives them: one argument too many is refused
// with the row's own words.
TEST(EditList, EveryEditingRowOfTheToolTableIsAnEdit) {
  std::vector<vek::ToolRow> rows;
  for (const vek::ToolRow& r : vek::ToolOptions())
    if (r.writes_target) rows.push_back(r);
  for (const vek::ToolRow& r : vek::SelectorEdits()) rows.push_back(r);
  // The count is fixed so that a row added to or dropped from either table shows up here; change
  // it together with the tables.
  ASSERT_EQ(rows.size(), 14u);
  for (const vek::ToolRow& row : rows) {
    SCOPED_TRACE(row.word);
    std::string line = row.word;
    // Arguments that every row accepts: a position, a path, an event, and
    // a file of one interaction line for the insert edits.
    for (int k = 0; k < row.required; ++k) line += " 1";
    // Stands in for reading a file: whatever name it is given, here the word 1, it hands back one
    // interaction line and reports success, so the insert edits need no file on disk.
    const auto read = [](const std::string&, std::string* bytes, std::string*) {
      *bytes = "{\"kind\":\"interaction\",\"ident\":\"C1\",\"path\":\"W/Yes\","
               "\"event\":\"Click\",\"data\":[]}\n";
      return true;
    };
    const auto ok = ParseEditList(line, "-e 1", false, read);
    ASSERT_EQ(ok.error, "") << line;
    ASSERT_EQ(ok.edits.size(), 1u);
    EXPECT_EQ(ok.edits[0].kind, row.edit);
    EXPECT_EQ(ok.edits[0].tool, row.tool_mode);
    // The line already holds the required words, so the loop adds only the rest. For -ChangePath,
    // with 2 required and 1 optional, that makes 4, and the message must read "takes 2 or 3
    // arguments (OLD NEW [IDENT]), not 4".
    const int too_many = row.required + row.optional + 1;
    for (int k = row.required; k < too_many; ++k) line += " 1";
    // A row with an empty synopsis gets no brackets at all in the message.
    const std::string synopsis =
        *row.synopsis != '\0' ? std::string(" (") + row.synopsis + ")" : std::string();
    const std::string takes = row.optional == 0
                                  ? std::to_string(row.required)
                                  : std::to_string(row.required) + " or " +
                                        std::to_string(row.required + row.optional);
    // The noun follows the largest count allowed, so it is singular only for a row that takes at
    // most one argument.
    const std::string noun = row.required + row.optional == 1 ? " argument" : " arguments";
    EXPECT_EQ(ParseEditList(line, "-e 1", false, read).error,
              "-e 1: " + std::string(row.word) + " takes " + takes + noun + synopsis + ", not " +
                  std::to_string(too_many));
  }
}

// The edit lists' fuzz target over its committed corpus: what it accepts
// reads back word for word (the target aborts otherwise).
TEST(EditList, FuzzCorpusReadsBack) {
  const std::filesystem::path folder =
      std::filesystem::path(VEK_SOURCE_DIR) / "fuzz/corpus/edit_list";
  // A missing folder makes the iterator throw, which fails the test; an empty one passes without a
  // single call.
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string s = ReadFile(entry.path());
    // The size is passed along because an input may hold NUL bytes, at which a C string would
    // stop.
    vekfuzz::EditList(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
  }
}

}  // namespace
}  // namespace vektest
