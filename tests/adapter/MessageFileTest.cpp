// The message file format, and the file that ships with the program.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/VEKMsgCatalog.h"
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

}  // namespace
}  // namespace vektest
