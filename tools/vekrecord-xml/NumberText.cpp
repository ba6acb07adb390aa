/*
 * Prints floating-point values as decimal text and reads decimal text back into floats, doubles
 * and bounded integers. FormatReal parses its own output to decide how many digits a value needs.
 */
#include "tools/vekrecord-xml/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace vek::textform {

namespace {

template <typename T>
bool ParseReal(std::string_view text, T* value) {
  if (text.empty() || text.front() == '+') return false;
  T v{};
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, v);
  // from_chars stops at the first character it cannot use, so a ptr short of end rejects 12x;
  // *value is written only on success.
  if (ec != std::errc() || ptr != end) return false;
  *value = v;
  return true;
}

// The shorter of the two printf forms that reads back to v's exact bits.
template <typename T>
std::string FormatReal(T v, const char* usual, const char* exact) {
  char buf[64];
  std::snprintf(buf, sizeof buf, usual, static_cast<double>(v));
  T back{};
  // Comparing bits keeps -0 apart from 0. 16777216.0f first prints as 1.677722e+07, which reads
  // back as 16777220, so %.9g is used.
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
  if (text.empty() || text.front() == '+') return false;
  std::int64_t v = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, v, 10);
  // A number beyond 64 bits fails through ec, before the bounds matter.
  if (ec != std::errc() || ptr != end || v < min || v > max) return false;
  *value = v;
  return true;
}

bool ParseFloat(std::string_view text, float* value) {
  return ParseReal(text, value);
}

bool ParseDouble(std::string_view text, double* value) {
  return ParseReal(text, value);
}

}  // namespace vek::textform
