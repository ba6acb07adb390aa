/*
 * Sorts the words of a command line into those that belong somewhere and those that don't, and
 * words the complaint. StrayWord and WordCountProblem each mark the argv places that options
 * account for, then report the first place left over. They keep no state between calls.
 */
#include "adapter/CommandWords.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "platform/VEKNearestWord.h"
#include "run/ToolTable.h"

namespace vek {
namespace {

std::vector<const char*> KnownWords() {
  std::vector<const char*> words;
  for (const ToolRow& row : ToolOptions()) words.push_back(row.word);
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

// Works in two passes, since whether a word is an argument depends on the options before it. In
// "-ChangeData 5 -1 x" the tool takes three words, so "-1" is marked and not reported.
const char* StrayWord(int argc, char** argv) {
  std::vector<bool> argument(static_cast<std::size_t>(argc > 0 ? argc : 0), false);
  for (int i = 1; i < argc; ++i) {
    int takes = 0;
    for (const char* w : NameOptions())
      if (std::strcmp(argv[i], w) == 0) takes = 1;
    for (const ToolRow& row : ToolOptions())
      if (std::strcmp(argv[i], row.word) == 0) takes = row.required + row.optional;
    for (int k = 1; k <= takes && i + k < argc; ++k)
      argument[static_cast<std::size_t>(i + k)] = true;
  }
  for (int i = 1; i < argc; ++i) {
    const char* w = argv[i];
    // A lone "-" is no option. Testing w[0] first keeps an empty word from being read past its
    // end.
    if (argument[static_cast<std::size_t>(i)] || w[0] != '-' || w[1] == '\0') continue;
    if (!IsKnownWord(w)) return w;
  }
  return nullptr;
}

std::string WordCountProblem(const ToolRow& tool, int argc, char** argv) {
  auto is_option = [](const char* w) {
    if (IsKnownWord(w)) return true;
    for (const ToolRow& row : ToolOptions())
      if (std::strcmp(w, row.word) == 0) return true;
    return false;
  };
  // Returns 0 for an absent word, which no real match can give because the search starts at
  // argv[1]; take relies on this.
  auto find = [argc, argv](const char* w) {
    for (int i = 1; i < argc; ++i)
      if (std::strcmp(argv[i], w) == 0) return i;
    return 0;
  };
  if (tool.writes_target && find("-d") == 0 && find("-target") == 0)
    return "-d TARGET is missing: this tool writes a new record";
  // The words each option takes, as the count reckons them.
  std::vector<bool> taken(static_cast<std::size_t>(argc > 0 ? argc : 0), false);
  auto take = [&](int at, int words) {
    if (at == 0) return;
    for (int k = 0; k <= words && at + k < argc; ++k) taken[static_cast<std::size_t>(at + k)] = true;
  };
  const int tool_at = find(tool.word);
  int given = 0;
  // Counting stops at the next known word: "-ChangePath a -s f" gives 1, although three words
  // follow the tool.
  while (tool_at + given + 1 < argc && given < tool.required + tool.optional &&
         !is_option(argv[tool_at + given + 1]))
    ++given;
  take(tool_at, tool.required + tool.optional);
  take(find("-s") != 0 ? find("-s") : find("-source"), 1);
  // For a tool that writes no target, "-d" stays unmarked and so is itself named as the word too
  // many.
  if (tool.writes_target) take(find("-d") != 0 ? find("-d") : find("-target"), 1);
  if (given < tool.required) {
    std::string takes = std::to_string(tool.required);
    if (tool.optional != 0) takes += " or " + std::to_string(tool.required + tool.optional);
    return std::string(tool.word) + " takes " + takes +
           (tool.required + tool.optional == 1 ? " word" : " words") + " after it, " +
           std::to_string(given) + (given == 1 ? " is" : " are") + " given";
  }
  for (int i = 1; i < argc; ++i)
    if (!taken[static_cast<std::size_t>(i)])
      return std::string("\"") + argv[i] + "\" is a word too many";
  // Reached when every word is accounted for and the tool has its required words.
  return std::string(tool.word) + " and its words do not add up";
}

std::string WithSuggestion(const char* word) {
  const std::vector<const char*> known = KnownWords();
  return WithNearest(word, std::vector<std::string>(known.begin(), known.end()));
}

}  // namespace vek
