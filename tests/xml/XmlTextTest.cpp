// The escaping of dump texts and the attribute form of record texts.
#include "xml/XmlText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
  std::string in;
  std::string out;
};

TEST(EscapeXmlText, ReplacesTheFiveCharactersAmpersandFirst) {
  const Case cases[] = {
      {"", ""},
      {"plain text/Path 1", "plain text/Path 1"},
      {"<>&'\"", "&lt;&gt;&amp;&apos;&quot;"},
      {"&amp;", "&amp;amp;"},
      {"a<b", "a&lt;b"},
      // Nothing else is touched: controls, tabs, bytes above ASCII.
      {std::string("\t\x01\xE9\xC3\xA9", 5), std::string("\t\x01\xE9\xC3\xA9", 5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    VEKUnicodeString s(c.in.data(), c.in.size());
    EscapeXmlText(s);
    EXPECT_EQ(s.bytes(), c.out);
  }
}

TEST(XmlAttributeText, EscapesConvertsAndReplacesForbiddenCharacters) {
  const Case cases[] = {
      {"", ""},
      {"Win/OK Button_1", "Win/OK Button_1"},
      {"<>&'\"", "&lt;&gt;&amp;&apos;&quot;"},
      // Valid UTF-8 passes; a byte outside a valid sequence is Latin-1.
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"caf\xE9", "caf\xC3\xA9"},
      {"\xFF", "\xC3\xBF"},
      {"\xC3", "\xC3\x83"},  // cut sequence
      // Tab, line feed and carriage return go out as character references
      // so that a parser keeps them; other C0 controls, U+FFFE and U+FFFF
      // become U+FFFD.
      {"a\tb\nc\rd", "a&#9;b&#10;c&#13;d"},
      {std::string("a\0b", 3), "a\xEF\xBF\xBD" "b"},
      {"\x01\x1F", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"x\xEF\xBF\xBEy\xEF\xBF\xBF", "x\xEF\xBF\xBDy\xEF\xBF\xBD"},
      {"\xEF\xBF\xBD", "\xEF\xBF\xBD"},
      {"\x7F", "\x7F"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(vek::XmlAttributeText(c.in), c.out);
  }
}

TEST(HasXmlForbiddenChar, FindsControlsAndNonCharacters) {
  const struct {
    std::string in;
    bool forbidden;
  } cases[] = {
      {"", false},
      {"abc", false},
      {"a\tb\r\n", false},
      {"\xE9\xFF", false},  // Latin-1 characters
      {"\xC3\xA9", false},
      {std::string("\0", 1), true},
      {"\x1B", true},
      {"\xEF\xBF\xBE", true},
      {"\xEF\xBF\xBF", true},
      {"\xEF\xBF", false},  // two Latin-1 characters, not U+FFFF
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(vek::HasXmlForbiddenChar(c.in), c.forbidden);
  }
}

}  // namespace
