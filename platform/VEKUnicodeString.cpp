/*
 * Measures, converts, searches and edits text held as raw bytes. Utf8SequenceLength alone judges
 * what a character is: counting and conversion to UTF-8 step through the bytes by its answer and
 * take a single byte where it gives 0. Searching and replacing compare bytes, so their positions
 * are byte offsets. Number parsing goes through a long long or a double first, and the caller's
 * value is stored only after the checks have passed.
 */
#include "platform/VEKUnicodeString.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace vek {

// The first byte fixes the length and the range of the second byte; later bytes need only be 0x80
// to 0xBF. ED A0 80 gives 0, since A0 is above hi, 0x9F.
std::size_t Utf8SequenceLength(const unsigned char* p,
                               const unsigned char* limit) {
  if (p >= limit) return 0;
  const unsigned char b0 = p[0];
  if (b0 < 0x80) return 1;
  std::size_t need;
  unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 3;
    if (b0 == 0xE0) lo = 0xA0;  // no overlong forms
    if (b0 == 0xED) hi = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 4;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  // Checked before p[1] is read, so a sequence cut off at limit gives 0 and nothing past the end
  // is touched.
  if (static_cast<std::size_t>(limit - p) < need) return 0;
  if (p[1] < lo || p[1] > hi) return 0;
  for (std::size_t i = 2; i < need; ++i)
    if (p[i] < 0x80 || p[i] > 0xBF) return 0;
  return need;
}

// A lone 0xE9 becomes C3 A9: 0xE9 >> 6 is 3, and 0xE9 & 0x3F is 0x29. Earlier contents of out are
// kept.
void AppendAsUtf8(std::string* out, std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* limit = p + bytes.size();
  while (p < limit) {
    std::size_t n = Utf8SequenceLength(p, limit);
    if (n > 0) {
      out->append(reinterpret_cast<const char*>(p), n);
      p += n;
    } else {
      // A byte outside any valid sequence is its Latin-1 character.
      out->push_back(static_cast<char>(0xC0 | (*p >> 6)));
      out->push_back(static_cast<char>(0x80 | (*p & 0x3F)));
      ++p;
    }
  }
}

}  // namespace vek

VEKUnicodeString::VEKUnicodeString(const char* text) {
  if (text != nullptr) s_ = text;
}

VEKUnicodeString::VEKUnicodeString(const char* data, std::size_t n) {
  if (data != nullptr) s_.assign(data, n);
}

VEKUnicodeString& VEKUnicodeString::operator=(const char* text) {
  if (text == nullptr)
    s_.clear();
  else
    s_ = text;
  return *this;
}

int VEKUnicodeString::GetLengthInChar() const {
  const auto* p = reinterpret_cast<const unsigned char*>(s_.data());
  const auto* limit = p + s_.size();
  int count = 0;
  while (p < limit) {
    std::size_t n = vek::Utf8SequenceLength(p, limit);
    // Stepping one byte on 0 keeps the loop moving: C3 A9 FF counts as 2.
    p += n > 0 ? n : 1;
    ++count;
  }
  return count;
}

std::string VEKUnicodeString::ToUTF8() const {
  std::string out;
  out.reserve(s_.size());
  vek::AppendAsUtf8(&out, s_);
  return out;
}

int VEKUnicodeString::ConvertToUTF8(char* buffer, std::size_t* n) const {
  std::string utf8 = ToUTF8();
  // An exact fit succeeds without a NUL: two bytes of text in a buffer of 2 leave *n at 2 and no
  // terminator.
  if (buffer == nullptr || utf8.size() > *n) {
    *n = 0;
    return -1;
  }
  std::memcpy(buffer, utf8.data(), utf8.size());
  if (utf8.size() < *n) buffer[utf8.size()] = '\0';
  *n = utf8.size();
  return 0;
}

namespace {

// The text of value in a printf format, cut to the buffer if ever longer.
template <typename T>
std::string FormatNumber(T value, const char* format) {
  char buf[512];
  // snprintf returns the length the whole text would need, which can exceed buf; the cap of 511
  // leaves out the NUL.
  int len = std::snprintf(buf, sizeof buf, format, value);
  if (len <= 0) return {};
  return std::string(buf, std::min<std::size_t>(static_cast<std::size_t>(len),
                                                 sizeof buf - 1));
}

}  // namespace

int VEKUnicodeString::BuildFromNum(int value, const char* format) {
  s_ = FormatNumber(value, format ? format : "%d");
  return 0;
}

int VEKUnicodeString::BuildFromNum(double value, const char* format) {
  s_ = FormatNumber(value, format ? format : "%g");
  return 0;
}

namespace {

// Parses a whole decimal integer: optional leading white space, optional
// sign, digits, nothing after. Out-of-range values of long long fail.
bool ParseWholeInteger(const std::string& s, long long* out) {
  const char* begin = s.c_str();
  // strtoll stops at a NUL, so without this test "12" followed by a NUL and more bytes would pass
  // as 12.
  if (s.size() != std::strlen(begin)) return false;  // a NUL inside
  while (std::isspace(static_cast<unsigned char>(*begin))) ++begin;
  if (*begin == '\0') return false;
  // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would fail a
  // good number.
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(begin, &end, 10);
  if (end == begin || *end != '\0' || errno == ERANGE) return false;
  *out = v;
  return true;
}

}  // namespace

int VEKUnicodeString::ConvertToNum(int* value, const char* /*format*/) const {
  long long v;
  if (!ParseWholeInteger(s_, &v) || v < std::numeric_limits<int>::min() ||
      v > std::numeric_limits<int>::max())
    return -1;
  *value = static_cast<int>(v);
  return 0;
}

int VEKUnicodeString::ConvertToNum(long* value, const char* /*format*/) const {
  // The record's LONG is 32 bits: the value must fit in them.
  long long v;
  // long may be wider than 32 bits, so 3000000000 is refused here even where it would fit.
  if (!ParseWholeInteger(s_, &v) || v < INT32_MIN || v > INT32_MAX) return -1;
  *value = static_cast<long>(v);
  return 0;
}

int VEKUnicodeString::ConvertToNum(unsigned long* value,
                                   const char* /*format*/) const {
  // 32 bits; a negative number down to -2^31 wraps, as "%u" does in C.
  long long v;
  // -1 gives 4294967295; 4294967296 and -2147483649 fail.
  if (!ParseWholeInteger(s_, &v) || v < INT32_MIN || v > UINT32_MAX) return -1;
  *value = static_cast<unsigned long>(static_cast<std::uint32_t>(v));
  return 0;
}

int VEKUnicodeString::ConvertToNum(double* value,
                                   const char* /*format*/) const {
  const char* begin = s_.c_str();
  if (s_.size() != std::strlen(begin)) return -1;
  while (std::isspace(static_cast<unsigned char>(*begin))) ++begin;
  if (*begin == '\0') return -1;
  char* end = nullptr;
  errno = 0;
  // 1e999 comes back infinite with ERANGE and fails, 1e-999 is accepted, and the word inf passes
  // because it sets no ERANGE.
  double v = std::strtod(begin, &end);
  if (end == begin || *end != '\0') return -1;
  // A number too large for a double does not fit; one too small to be
  // told from 0 rounds to it, as any decimal text rounds.
  if (errno == ERANGE && std::isinf(v)) return -1;
  *value = v;
  return 0;
}

int VEKUnicodeString::SearchSubString(const VEKUnicodeString& text, int start,
                                      int mode) const {
  if (start < 0 || static_cast<std::size_t>(start) > s_.size()) return -1;
  const std::string& needle = text.s_;
  if (needle.size() > s_.size()) return -1;
  for (std::size_t i = static_cast<std::size_t>(start);
       i + needle.size() <= s_.size(); ++i) {
    std::size_t k = 0;
    for (; k < needle.size(); ++k) {
      // Unsigned, because tolower is undefined for negative values other than EOF.
      unsigned char a = static_cast<unsigned char>(s_[i + k]);
      unsigned char b = static_cast<unsigned char>(needle[k]);
      if (mode == 1) {
        a = static_cast<unsigned char>(std::tolower(a));
        b = static_cast<unsigned char>(std::tolower(b));
      }
      if (a != b) break;
    }
    if (k == needle.size()) return static_cast<int>(i);
  }
  return -1;
}

int VEKUnicodeString::ReplaceSubString(const VEKUnicodeString& search,
                                       const VEKUnicodeString& by) {
  std::size_t pos = s_.find(search.s_);
  if (pos == std::string::npos) return -1;
  s_.replace(pos, search.s_.size(), by.s_);
  return static_cast<int>(pos);
}

int VEKUnicodeString::ReplaceAll(const VEKUnicodeString& search,
                                 const VEKUnicodeString& by) {
  // An empty search would match at from each time without moving it, and the loop would not end.
  if (search.s_.empty()) return 0;
  std::size_t pos = s_.find(search.s_);
  if (pos == std::string::npos) return 0;
  std::string out;
  out.reserve(s_.size());
  std::size_t from = 0;
  int count = 0;
  while (pos != std::string::npos) {
    out.append(s_, from, pos - from);
    out += by.s_;
    from = pos + search.s_.size();
    ++count;
    // The search goes on in the untouched s_ past the match, so replacing aa in aaa counts 1 and
    // keeps the last a.
    pos = s_.find(search.s_, from);
  }
  out.append(s_, from, std::string::npos);
  // Only now does s_ change, so search or by may be this same string.
  s_.swap(out);
  return count;
}
