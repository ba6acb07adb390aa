/*
 * Quotes a value for an error message, with a question mark for each C0 or C1 control.
 */
#include "textform/MessageQuote.h"

namespace vek::textform {

std::string Quote(std::string_view v) {
  constexpr std::size_t kMax = 40;
  std::string out = "\"";
  for (std::size_t i = 0; i < v.size() && i < kMax; ++i) {
    const auto c = static_cast<unsigned char>(v[i]);
    if (c == 0xC2 && i + 1 < v.size() && static_cast<unsigned char>(v[i + 1]) < 0xA0 &&
        static_cast<unsigned char>(v[i + 1]) >= 0x80) {
      out.push_back('?');  // a C1 control, U+0080 to U+009F
      ++i;
      continue;
    }
    out.push_back(c < 0x20 ? '?' : v[i]);
  }
  // A value of exactly 40 bytes is not marked as cut; one of 41 is.
  if (v.size() > kMax) out += "...";
  out += '"';
  return out;
}

}  // namespace vek::textform
