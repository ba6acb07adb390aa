/*
 * Reads known command paths into a PathTree and suggests the known path nearest to one the tree
 * lacks. ReadKnownPaths gets the whole text first and then hands it to ParseKnownPaths, so a
 * failed read adds nothing to the tree. NearestKnown replaces a single name, the first that leaves
 * the tree, and keeps the folder before it and the rest after it.
 */
#include "api/KnownPaths.h"

#include <iostream>
#include <iterator>
#include <sstream>

#include "platform/VEKNearestWord.h"
#include "platform/VEKString.h"
#include "platform/VEKWholeFile.h"
#include "api/CloseNames.h"

namespace vek::suite {
namespace {

bool WholeNumber(std::string_view s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

// The path of a line in the form vekrec paths writes, or false.
bool PathsLine(std::string_view line, std::string* path) {
  // For "a/b<tab>3<tab>12" the last tab is at 5 and the one before at 3, so "12" and "3" are
  // checked as numbers and the path is "a/b". A last tab at 0 is refused because last - 1 would
  // wrap around.
  const std::size_t last = line.rfind('\t');
  if (last == std::string_view::npos || last == 0) return false;
  const std::size_t before = line.rfind('\t', last - 1);
  if (before == std::string_view::npos || !WholeNumber(line.substr(last + 1)) ||
      !WholeNumber(line.substr(before + 1, last - before - 1)))
    return false;
  const std::string_view field = line.substr(0, line.find('\t'));
  path->clear();
  for (std::size_t i = 0; i < field.size(); ++i) {
    const char c = field[i];
    if (c == '\\' && i + 1 < field.size()) {
      const char e = field[i + 1];
      // An unknown escape gives 0, and its backslash is kept as an ordinary byte. Both bytes of a
      // known one are consumed, so an escaped backslash followed by t does not become a tab.
      const char b = e == 't' ? '\t' : e == 'n' ? '\n' : e == 'r' ? '\r' : e == '\\' ? '\\' : 0;
      if (b != 0) {
        path->push_back(b);
        ++i;
        continue;
      }
    }
    path->push_back(c);
  }
  return true;
}

}  // namespace

void ParseKnownPaths(std::string_view text, PathTree* known) {
  std::string path;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.empty()) continue;
    if (PathsLine(line, &path)) {
      if (!UpToNul(path).empty()) known->Add(path);
      continue;
    }
    if (line[0] == '#' || UpToNul(line).empty()) continue;
    known->Add(line);
  }
}

bool ReadKnownPaths(const std::string& name, PathTree* known, std::string* error) {
  std::string text;
  if (name == "-") {
    std::ostringstream all;
    all << std::cin.rdbuf();
    if (std::cin.bad()) {
      *error = "standard input cannot be read";
      return false;
    }
    text = all.str();
  } else {
    if (!VEKReadWholeFile(name.c_str(), &text).ok()) {
      *error = name + ": cannot be read";
      return false;
    }
  }
  ParseKnownPaths(text, known);
  return true;
}

std::string NearestKnown(const PathTree& known, std::string_view path) {
  path = UpToNul(path);
  // The first node of the path that known does not hold.
  std::size_t end = 0;
  // For "a/b/c" this tries "a", then "a/b", then the whole path. If "a/b" is the first one
  // missing, the name to replace is "b" and the rest is "/c".
  for (;;) {
    end = path.find('/', end);
    if (end == std::string_view::npos) end = path.size();
    if (!known.HasNode(path.substr(0, end))) break;
    if (end == path.size()) return {};  // a folder of known paths
    ++end;
  }
  const std::string_view missing = path.substr(0, end);
  const std::string_view key = FolderKeyOf(missing);
  const std::string_view name = NameOf(missing);
  const std::string_view rest = path.substr(end);
  std::vector<std::string> names;  // those whose counterpart is known
  std::string counterpart;
  for (const std::string_view c : known.Children(key)) {
    // A sibling is a candidate only when the full path through it is known, so a name that merely
    // looks alike is not suggested.
    counterpart.assign(key).append(c).append(rest);
    if (known.Has(counterpart)) names.emplace_back(c);
  }
  std::string chosen;
  int close = 0;
  for (const std::string& c : names) {
    if (CloseNames(name, c) == Closeness::kNone) continue;
    ++close;
    chosen = c;
  }
  // With no close name, or with several, the choice falls to spelling over all the candidates,
  // which replaces whatever the loop left in chosen.
  if (close != 1) chosen = NearestWord(name, names);
  if (chosen.empty()) return {};
  return std::string(key) + chosen + std::string(rest);
}

}  // namespace vek::suite
