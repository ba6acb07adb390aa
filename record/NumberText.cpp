#include "record/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

namespace vek {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The length of the run of digits at the start of text.
std::size_t Digits(std::string_view text) {
  std::size_t n = 0;
  while (n < text.size() && IsDigit(text[n])) ++n;
  return n;
}

// True when text is a decimal real by the rule: sign, digits and point,
// exponent, nothing else.
bool IsRealText(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  const std::size_t whole = Digits(text.substr(i));
  i += whole;
  std::size_t fraction = 0;
  if (i < text.size() && text[i] == '.') {
    ++i;
    fraction = Digits(text.substr(i));
    i += fraction;
  }
  if (whole + fraction == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const std::size_t exponent = Digits(text.substr(i));
    if (exponent == 0) return false;
    i += exponent;
  }
  return i == text.size();
}

// True when the digits of text (sign, point and exponent aside) are all 0.
bool IsZeroText(std::string_view text) {
  for (char c : text) {
    if (c == 'e' || c == 'E') break;
    if (IsDigit(c) && c != '0') return false;
  }
  return true;
}

template <typename T>
bool ParseReal(std::string_view text, T* value) {
  if (!IsRealText(text)) return false;
  // from_chars takes no '+'.
  if (text.front() == '+') text.remove_prefix(1);
  T v{};
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, v, std::chars_format::general);
  if (ec != std::errc() || ptr != end || !std::isfinite(v)) return false;
  // A value so small that it becomes zero is outside the type too.
  if (v == 0 && !IsZeroText(text)) return false;
  *value = v;
  return true;
}

// What the shortest digits of a value tell of its %.Ng text.
enum class Usual {
  kWritten,  // it is the shortest digits, and was written
  kExact,    // no N-digit text reads back to the value
  kUnknown,  // to be found the long way: print it, read it back
};

// 10^m for m in [-kPowRange, kPowRange], in the widest floating type.
constexpr int kPowRange = 30;
struct Pow10Table {
  long double p[2 * kPowRange + 1];
  constexpr Pow10Table() : p() {
    long double up = 1;
    for (int m = 0; m <= kPowRange; ++m) {
      p[kPowRange + m] = up;
      p[kPowRange - m] = 1 / up;
      up *= 10;
    }
  }
};
constexpr Pow10Table kPow10;

// The %.Ng text of a finite v (N = precision) from its shortest digits D,
// which read back to v (std::to_chars). More than N of them: no N-digit
// text reads back. Otherwise the %.Ng digits are those of D when D is the
// N-digit decimal nearest v: sure when the spacing of T about v is less
// than the step of N-digit decimals there (v lies within half a spacing of
// D), and else when v and D, worked out in long double, lie nearer than
// half a step. The text is then D in printf's %g layout.
template <typename T>
Usual UsualFromShortest(char* out, char** end_out, T v, int precision) {
  char s[48];
  const char* const end = std::to_chars(s, s + sizeof s, v, std::chars_format::scientific).ptr;
  // s is [-]d[.ddd]e(+|-)XX
  const char* p = s;
  const bool negative = *p == '-';
  if (negative) ++p;
  char digits[24];
  int k = 0;
  digits[k++] = *p++;
  if (*p == '.') {
    ++p;
    while (*p != 'e') digits[k++] = *p++;
  }
  ++p;
  const bool exponent_negative = *p++ == '-';
  int x = 0;
  for (; p < end; ++p) x = x * 10 + (*p - '0');
  if (exponent_negative) x = -x;
  if (k > precision) return Usual::kExact;
  const T a = std::fabs(v);
  if (a == 0) return Usual::kUnknown;
  // The spacing of T about v is 2^u; the step of N-digit decimals, 10^n (v
  // is below 10^x when D is that power of ten: the step below it).
  const int u = a < std::numeric_limits<T>::min()
                    ? std::numeric_limits<T>::min_exponent - std::numeric_limits<T>::digits
                    : std::ilogb(a) - (std::numeric_limits<T>::digits - 1);
  const int n = (k == 1 && digits[0] == '1' ? x - 1 : x) - precision + 1;
  constexpr double kLog2Of10 = 3.321928094887362;
  bool nearest = u < n * kLog2Of10 - 1e-6;
  if (!nearest && std::numeric_limits<long double>::digits >= 64) {
    const int m = x - k + 1;  // D is its digits times 10^m
    if (m >= -kPowRange && m <= kPowRange && n >= -kPowRange && n <= kPowRange) {
      std::uint64_t d = 0;
      for (int i = 0; i < k; ++i) d = d * 10 + static_cast<std::uint64_t>(digits[i] - '0');
      const long double dv = static_cast<long double>(d) * kPow10.p[kPowRange + m];
      const long double diff = std::fabs(static_cast<long double>(a) - dv);
      // dv is D within two roundings of long double (2^-63 of it): kept
      // well clear of that.
      nearest = diff + 1e-18L * dv < 0.5L * kPow10.p[kPowRange + n];
    }
  }
  if (!nearest) return Usual::kUnknown;
  char* o = out;
  if (negative) *o++ = '-';
  if (x < -4 || x >= precision) {
    *o++ = digits[0];
    if (k > 1) {
      *o++ = '.';
      for (int i = 1; i < k; ++i) *o++ = digits[i];
    }
    *o++ = 'e';
    *o++ = x < 0 ? '-' : '+';
    const int ax = x < 0 ? -x : x;
    if (ax >= 100) *o++ = static_cast<char>('0' + ax / 100);
    *o++ = static_cast<char>('0' + ax / 10 % 10);
    *o++ = static_cast<char>('0' + ax % 10);
  } else if (x >= 0) {
    for (int i = 0; i <= x; ++i) *o++ = i < k ? digits[i] : '0';
    if (k > x + 1) {
      *o++ = '.';
      for (int i = x + 1; i < k; ++i) *o++ = digits[i];
    }
  } else {
    *o++ = '0';
    *o++ = '.';
    for (int i = 0; i < -x - 1; ++i) *o++ = '0';
    for (int i = 0; i < k; ++i) *o++ = digits[i];
  }
  *end_out = o;
  return Usual::kWritten;
}

// The shorter of the two %g forms (usual, exact digits) that reads back
// to v's exact bits. std::to_chars gives printf's %.Ng text; most values are
// told from their shortest digits (UsualFromShortest), the rest printed and
// read back.
template <typename T>
char* FormatRealAs(char* out, T v, int usual, int exact) {
  char* const limit = out + kRealTextSize;
  char* end = nullptr;
  switch (UsualFromShortest(out, &end, v, usual)) {
    case Usual::kWritten:
      return end;
    case Usual::kExact:
      break;
    case Usual::kUnknown: {
      end = std::to_chars(out, limit, v, std::chars_format::general, usual).ptr;
      T back{};
      if (ParseReal(std::string_view(out, static_cast<std::size_t>(end - out)), &back) &&
          std::memcmp(&back, &v, sizeof v) == 0)
        return end;
      break;
    }
  }
  return std::to_chars(out, limit, v, std::chars_format::general, exact).ptr;
}

}  // namespace

char* FormatReal(char* out, float v) { return FormatRealAs(out, v, 7, 9); }

char* FormatReal(char* out, double v) { return FormatRealAs(out, v, 16, 17); }

std::string FormatFloat(float v) {
  char buf[kRealTextSize];
  return std::string(buf, FormatReal(buf, v));
}

std::string FormatDouble(double v) {
  char buf[kRealTextSize];
  return std::string(buf, FormatReal(buf, v));
}

bool ParseInteger(std::string_view text, std::int64_t min, std::int64_t max,
                  std::int64_t* value) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  if (negative && min >= 0) return false;
  const std::string_view digits = text.substr(i);
  if (digits.empty() || Digits(digits) != digits.size()) return false;
  // The magnitude, saturated: anything beyond 2^63 is out of every range.
  std::uint64_t magnitude = 0;
  auto [ptr, ec] =
      std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, 10);
  if (ec != std::errc() || ptr != digits.data() + digits.size()) return false;
  constexpr std::uint64_t kLimit = std::uint64_t{1} << 63;
  if (magnitude > kLimit || (!negative && magnitude == kLimit)) return false;
  const std::int64_t v =
      negative ? static_cast<std::int64_t>(0 - magnitude)
               : static_cast<std::int64_t>(magnitude);
  if (v < min || v > max) return false;
  *value = v;
  return true;
}

bool ParseFloat(std::string_view text, float* value) {
  return ParseReal(text, value);
}

bool ParseDouble(std::string_view text, double* value) {
  return ParseReal(text, value);
}

}  // namespace vek
