/*
 * Tries equality, letter case, plural, beginning and end in that order on a pair of names and
 * answers with the first that holds, all but the equality test on lower-cased copies.
 */
#include "api/CloseNames.h"

#include <string>

namespace vek::suite {
namespace {

std::string Lower(std::string_view s) {
  std::string l(s);
  for (char& c : l)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return l;
}

// b is a plural of a.
bool PluralOf(const std::string& a, const std::string& b) {
  // Without this an empty name would have "s" and "es" as its plurals.
  if (a.empty()) return false;
  if (b == a + "s" || b == a + "es") return true;
  return a.size() > 1 && a.back() == 'y' && b == a.substr(0, a.size() - 1) + "ies";
}

}  // namespace

Closeness CloseNames(std::string_view a, std::string_view b) {
  if (a == b) return Closeness::kNone;
  const std::string la = Lower(a), lb = Lower(b);
  if (la == lb) return Closeness::kCase;
  // Plurals are tried before prefixes: "item" also begins "items", which would otherwise come out
  // as kPrefix.
  if (PluralOf(la, lb) || PluralOf(lb, la)) return Closeness::kPlural;
  const std::string& shorter = la.size() < lb.size() ? la : lb;
  const std::string& longer = la.size() < lb.size() ? lb : la;
  if (shorter.size() < 2) return Closeness::kNone;
  if (longer.compare(0, shorter.size(), shorter) == 0) return Closeness::kPrefix;
  // longer is never the shorter of the two, so the subtraction cannot wrap: "code" in "postcode"
  // is compared from 8 - 4 = 4.
  if (longer.compare(longer.size() - shorter.size(), shorter.size(), shorter) == 0)
    return Closeness::kSuffix;
  return Closeness::kNone;
}

const char* ClosenessText(Closeness c) {
  switch (c) {
    case Closeness::kCase: return "letter case";
    case Closeness::kPrefix: return "prefix";
    case Closeness::kSuffix: return "suffix";
    case Closeness::kPlural: return "singular and plural";
    default: return "";
  }
}

}  // namespace vek::suite
