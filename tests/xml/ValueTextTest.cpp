// The value texts of the text form: hexadecimal and attribute texts (the
// number texts: tests/record/NumberTextTest.cpp).
#include <gtest/gtest.h>

#include <string>

#include "xml/XmlText.h"
#include "xml/HexText.h"

namespace vek::textform {
namespace {

TEST(HexText, DecodeTable) {
  struct Row {
    const char* text;
    bool ok;
    std::string bytes;
  };
  // Whitespace may stand between pairs but not inside one: " 41 42\n43\t" decodes to ABC, while "4
  // 1" fails, as does an odd number of digits.
  const Row rows[] = {
      {"", true, ""},
      {"4142", true, "AB"},
      {"4d01ff00", true, std::string("\x4D\x01\xFF\x00", 4)},
      {" 41 42\n43\t", true, "ABC"},
      {"414", false, ""},
      {"4 1", false, ""},
      {"4G", false, ""},
      {"0x41", false, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    std::string out, error;
    EXPECT_EQ(DecodeHex(row.text, &out, &error), row.ok) << error;
    if (row.ok) {
      EXPECT_EQ(out, row.bytes);
    }
  }
  std::string hex;
  // The length is passed because the bytes begin with a zero, where construction from the bare
  // literal would stop and give an empty string.
  AppendHex(&hex, std::string("\x00\x7F\x80\xFF", 4));
  EXPECT_EQ(hex, "007F80FF");
}

TEST(AttributeText, PlainAndPrintable) {
  struct Row {
    std::string bytes;
    bool plain;
    bool printable;
  };
  // Plain and printable differ only in the row with tab, line feed and carriage return, which is
  // plain but not printable; bytes that are not valid UTF-8 are neither.
  const Row rows[] = {
      {"", true, true},
      {"Win/OK", true, true},
      {"caf\xC3\xA9", true, true},
      {"a\tb\nc\rd", true, false},
      {std::string("a\0b", 3), false, false},
      {"a\x1F", false, false},
      {"\xE9", false, false},              // Latin-1, not UTF-8
      {"\xC0\xAF", false, false},          // overlong
      {"\xED\xA0\x80", false, false},      // surrogate
      {"\xEF\xBF\xBE", false, false},      // U+FFFE
      {"\xEF\xBF\xBD", true, true},        // U+FFFD is allowed
      {"\xF4\x8F\xBF\xBF", true, true},    // U+10FFFF
  };
  for (const Row& row : rows) {
    std::string hex;
    AppendHex(&hex, row.bytes);
    SCOPED_TRACE(hex);
    EXPECT_EQ(IsPlainText(row.bytes), row.plain);
    EXPECT_EQ(IsPrintableText(row.bytes), row.printable);
  }
  std::string out;
  // Tab, line feed and carriage return must become references, since an XML parser reads the raw
  // characters in an attribute as spaces.
  AppendAttributeText(&out, "<a & b>\"'\t\n\r");
  EXPECT_EQ(out, "&lt;a &amp; b&gt;&quot;&apos;&#9;&#10;&#13;");
}

TEST(AttributeText, DisplayTextIsWhatTheDumpShows) {
  EXPECT_EQ(DisplayText("I1"), "I1");
  EXPECT_EQ(DisplayText(std::string("ab\0cd", 5)), "ab");
  EXPECT_EQ(DisplayText("\xE9t\xE9"), "\xC3\xA9t\xC3\xA9");
  // The literals are split because a hex escape takes in every hex digit after it, and b is one.
  EXPECT_EQ(DisplayText("a\x01" "b"), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(DisplayText("\xEF\xBF\xBF"), "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace vek::textform
