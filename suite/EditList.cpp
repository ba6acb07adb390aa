/*
 * Turns the text of an edit list into checked Edit values. ParseEditList has SplitShellWords cut
 * the text into commands, passes the words of each to MakeEdit, and stamps the result with its
 * origin. MakeEdit looks the tool up in the option table, checks the argument count and, for one
 * tool, a position, and only then fills the edit. The first error ends the work and leaves no
 * edits in the result.
 */
#include "suite/EditList.h"

#include <cstring>

#include "adapter/OptionTable.h"
#include "run/RunParameters.h"
#include "platform/VEKNearestWord.h"
#include "suite/ShellWords.h"

namespace vek::suite {
namespace {

// The arguments of each editing tool, for the errors.
const char* ArgumentNames(int tool) {
  switch (tool) {
    case kToolChangePath: return "OLD NEW [IDENT]";
    case kToolChangeSubPath: return "OLD NEW";
    case kToolChangeData: return "IDENT POS VALUE";
    case kToolChangeEvent: return "IDENT EVENT";
    case kToolDelete: return "IDENT";
    case kToolDeleteSubPath: return "TEXT";
    case kToolChangeDataString: return "OLD NEW";
    default: return "";
  }
}

std::string Counted(int n) {
  return std::to_string(n) + (n == 1 ? " argument" : " arguments");
}

// A word as a shell would need it written to read it back.
std::string Quoted(const std::string& word) {
  // An empty word falls through to the quotes and becomes '', since bare it would vanish from the
  // line.
  if (!word.empty() && word.find_first_not_of("abcdefghijklmnopqrstuvwxyz"
                                              "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                              "0123456789-_./:,+=@%") == std::string::npos)
    return word;
  std::string q = "'";
  for (const char c : word) {
    // A single quote cannot stand inside single quotes, so the quoting closes, adds an escaped
    // quote and opens again: it's becomes 'it'\''s'.
    if (c == '\'')
      q += "'\\''";
    else
      q += c;
  }
  return q + "'";
}

}  // namespace

std::vector<std::string> EditingToolWords() {
  std::vector<std::string> words;
  for (const ToolOption& row : ToolOptions())
    if (row.writes_target) words.push_back(row.word);
  return words;
}

std::string Edit::Text() const {
  std::string text;
  for (const std::string& w : words) {
    if (!text.empty()) text += ' ';
    text += Quoted(w);
  }
  return text;
}

bool MakeEdit(const std::vector<std::string>& words, Edit* edit, std::string* error) {
  if (words.empty()) {
    *error = "no tool given";
    return false;
  }
  const std::string& word = words[0];
  const ToolOption* row = nullptr;
  for (const ToolOption& r : ToolOptions())
    if (word == r.word) row = &r;
  if (row == nullptr) {
    *error = "this word names no editing tool: " + WithNearest(word, EditingToolWords());
    return false;
  }
  if (!row->writes_target) {
    *error = word + " reads a record and changes nothing: an edit is one of ";
    const std::vector<std::string> tools = EditingToolWords();
    for (std::size_t i = 0; i < tools.size(); ++i) *error += (i == 0 ? "" : ", ") + tools[i];
    return false;
  }
  const int given = static_cast<int>(words.size()) - 1;
  if (given < row->required || given > row->required + row->optional) {
    // With 2 required and 1 optional this reads "2 or 3 arguments"; the singular comes only from a
    // count of exactly 1.
    std::string takes = row->optional == 0
                            ? Counted(row->required)
                            : std::to_string(row->required) + " or " +
                                  Counted(row->required + row->optional);
    *error = word + " takes " + takes + " (" + ArgumentNames(row->tool_mode) + "), not " +
             std::to_string(given);
    return false;
  }
  int position = 0;
  // position only receives the parsed number; the check is what matters here, as the tool
  // variables are made from the word itself. It runs after the count check, which words[2] relies
  // on.
  if (row->tool_mode == kToolChangeData && !ParseDataPosition(words[2].c_str(), &position)) {
    *error = "the position of -ChangeData is not a whole number of at least 1 (1 is the "
             "first data item): " + words[2];
    return false;
  }
  edit->tool = row->tool_mode;
  edit->words = words;
  // An argument that was left out becomes null, so -ChangePath OLD NEW has a null arg(3).
  auto arg = [&](std::size_t k) { return k < words.size() ? words[k].c_str() : nullptr; };
  edit->variables = MakeToolVariables(row->tool_mode, arg(1), arg(2), arg(3));
  return true;
}

EditListResult ParseEditList(std::string_view text, std::string_view name, bool numbered) {
  EditListResult result;
  auto origin = [&](int line) {
    std::string o(name);
    if (numbered) o += ":" + std::to_string(line);
    return o;
  };
  const ShellSplit split = SplitShellWords(text);
  if (!split.error.empty()) {
    result.error = origin(split.error_line) + ": " + split.error;
    return result;
  }
  for (const ShellCommand& command : split.commands) {
    Edit edit;
    std::string error;
    if (!MakeEdit(command.words, &edit, &error)) {
      // Edits accepted before the bad one are dropped, so a caller never gets part of a list.
      result.edits.clear();
      result.error = origin(command.line) + ": " + error;
      return result;
    }
    edit.origin = origin(command.line);
    result.edits.push_back(std::move(edit));
  }
  return result;
}

}  // namespace vek::suite
