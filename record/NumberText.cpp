#include "record/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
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

// The shorter of the two printf forms that reads back to v's exact bits.
template <typename T>
std::string FormatReal(T v, const char* usual, const char* exact) {
  char buf[64];
  std::snprintf(buf, sizeof buf, usual, static_cast<double>(v));
  T back{};
  if (ParseReal(buf, &back) && std::memcmp(&back, &v, sizeof v) == 0)
    return buf;
  std::snprintf(buf, sizeof buf, exact, static_cast<double>(v));
  return buf;
}

}  // namespace

std::string FormatFloat(float v) { return FormatReal(v, "%.7g", "%.9g"); }

std::string FormatDouble(double v) { return FormatReal(v, "%.16g", "%.17g"); }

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
