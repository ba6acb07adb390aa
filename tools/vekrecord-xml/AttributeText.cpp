/*
 * Tests whether bytes can be carried by an XML attribute without loss, and writes them as escaped
 * or display text. AppendAttributeText escapes but checks nothing, so its input must already pass
 * IsPlainText. DisplayText accepts other bytes too, at the price of losing some.
 */
#include "tools/vekrecord-xml/AttributeText.h"

#include "platform/VEKUnicodeString.h"

namespace vek::textform {

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

bool IsForbiddenControl(unsigned char c) {
  return c < 0x20 && c != '\t' && c != '\n' && c != '\r';
}

// U+FFFE and U+FFFF.
bool IsNonCharacter(const unsigned char* p, std::size_t n) {
  return n == 3 && p[0] == 0xEF && p[1] == 0xBF && (p[2] == 0xBE || p[2] == 0xBF);
}

}  // namespace

bool IsPlainText(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* limit = p + bytes.size();
  while (p < limit) {
    if (*p < 0x80) {
      if (IsForbiddenControl(*p)) return false;
      ++p;
      continue;
    }
    const std::size_t n = vek::Utf8SequenceLength(p, limit);
    // A length of 0 marks bytes that are not valid UTF-8 here.
    if (n == 0 || IsNonCharacter(p, n)) return false;
    p += n;
  }
  return true;
}

// Stricter than IsPlainText: tab, line feed and carriage return fail too, while 0x7F passes both.
bool IsPrintableText(std::string_view bytes) {
  for (unsigned char c : bytes)
    if (c < 0x20) return false;
  return IsPlainText(bytes);
}

void AppendAttributeText(std::string* out, std::string_view plain) {
  for (char c : plain) {
    switch (c) {
      case '&': *out += "&amp;"; break;
      case '<': *out += "&lt;"; break;
      case '>': *out += "&gt;"; break;
      case '"': *out += "&quot;"; break;
      case '\'': *out += "&apos;"; break;
      // Written raw, these three would reach the reader as spaces, since XML parsers normalize
      // whitespace in attribute values.
      case '\t': *out += "&#9;"; break;
      case '\n': *out += "&#10;"; break;
      case '\r': *out += "&#13;"; break;
      default: out->push_back(c);
    }
  }
}

std::string DisplayText(std::string_view bytes) {
  // The text ends at the first NUL: "ab\0cd" shows as "ab".
  if (std::size_t nul = bytes.find('\0'); nul != std::string_view::npos)
    bytes = bytes.substr(0, nul);
  std::string utf8;
  vek::AppendAsUtf8(&utf8, bytes);
  std::string out;
  out.reserve(utf8.size());
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const auto* limit = p + utf8.size();
  while (p < limit) {
    std::size_t n = vek::Utf8SequenceLength(p, limit);
    if (n == 0) n = 1;  // cannot happen: AppendAsUtf8 gives valid UTF-8
    // A control such as 0x01 grows from one byte to three, so out may outgrow its reserve.
    if ((n == 1 && IsForbiddenControl(*p)) || IsNonCharacter(p, n))
      out += kReplacement;
    else
      out.append(reinterpret_cast<const char*>(p), n);
    p += n;
  }
  return out;
}

}  // namespace vek::textform
