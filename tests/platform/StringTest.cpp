// VEKString and VEKUnicodeString: the rules the callers rely on.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "platform/VEKString.h"
#include "platform/VEKUnicodeString.h"

namespace {

// A null C string counts as empty text in the constructor, in assignment and in Append, so a
// caller may hand one on without testing it first. The sum leaves its left operand alone: s still
// compares equal to "ab" after t has been built from it.
TEST(VEKString, BuildingAndComparing) {
  VEKString empty(static_cast<const char*>(nullptr));
  EXPECT_EQ(empty.length(), 0);
  EXPECT_STREQ(empty.CastToCharPtr(), "");
  VEKString s("abc");
  s = nullptr;
  EXPECT_EQ(s.length(), 0);
  s = "ab";
  VEKString t = s + "cd" + VEKString("ef");
  t += "g";
  // Append can be chained, and its second argument limits the bytes taken: only the "h" of "hi"
  // goes in, so ab, cd, ef, g and h make eight.
  t.Append(nullptr).Append("hi", 1);
  EXPECT_EQ(t.str(), "abcdefgh");
  EXPECT_EQ(t.GetLengthInChar(), 8);
  EXPECT_EQ(s.Compare(VEKString("ab")), 0);
  EXPECT_EQ(s.compare(VEKString("ab")), 0);
  EXPECT_NE(s.Compare(VEKString("abc")), 0);
  // NULs are bytes like any other; the C view ends at the first.
  VEKString nul("a\0b", 3);
  EXPECT_EQ(nul.length(), 3);
  EXPECT_STREQ(nul.CastToCharPtr(), "a");
  // A comparison that stopped at the NUL would find these two equal.
  EXPECT_NE(nul.Compare(VEKString("a")), 0);
  std::ostringstream os;
  os << VEKString("printed");
  EXPECT_EQ(os.str(), "printed");
}

TEST(VEKString, FindingAndReplacing) {
  VEKString s("Win/Panel/OK/Panel");
  EXPECT_EQ(s.FindPosition("Panel", 0), 4);
  // The second argument is the offset where the search starts. Offset 5 already lies inside the
  // match at 4, so the next one, at 13, is found.
  EXPECT_EQ(s.FindPosition("Panel", 5), 13);
  EXPECT_LT(s.FindPosition("Cancel", 0), 0);
  // A start past the end is a plain miss, not an error of its own. Callers test for a negative
  // result.
  EXPECT_LT(s.FindPosition("Panel", 100), 0);
  EXPECT_LT(s.FindPosition(nullptr, 0), 0);

  struct Case {
    std::string text, search, by;
    int result;
    std::string after;
  };
  // Only the first match is replaced: the second Panel stays, and "aaa" grows by one letter. The
  // result is the position of that match, or -1 with the text unchanged. An empty search text
  // matches at 0, which puts the replacement in front.
  const std::vector<Case> table = {
      {"Win/Panel/OK/Panel", "Panel", "Box", 4, "Win/Box/OK/Panel"},
      {"Win/OK", "Cancel", "X", -1, "Win/OK"},
      {"Win/OK", "", "X/", 0, "X/Win/OK"},
      {"aaa", "a", "aa", 0, "aaaa"},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.text + " " + c.search);
    VEKString v(c.text.c_str());
    EXPECT_EQ(v.ReplaceSubString(VEKString(c.search.c_str()), VEKString(c.by.c_str())),
              c.result);
    EXPECT_EQ(v.str(), c.after);
  }

  VEKString p("Win/OK");
  // This overload takes a start and a count, and its 0 means success, not a position as in the
  // searching overload. From 4, the two characters "OK" make way for "Cancel".
  EXPECT_EQ(p.ReplaceSubString(4, 2, "Cancel"), 0);
  EXPECT_EQ(p.str(), "Win/Cancel");
  EXPECT_EQ(p.ReplaceSubString(4, 100, "X"), 0);  // count cut to what remains
  EXPECT_EQ(p.str(), "Win/X");
  // "Win/X" has five characters, so a start of 6 lies beyond its end. Like a negative start, it is
  // refused and the text stays as it was.
  EXPECT_EQ(p.ReplaceSubString(6, 1, "Y"), -1);
  EXPECT_EQ(p.ReplaceSubString(-1, 1, "Y"), -1);
  EXPECT_EQ(p.str(), "Win/X");
}

TEST(VEKUnicodeString, CharactersOfUtf8AndLatin1Bytes) {
  struct Case {
    const char* name;
    std::string bytes;
    int chars;
    std::string utf8;
  };
  // A well-formed UTF-8 sequence is one character; a byte that belongs to none is read as Latin-1,
  // one character by itself, and takes two bytes in the UTF-8 result. So the cut sequence E2 82
  // gives two characters, written C3 A2 and C2 82. Overlong forms, surrogates and values above
  // U+10FFFF fall back the same way, byte by byte.
  const std::vector<Case> table = {
      {"ASCII", "abc", 3, "abc"},
      {"two-byte UTF-8", "caf\xc3\xa9", 4, "caf\xc3\xa9"},
      {"three-byte UTF-8", "\xe2\x82\xac", 1, "\xe2\x82\xac"},
      {"four-byte UTF-8", "\xf0\x9f\x98\x80!", 2, "\xf0\x9f\x98\x80!"},
      {"Latin-1 byte", "caf\xe9", 4, "caf\xc3\xa9"},
      {"lone continuation byte", "\x80", 1, "\xc2\x80"},
      {"cut sequence", "\xe2\x82", 2, "\xc3\xa2\xc2\x82"},
      {"overlong form", "\xc0\xaf", 2, "\xc3\x80\xc2\xaf"},
      {"surrogate", "\xed\xa0\x80", 3, "\xc3\xad\xc2\xa0\xc2\x80"},
      {"above U+10FFFF", "\xf4\x90\x80\x80", 4, "\xc3\xb4\xc2\x90\xc2\x80\xc2\x80"},
      {"NUL inside", std::string("a\0b", 3), 3, std::string("a\0b", 3)},
      {"empty", "", 0, ""},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.name);
    // The size is passed along because a plain C string would end the "NUL inside" row after its
    // first byte.
    VEKUnicodeString u(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(u.GetLengthInByte(), static_cast<int>(c.bytes.size()));
    EXPECT_EQ(u.GetLengthInChar(), c.chars);
    EXPECT_EQ(u.ToUTF8(), c.utf8);
    EXPECT_EQ(u.bytes(), c.bytes);  // the bytes themselves are kept

    // Four bytes a character and the NUL always suffice.
    std::vector<char> buf(4 * static_cast<std::size_t>(c.chars) + 1, '#');
    // The size goes in as the room available and comes back as the bytes of text written, the
    // closing NUL not counted.
    std::size_t n = buf.size();
    EXPECT_EQ(u.ConvertToUTF8(buf.data(), &n), 0);
    EXPECT_EQ(std::string(buf.data(), n), c.utf8);
    // With one byte too few for the text, the call must fail, set the size to 0 and leave the
    // buffer untouched, which the '#' filling shows. Empty text is left out because size() - 1
    // would wrap around to a huge number.
    if (!c.utf8.empty()) {
      std::vector<char> small(c.utf8.size() - 1, '#');
      std::size_t m = small.size();
      EXPECT_EQ(u.ConvertToUTF8(small.data(), &m), -1);
      EXPECT_EQ(m, 0u);
      EXPECT_EQ(std::string(small.begin(), small.end()), std::string(small.size(), '#'));
    }
  }
  VEKUnicodeString null_text(static_cast<const char*>(nullptr));
  EXPECT_EQ(null_text.GetLengthInByte(), 0);
}

TEST(VEKUnicodeString, ConvertToNum) {
  struct IntCase {
    const char* text;
    int ok;
    long long value;
  };
  // The whole text must be a number in range. Leading blanks and a sign are accepted; a trailing
  // blank, a hexadecimal prefix or a lack of digits is not. On failure the target keeps its old
  // value, here 1234.
  const std::vector<IntCase> ints = {
      {"42", 0, 42},          {"  -7", 0, -7},
      {"+3", 0, 3},           {"2147483647", 0, INT_MAX},
      {"-2147483648", 0, INT_MIN},
      {"2147483648", -1, 0},  {"12abc", -1, 0},
      {"", -1, 0},            {"   ", -1, 0},
      {"4 ", -1, 0},          {"0x10", -1, 0},
      {"99999999999999999999999", -1, 0},
  };
  for (const IntCase& c : ints) {
    SCOPED_TRACE(c.text);
    VEKUnicodeString u(c.text);
    int i = 1234;
    EXPECT_EQ(u.ConvertToNum(&i, "%d"), c.ok);
    EXPECT_EQ(i, c.ok == 0 ? c.value : 1234);
    long l = 1234;
    // "%d" keeps a long to the range of int too: 2147483648 is refused even where long has 64
    // bits.
    EXPECT_EQ(u.ConvertToNum(&l, "%d"), c.ok);
    EXPECT_EQ(l, c.ok == 0 ? c.value : 1234);
  }
  // The literal is split because "\02" would be read as a single octal escape. The bytes are 1,
  // NUL and 2, and the number must not be taken as ending at the NUL.
  VEKUnicodeString nul(std::string("1\0" "2", 3));
  int i = 5;
  EXPECT_EQ(nul.ConvertToNum(&i, "%d"), -1);

  struct UnsignedCase {
    const char* text;
    int ok;
    unsigned long value;
  };
  // Negative input down to INT_MIN is accepted and wraps modulo 2^32: -1 becomes 4294967296 - 1 =
  // 4294967295. One below INT_MIN is refused, as is one above the largest 32-bit value.
  const std::vector<UnsignedCase> unsigneds = {
      {"4294967295", 0, 4294967295ul}, {"0", 0, 0},
      {"-1", 0, 4294967295ul},         {"-2147483648", 0, 2147483648ul},
      {"4294967296", -1, 0},           {"-2147483649", -1, 0},
      {"1.5", -1, 0},
  };
  for (const UnsignedCase& c : unsigneds) {
    SCOPED_TRACE(c.text);
    unsigned long u = 77;
    EXPECT_EQ(VEKUnicodeString(c.text).ConvertToNum(&u, "%u"), c.ok);
    EXPECT_EQ(u, c.ok == 0 ? c.value : 77ul);
  }

  struct DoubleCase {
    const char* text;
    int ok;
    double value;
  };
  const std::vector<DoubleCase> doubles = {
      {"1.5", 0, 1.5}, {" -2e3", 0, -2000.0}, {"-0", 0, -0.0},
      {"abc", -1, 0},  {"1.5x", -1, 0},        {"", -1, 0},
  };
  for (const DoubleCase& c : doubles) {
    SCOPED_TRACE(c.text);
    double d = 9.0;
    EXPECT_EQ(VEKUnicodeString(c.text).ConvertToNum(&d, "%le"), c.ok);
    // Exact comparison works here, since 1.5, -2000 and the untouched 9 have exact double values.
    EXPECT_EQ(d, c.ok == 0 ? c.value : 9.0);
  }
}

// The same object is reused throughout: each call replaces the former text rather than adding to
// it.
TEST(VEKUnicodeString, BuildFromNum) {
  VEKUnicodeString u;
  u.BuildFromNum(-42, "%d");
  EXPECT_EQ(u.bytes(), "-42");
  u.BuildFromNum(INT_MIN, "%d");
  EXPECT_EQ(u.bytes(), "-2147483648");
  u.BuildFromNum(0.5, "%g");
  EXPECT_EQ(u.bytes(), "0.5");
  u.BuildFromNum(1e300, "%g");
  EXPECT_EQ(u.bytes(), "1e+300");
  u.BuildFromNum(-1.7976931348623157e308, "%f");  // long, cut to the buffer
  // In full, "%f" gives this value a sign, 309 digits, a point and six decimals, 317 characters in
  // all.
  EXPECT_GT(u.GetLengthInByte(), 300);
}

TEST(VEKUnicodeString, SearchAndReplace) {
  VEKUnicodeString s("Win/PANEL/ok");
  // A last argument of 1 ignores letter case and 0 respects it, so "panel" finds PANEL only with
  // 1.
  EXPECT_EQ(s.SearchSubString(VEKUnicodeString("panel"), 0, 1), 4);
  EXPECT_LT(s.SearchSubString(VEKUnicodeString("panel"), 0, 0), 0);
  EXPECT_EQ(s.SearchSubString(VEKUnicodeString("OK"), 0, 1), 10);
  // The search runs forward from the offset and does not wrap round to the Win at 0.
  EXPECT_LT(s.SearchSubString(VEKUnicodeString("Win"), 1, 1), 0);
  EXPECT_LT(s.SearchSubString(VEKUnicodeString("x"), 99, 1), 0);

  struct Case {
    std::string text, search, by;
    int first;           // ReplaceSubString's result
    std::string once;    // after ReplaceSubString
    int count;           // ReplaceAll's result
    std::string all;     // after ReplaceAll
  };
  // The two calls differ on an empty search text: ReplaceSubString inserts at the front and
  // returns 0, while ReplaceAll changes nothing and counts 0. A 0 from ReplaceSubString is
  // therefore a match at the start, but from ReplaceAll it means no replacement.
  const std::vector<Case> table = {
      {"a.b.c", ".", "::", 1, "a::b.c", 2, "a::b::c"},
      {"aaa", "a", "aa", 0, "aaaa", 3, "aaaaaa"},   // inserted text not rescanned
      {"abab", "ab", "b", 0, "bab", 2, "bb"},
      {"xyz", "q", "r", -1, "xyz", 0, "xyz"},
      {"xyz", "", "r", 0, "rxyz", 0, "xyz"},
      {"caf\xe9 caf\xe9", "\xe9", "e", 3, "cafe caf\xe9", 2, "cafe cafe"},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.text + " / " + c.search);
    VEKUnicodeString once(c.text.c_str());
    EXPECT_EQ(once.ReplaceSubString(VEKUnicodeString(c.search.c_str()),
                                    VEKUnicodeString(c.by.c_str())),
              c.first);
    EXPECT_EQ(once.bytes(), c.once);
    // A fresh object is needed, because ReplaceSubString has already changed the other one.
    VEKUnicodeString all(c.text.c_str());
    EXPECT_EQ(all.ReplaceAll(VEKUnicodeString(c.search.c_str()),
                             VEKUnicodeString(c.by.c_str())),
              c.count);
    EXPECT_EQ(all.bytes(), c.all);
  }
}

}  // namespace
