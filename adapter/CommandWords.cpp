#include "adapter/CommandWords.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "adapter/OptionTable.h"
#include "platform/VEKNearestWord.h"

namespace vek {
namespace {

std::vector<const char*> KnownWords() {
  std::vector<const char*> words;
  for (const ToolOption& row : ToolOptions()) words.push_back(row.word);
  for (const char* w : NameOptions()) words.push_back(w);
  for (const char* w : HelpWords()) words.push_back(w);
  return words;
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
    for (const char* w : NameOptions())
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
  const std::vector<const char*> known = KnownWords();
  return WithNearest(word, std::vector<std::string>(known.begin(), known.end()));
}

}  // namespace vek
