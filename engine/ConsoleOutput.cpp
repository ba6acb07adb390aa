#include "engine/ConsoleOutput.h"

#include <cstdio>

namespace vek {

std::string_view UpToNul(std::string_view text) {
  const std::size_t nul = text.find('\0');
  return nul == std::string_view::npos ? text : text.substr(0, nul);
}

void ConsoleLine(std::string_view head, std::string_view text) {
  text = UpToNul(text);
  std::fwrite(head.data(), 1, head.size(), stdout);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void PrintRaw(std::string_view bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
}

std::string Decimal(long long value) {
  char buf[32];
  int n = std::snprintf(buf, sizeof buf, "%lld", value);
  return std::string(buf, static_cast<std::size_t>(n));
}

std::string GeneralFloat(double value) {
  // The output stream's default floating-point form: general notation with
  // six significant digits.
  char buf[64];
  int n = std::snprintf(buf, sizeof buf, "%g", value);
  return std::string(buf, static_cast<std::size_t>(n));
}

}  // namespace vek
