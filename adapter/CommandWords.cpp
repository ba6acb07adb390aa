#include "adapter/CommandWords.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>
#include <vector>

#include "adapter/OptionTable.h"

namespace vek {
namespace {

constexpr const char* kNameOptions[] = {"-s", "-source", "-d", "-target"};

std::vector<const char*> KnownWords() {
  std::vector<const char*> words;
  for (const ToolOption& row : ToolOptions()) words.push_back(row.word);
  for (const char* w : kNameOptions) words.push_back(w);
  for (const char* w : HelpWords()) words.push_back(w);
  return words;
}

char Lower(char c) {
  return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// Edit distance with adjacent swaps, letter case aside.
std::size_t Distance(std::string_view a, std::string_view b) {
  const std::size_t n = a.size(), m = b.size();
  std::vector<std::vector<std::size_t>> d(n + 1, std::vector<std::size_t>(m + 1));
  for (std::size_t i = 0; i <= n; ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= m; ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= n; ++i) {
    for (std::size_t j = 1; j <= m; ++j) {
      const std::size_t cost = Lower(a[i - 1]) == Lower(b[j - 1]) ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      if (i > 1 && j > 1 && Lower(a[i - 1]) == Lower(b[j - 2]) &&
          Lower(a[i - 2]) == Lower(b[j - 1]))
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[n][m];
}

}  // namespace

bool IsKnownWord(const char* word) {
  for (const char* known : KnownWords())
    if (std::strcmp(word, known) == 0) return true;
  return false;
}

const char* StrayWord(int argc, char** argv) {
  std::vector<bool> argument(static_cast<std::size_t>(argc > 0 ? argc : 0), false);
  for (int i = 1; i < argc; ++i) {
    int takes = 0;
    for (const char* w : kNameOptions)
      if (std::strcmp(argv[i], w) == 0) takes = 1;
    for (const ToolOption& row : ToolOptions())
      if (std::strcmp(argv[i], row.word) == 0) takes = row.required + row.optional;
    for (int k = 1; k <= takes && i + k < argc; ++k)
      argument[static_cast<std::size_t>(i + k)] = true;
  }
  for (int i = 1; i < argc; ++i) {
    const char* w = argv[i];
    if (argument[static_cast<std::size_t>(i)] || w[0] != '-' || w[1] == '\0') continue;
    if (!IsKnownWord(w)) return w;
  }
  return nullptr;
}

std::string WithSuggestion(const char* word) {
  const std::string_view w(word);
  const char* best = nullptr;
  std::size_t best_distance = 0;
  for (const char* known : KnownWords()) {
    const std::size_t d = Distance(w, known);
    // Close: at most one edit in three letters of the known word (the dash
    // aside), and never more than two.
    const std::size_t letters = std::strlen(known) - 1;
    if (d > 2 || d * 3 > letters + (d == 0 ? 0 : 1)) continue;
    if (best == nullptr || d < best_distance) {
      best = known;
      best_distance = d;
    }
  }
  std::string text(word);
  if (best != nullptr) {
    text += "; did you mean ";
    text += best;
    text += "?";
  }
  return text;
}

}  // namespace vek
