/*
 * Suggests a known word for a mistyped one. WithNearest builds the message text around
 * NearestWord, which scores each candidate with Distance and keeps the closest one within its
 * limits.
 */
#include "platform/VEKNearestWord.h"

#include <algorithm>
#include <cctype>

namespace vek {
namespace {

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Edit distance with adjacent swaps, letter case aside.
std::size_t Distance(std::string_view a, std::string_view b) {
  const std::size_t n = a.size(), m = b.size();
  // d[i][j] is the cost of turning the first i letters of a into the first j of b.
  std::vector<std::vector<std::size_t>> d(n + 1, std::vector<std::size_t>(m + 1));
  for (std::size_t i = 0; i <= n; ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= m; ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= n; ++i) {
    for (std::size_t j = 1; j <= m; ++j) {
      const std::size_t cost = Lower(a[i - 1]) == Lower(b[j - 1]) ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      // Swapped neighbours cost one edit instead of two: "ab" against "ba" takes d[0][0] + 1 = 1.
      if (i > 1 && j > 1 && Lower(a[i - 1]) == Lower(b[j - 2]) &&
          Lower(a[i - 2]) == Lower(b[j - 1]))
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[n][m];
}

}  // namespace

std::string NearestWord(std::string_view word, const std::vector<std::string>& candidates) {
  // Words longer than any candidate by far are not compared letter by letter.
  if (word.size() > 64) return {};
  const std::string* best = nullptr;
  std::size_t best_distance = 0;
  for (const std::string& known : candidates) {
    const std::size_t d = Distance(word, known);
    const std::size_t dashes = known.find_first_not_of('-');
    const std::size_t letters = dashes == std::string::npos ? 0 : known.size() - dashes;
    // Short candidates tolerate less: one edit needs at least 2 letters (3 <= 2 + 1), two edits at
    // least 5 (6 <= 5 + 1).
    if (d > 2 || d * 3 > letters + (d == 0 ? 0 : 1)) continue;
    // The strict comparison keeps the earlier candidate on a tie.
    if (best == nullptr || d < best_distance) {
      best = &known;
      best_distance = d;
    }
  }
  return best != nullptr ? *best : std::string();
}

std::string WithNearest(std::string_view word, const std::vector<std::string>& candidates) {
  std::string text(word);
  const std::string nearest = NearestWord(word, candidates);
  if (!nearest.empty()) text += "; did you mean " + nearest + "?";
  return text;
}

}  // namespace vek
