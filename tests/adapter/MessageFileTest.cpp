// The message file format, and the file that ships with the program.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/VEKMsgCatalog.h"
#include "run/ToolTable.h"
#include "tests/support/Programs.h"
#include "tests/support/TestUtil.h"

namespace vektest {
namespace {

using Messages = std::map<std::string, std::string>;

TEST(MessageFileFormat, Parses) {
  struct Row {
    const char* name;
    const char* text;
    Messages messages;
    std::vector<int> bad;
  } rows[] = {
      {"plain", "A = one two  \n", {{"A", "one two"}}, {}},
      {"comments_and_blanks", "# c\n\n   # c\nA=x\n", {{"A", "x"}}, {}},
      {"quoted_keeps_blanks", "Error.0 = \"E: \"\n", {{"Error.0", "E: "}}, {}},
      {"quoted_escapes", "A = \"a\\\"b\\\\c\\nd\\te\"\n",
       {{"A", "a\"b\\c\nd\te"}}, {}},
      {"empty_value", "A =\n", {{"A", ""}}, {}},
      {"block", "U <<\nline 1\n\n  # kept\n>>\nB = b\n",
       {{"U", "line 1\n\n  # kept"}, {"B", "b"}}, {}},
      {"empty_block", "U <<\n>>\n", {{"U", ""}}, {}},
      {"crlf", "A = x\r\nU <<\r\ny\r\n>>\r\n", {{"A", "x"}, {"U", "y"}}, {}},
      {"later_wins", "A = 1\nA = 2\n", {{"A", "2"}}, {}},
      {"no_final_newline", "A = x", {{"A", "x"}}, {}},
      {"bad_lines", "just words\n= x\nA \"x\"\nB = \"open\nC = ok\n",
       {{"C", "ok"}}, {1, 2, 3, 4}},
      {"bad_escape", "A = \"\\q\"\n", {}, {1}},
      {"unclosed_block", "A = 1\nU <<\nB = 2\n", {{"A", "1"}}, {2}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Messages messages;
    std::vector<int> bad;
    vek::ParseMessageFile(row.text, &messages, &bad);
    EXPECT_EQ(messages, row.messages);
    EXPECT_EQ(bad, row.bad);
  }
}

// Every message the program uses is in the shipped file, and nothing in it
// is skipped as not understood.
TEST(ShippedMessageFile, HoldsEveryMessageInUse) {
  setenv("VEK_MSG_PATH", MessageFolder().c_str(), 1);
  VEKMsgCatalog catalog;
  ASSERT_EQ(catalog.LoadMsgCatalog("VEKRecordTools", nullptr, nullptr), 1);
  EXPECT_EQ(catalog.Path(), MessageFolder() + "/VEKRecordTools.VEKNls");
  EXPECT_EQ(catalog.BadLines(), std::vector<int>{});
  for (const char* key : {"Usage", "Error.0", "Error.1", "Error.6",
                          "Error.7", "Error.8", "Error.9", "Error.10",
                          "Error.11", "Error.12", "Error.13", "Error.14",
                          "Error.15", "Error.16", "Error.99"}) {
    const std::string* text = catalog.Find(key);
    ASSERT_NE(text, nullptr) << key;
    EXPECT_FALSE(text->empty()) << key;
    int found = 0;
    VEKUnicodeString built = VEKMsgCatalog::BuildMessage(
        "VEKRecordTools", key, nullptr, 0, VEKUnicodeString("default"), &found);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(built.bytes(), *text);
  }
  int found = 1;
  EXPECT_EQ(VEKMsgCatalog::BuildMessage("VEKRecordTools", "Error.5", nullptr, 0,
                                        VEKUnicodeString("default"), &found)
                .bytes(),
            "default");
  EXPECT_EQ(found, 0);
  // A catalog name is a file name, never a path.
  VEKMsgCatalog other;
  EXPECT_EQ(other.LoadMsgCatalog("../vekrecord/VEKRecordTools", nullptr,
                                 nullptr),
            0);
  unsetenv("VEK_MSG_PATH");
}

// The usage text and the error that lists the tools are written for
// readers, in the message file; they name every row of the tool table,
// with its synopsis, in the table's order, so that a new tool cannot be
// left out of them.
TEST(ShippedMessageFile, NamesEveryToolOfTheTable) {
  setenv("VEK_MSG_PATH", MessageFolder().c_str(), 1);
  VEKMsgCatalog catalog;
  ASSERT_EQ(catalog.LoadMsgCatalog("VEKRecordTools", nullptr, nullptr), 1);
  const std::string* usage = catalog.Find("Usage");
  const std::string* no_tool = catalog.Find("Error.7");
  ASSERT_NE(usage, nullptr);
  ASSERT_NE(no_tool, nullptr);
  std::string listed;
  std::size_t last = 0;
  for (const vek::ToolRow& row : vek::ToolOptions()) {
    SCOPED_TRACE(row.word);
    std::string line = std::string("\n  ") + row.word;
    if (*row.synopsis != '\0') line += std::string(" ") + row.synopsis;
    line += "  ";
    const std::size_t at = usage->find(line);
    ASSERT_NE(at, std::string::npos);
    EXPECT_GT(at, last);  // in the table's order
    last = at;
    listed += (listed.empty() ? "" : ", ") + std::string(row.word);
  }
  EXPECT_NE(no_tool->find(listed + "."), std::string::npos) << *no_tool;
  unsetenv("VEK_MSG_PATH");
}

}  // namespace
}  // namespace vektest
