/*
 * Writes bytes as upper-case hexadecimal digit pairs and decodes such text again, with blanks
 * allowed between pairs. Both AppendHex overloads make room first and leave the digits to HexInto,
 * which checks no bounds.
 */
#include "xml/HexText.h"

namespace vek {

namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string NotADigit(char c) {
  if (c > 0x20 && c < 0x7F) return "'" + std::string(1, c) + "' is not a hexadecimal digit";
  return "a character that is not a hexadecimal digit";
}

}  // namespace

int HexDigitValue(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

namespace {
void HexInto(char* d, std::string_view bytes) {
  // The unsigned type keeps c >> 4 within 0 to 15; a negative char would index outside kDigits.
  for (unsigned char c : bytes) {
    *d++ = kDigits[c >> 4];
    *d++ = kDigits[c & 0x0F];
  }
}
}  // namespace

void AppendHex(std::string* out, std::string_view bytes) {
  const std::size_t at = out->size();
  out->resize(at + 2 * bytes.size());
  // The data pointer is taken after the resize, which may move the string.
  HexInto(out->data() + at, bytes);
}

void AppendHex(TextBuffer* out, std::string_view bytes) {
  HexInto(out->Room(2 * bytes.size()), bytes);
  out->Advance(2 * bytes.size());
}

bool DecodeHex(std::string_view text, std::string* out, std::string* error) {
  out->clear();
  out->reserve(text.size() / 2);
  std::size_t i = 0;
  while (i < text.size()) {
    if (IsBlank(text[i])) {
      ++i;
      continue;
    }
    const int hi = HexDigitValue(text[i]);
    if (hi < 0) {
      *error = NotADigit(text[i]);
      return false;
    }
    // A pair must be whole: both 414 and 4 1 fail here, at the lone digit.
    if (i + 1 >= text.size() || IsBlank(text[i + 1])) {
      *error = "odd number of hexadecimal digits";
      return false;
    }
    const int lo = HexDigitValue(text[i + 1]);
    if (lo < 0) {
      *error = NotADigit(text[i + 1]);
      return false;
    }
    // For 4a, hi is 4 and lo is 10, giving 0x4A.
    out->push_back(static_cast<char>(hi << 4 | lo));
    i += 2;
  }
  return true;
}

}  // namespace vek
