/*
 * Turns the text of an edit list into Edit values. ParseEditList splits the text into shell-like
 * commands and gives each to MakeEdit, which takes the selector words off the front, looks up the
 * tool word and checks the arguments against its row. From there a vekrecord tool gets its
 * ToolVariables, while the edits that need no ident go through MakeNewEdit and its checks for each
 * kind. Mistakes are returned as error text, so a bad list is found out before any edit from it is
 * run.
 */
#include "api/EditList.h"

#include <cstring>
#include <iterator>
#include <sstream>

#include "platform/VEKNearestWord.h"
#include "platform/VEKWholeFile.h"
#include "run/ToolTable.h"
#include "api/ShellWords.h"
#include "textform/JsonLinesReader.h"

namespace vek::suite {
namespace {

std::string Counted(int n) {
  return std::to_string(n) + (n == 1 ? " argument" : " arguments");
}

// A word as a shell would need it written to read it back.
std::string Quoted(const std::string& word) {
  // An empty word has to be quoted as '' or it would vanish from the line. Inside the quotes a '
  // closes them, is written escaped and opens them again: it's becomes 'it'\''s'.
  if (!word.empty() && word.find_first_not_of("abcdefghijklmnopqrstuvwxyz"
                                              "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                              "0123456789-_./:,+=@%") == std::string::npos)
    return word;
  std::string q = "'";
  for (const char c : word) {
    if (c == '\'')
      q += "'\\''";
    else
      q += c;
  }
  return q + "'";
}

bool ReadFromDisk(const std::string& name, std::string* bytes, std::string* error) {
  if (!VEKReadWholeFile(name.c_str(), bytes).ok()) {
    *error = "cannot be read";
    return false;
  }
  return true;
}

// Every "$N" of a set-path text names a group of the regex.
bool GroupsExist(const std::string& text, int groups, std::string* error) {
  // groups is -1 when the edit has no regex, which gets a message of its own, apart from a regex
  // with 0 groups. One digit is read, so "$12" is group 1 followed by a "2". A '$' at the very
  // end, or before any other character, is let through as it is.
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '$') continue;
    const char next = text[i + 1];
    // "$$" is passed over as a pair, so that in "$$1" the second '$' is not taken for the start of
    // "$1".
    if (next == '$') {
      ++i;
    } else if (next >= '1' && next <= '9') {
      if (groups < 0) {
        *error = std::string("set-path: $") + next + " stands for a group of a --path-regex, and "
                 "the edit has none";
        return false;
      }
      if (next - '0' > groups) {
        *error = std::string("set-path: $") + next + " names no group of the --path-regex (it has " +
                 std::to_string(groups) + ")";
        return false;
      }
      ++i;
    }
  }
  return true;
}

// The arguments given to a row fit its count: "-ChangePath takes 2 or 3
// arguments (OLD NEW [IDENT]), not 1".
bool CountFits(const ToolRow& row, int given, std::string* error) {
  if (given >= row.required && given <= row.required + row.optional) return true;
  const std::string takes = row.optional == 0 ? Counted(row.required)
                                              : std::to_string(row.required) + " or " +
                                                    Counted(row.required + row.optional);
  *error = std::string(row.word) + " takes " + takes +
           (*row.synopsis != '\0' ? std::string(" (") + row.synopsis + ")" : std::string()) +
           ", not " + std::to_string(given);
  return false;
}

// The position argument of a row, when it has one: a whole number of at
// least 1.
bool PositionFits(const ToolRow& row, const std::vector<std::string>& args, int* position,
                  std::string* error) {
  // ArgumentOf counts from 1 and gives 0 for a row without a position, hence the at - 1. args is
  // indexed without a bounds check, so the number of arguments has to be checked first.
  const int at = row.ArgumentOf(ToolField::kPosition);
  if (at == 0 || ParseDataPosition(args[static_cast<std::size_t>(at - 1)].c_str(), position))
    return true;
  *error = std::string("the position of ") + row.word +
           " is not a whole number of at least 1 (1 is the first data item): " +
           args[static_cast<std::size_t>(at - 1)];
  return false;
}

// The edit that needs no ident, its word and arguments accepted.
bool MakeNewEdit(const ToolRow& row, std::vector<std::string> args, Edit* edit,
                 std::string* error, const EditFileReader& read_file) {
  // The cases read args[0] unchecked, so the rows of these kinds must require at least one
  // argument. kind and arguments are set only after the switch, once nothing has been refused.
  switch (row.edit) {
    case EditKind::kSetPath: {
      if (args[0].empty()) {
        *error = "set-path: the new path is empty; a path is never empty";
        return false;
      }
      // The selector must have been taken already, since its regex decides which groups the new
      // path may name.
      const PathRegex* regex = edit->selector.Regex();
      if (!GroupsExist(args[0], regex != nullptr ? regex->Groups() : -1, error)) return false;
      break;
    }
    case EditKind::kReplacePrefix:
      // Only OLD is checked here: "a/b" passes, "a/b/" and "/" do not.
      if (args[0].empty() || args[0].back() == '/') {
        *error = "replace-prefix: OLD is a path, not empty and without a '/' at its end: '" +
                 args[0] + "'";
        return false;
      }
      break;
    case EditKind::kSetEvent:
      if (args[0].empty()) {
        *error = "set-event: the new event is empty; an event is never empty";
        return false;
      }
      break;
    case EditKind::kInsertBefore:
    case EditKind::kInsertAfter: {
      std::string bytes, why;
      // A caller's read_file takes the place of the disk; an empty function means ReadFromDisk.
      if (!(read_file ? read_file(args[0], &bytes, &why) : ReadFromDisk(args[0], &bytes, &why))) {
        *error = std::string(row.word) + ": " + args[0] + ": " + why;
        return false;
      }
      // The file is read and parsed once, while the edit is made, so a bad file is an error of the
      // edit itself. The shared_ptr lets copies of the edit share the lines.
      auto blocs = std::make_shared<std::vector<std::string>>();
      std::istringstream in(bytes);
      if (!textform::ReadInteractionBlocs(in, args[0], blocs.get(), &why)) {
        *error = std::string(row.word) + ": " + why;
        return false;
      }
      if (blocs->empty()) {
        *error = std::string(row.word) + ": " + args[0] + " holds no interaction line";
        return false;
      }
      edit->blocs = std::move(blocs);
      break;
    }
    default:
      break;
  }
  edit->kind = row.edit;
  edit->arguments = std::move(args);
  return true;
}

}  // namespace

const std::vector<std::string>& SelectorEditWords() {
  // Built on the first call and kept for the life of the program, so the reference returned stays
  // valid.
  static const std::vector<std::string> words = [] {
    std::vector<std::string> w;
    for (const ToolRow& r : SelectorEdits()) w.push_back(r.word);
    return w;
  }();
  return words;
}

std::vector<std::string> EditingToolWords() {
  std::vector<std::string> words;
  for (const ToolRow& row : ToolOptions())
    if (row.writes_target) words.push_back(row.word);
  return words;
}

// Each word is quoted where it needs it, so that a shell would split the text into the same words
// again.
std::string Edit::Text() const {
  std::string text;
  for (const std::string& w : words) {
    if (!text.empty()) text += ' ';
    text += Quoted(w);
  }
  return text;
}

// Fills *edit from the words of one command. The checks run in an order they depend on: selector,
// tool word, number of arguments, position, then what the kind itself asks. When it returns false
// *edit may be partly filled, with the selector or the words already set, and is to be thrown
// away.
bool MakeEdit(const std::vector<std::string>& all_words, Edit* edit, std::string* error,
              const EditFileReader& read_file) {
  std::size_t at = 0;
  // at is moved past the selector's words and then stands at the tool word.
  if (!edit->selector.Take(all_words, &at, error) || !edit->selector.Finish(error)) return false;
  // Nothing follows the selector. With at still 0 there were no words at all, which gets the
  // shorter message.
  if (at == all_words.size()) {
    *error = at == 0 ? "no tool given"
                     : "the selector words select, and an edit follows them: one of " +
                           [] {
                             std::string list;
                             for (const std::string& w : SelectorEditWords())
                               list += (list.empty() ? "" : ", ") + w;
                             return list;
                           }() + " or a vekrecord tool";
    return false;
  }
  // The selector's words are kept too, so that Text() gives the whole edit back.
  edit->words = all_words;
  const std::string& word = all_words[at];
  const ToolRow* row = FindToolWord(word);
  if (row == nullptr) {
    std::vector<std::string> all = EditingToolWords();
    for (const std::string& w : SelectorEditWords()) all.push_back(w);
    *error = "this word names no editing tool: " + WithNearest(word, all);
    return false;
  }
  // The table also knows tools that only read a record; they get a message other than that for an
  // unknown word.
  if (!row->writes_target) {
    *error = word + " reads a record and changes nothing: an edit is one of ";
    const std::vector<std::string> tools = EditingToolWords();
    for (std::size_t i = 0; i < tools.size(); ++i) *error += (i == 0 ? "" : ", ") + tools[i];
    return false;
  }
  std::vector<std::string> args(all_words.begin() + static_cast<std::ptrdiff_t>(at) + 1,
                                all_words.end());
  int position = 0;
  if (!CountFits(*row, static_cast<int>(args.size()), error) ||
      !PositionFits(*row, args, &position, error))
    return false;
  // The position is stored only for these edits. For a vekrecord tool it has been checked above,
  // and MakeToolVariables is given the argument's text.
  if (row->edit != EditKind::kTool) {
    edit->position = position;
    return MakeNewEdit(*row, std::move(args), edit, error, read_file);
  }
  edit->kind = EditKind::kTool;
  edit->tool = row->tool_mode;
  // An argument left out is passed as a null pointer. args is moved into the edit only after the
  // variables are made, because arg reads from it.
  auto arg = [&](std::size_t k) { return k < args.size() ? args[k].c_str() : nullptr; };
  edit->variables = MakeToolVariables(row->tool_mode, arg(0), arg(1), arg(2));
  edit->arguments = std::move(args);
  return true;
}

EditListResult ParseEditList(std::string_view text, std::string_view name, bool numbered,
                             const EditFileReader& read_file) {
  EditListResult result;
  auto origin = [&](int line) {
    std::string o(name);
    if (numbered) o += ":" + std::to_string(line);
    return o;
  };
  const ShellSplit split = SplitShellWords(text);
  // Words that cannot be split properly stop everything here, before any edit is made or any file
  // is read.
  if (!split.error.empty()) {
    result.error = origin(split.error_line) + ": " + split.error;
    return result;
  }
  for (const ShellCommand& command : split.commands) {
    Edit edit;
    std::string error;
    if (!MakeEdit(command.words, &edit, &error, read_file)) {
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
