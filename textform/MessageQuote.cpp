#include "textform/MessageQuote.h"

namespace vek::textform {

std::string Quote(std::string_view v) {
  constexpr std::size_t kMax = 40;
  std::string out = "\"";
  for (std::size_t i = 0; i < v.size() && i < kMax; ++i)
    out.push_back(static_cast<unsigned char>(v[i]) < 0x20 ? '?' : v[i]);
  if (v.size() > kMax) out += "...";
  out += '"';
  return out;
}

}  // namespace vek::textform
