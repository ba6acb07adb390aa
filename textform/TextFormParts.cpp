#include "textform/TextFormParts.h"

#include <cstring>

namespace vek::textform {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

// Whether the tag that begins at tag (just past the element's name) is
// whole within [tag, end) and carries no BLOC attribute; *whole tells
// whether its '>' was seen.
bool WithoutBloc(const char* tag, const char* end, bool* whole) {
  const char* const close = static_cast<const char*>(std::memchr(tag, '>', end - tag));
  *whole = close != nullptr;
  if (close == nullptr) return false;
  for (const char* p = tag; p + 5 <= close; ++p)
    if (p[0] == 'B' && std::memcmp(p, "BLOC=", 5) == 0) return false;
  return true;
}

}  // namespace

std::size_t FindPartStart(std::string_view text, std::size_t from) {
  static constexpr char kLead[] = "\n  <";
  constexpr std::size_t kLeadSize = sizeof kLead - 1;
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  // The line end comes before the indent and the tag.
  const char* p = begin + (from >= kLeadSize - 1 ? from - (kLeadSize - 1) : 0);
  while (p < end) {
    p = static_cast<const char*>(std::memchr(p, '\n', end - p));
    if (p == nullptr) return std::string_view::npos;
    if (static_cast<std::size_t>(end - p) < kLeadSize + 12) return std::string_view::npos;
    if (std::memcmp(p, kLead, kLeadSize) != 0 ||
        static_cast<std::size_t>(p + 3 - begin) < from) {
      ++p;
      continue;
    }
    const char* const name = p + kLeadSize;
    const std::size_t rest = static_cast<std::size_t>(end - name);
    // Each name with what must follow it.
    if (rest > 12 && std::memcmp(name, "Interaction", 11) == 0 && IsSpace(name[11])) {
      bool whole = false;
      if (WithoutBloc(name + 11, end, &whole)) return static_cast<std::size_t>(name - 1 - begin);
      if (!whole) return std::string_view::npos;
    } else if (rest > 12 && std::memcmp(name, "Transaction", 11) == 0 &&
               (IsSpace(name[11]) || name[11] == '>')) {
      return static_cast<std::size_t>(name - 1 - begin);
    } else if (rest > 6 && std::memcmp(name, "Block", 5) == 0 && IsSpace(name[5])) {
      return static_cast<std::size_t>(name - 1 - begin);
    }
    ++p;
  }
  return std::string_view::npos;
}

}  // namespace vek::textform
