/*
 * Builds the description that completion scripts are written from, for two programs. For one, the
 * finished CLI11 tree is walked: the root, then its visible subcommands, each passed through
 * DescribeApp, which sends its options and positionals to their own describers. What a value
 * completes to is worked out from text alone, first the type name, then the description, so the
 * wording of those strings decides the result. For the other, the entries come from its option
 * tables and all go into spec.top, leaving commands empty. No state is kept between calls.
 */
#include "suite/CompletionSpec.h"

#include <CLI/CLI.hpp>

#include <cstring>
#include <string_view>

#include "run/ToolTable.h"

namespace vek::suite {
namespace {

// One line: the help texts of CLI11 may hold line feeds.
std::string OneLine(const std::string& text) {
  // A run of blanks is held back as a flag and written as one space before the next visible
  // character. Leading and trailing blanks therefore vanish: " a \n b " gives "a b".
  std::string line;
  bool blank = false;
  for (char c : text) {
    if (c == '\n' || c == '\r' || c == '\t' || c == ' ') {
      blank = !line.empty();
      continue;
    }
    if (blank) line += ' ';
    blank = false;
    line += c;
  }
  return line;
}

// Returns at least one part, so front() is valid on the result even for empty text. Adjacent
// separators give empty parts: "a||b" split at '|' gives "a", "" and "b".
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

// A word a shell may offer as it stands: letters, digits, '-', '_', '.'.
bool PlainWord(const std::string& word) {
  if (word.empty()) return false;
  for (char c : word) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '-' || c == '_' || c == '.';
    if (!ok) return false;
  }
  return true;
}

// The words of a type name that lists them: "ident|path", or a validator's
// set "{ident,path}" after a ':'. Empty when it lists none.
std::vector<std::string> ValueWords(const std::string& type_name) {
  // The first piece whose words are all plain wins. "WORD:{ident,path}" passes over "WORD", which
  // has neither braces nor '|', and returns ident and path. One word that is not plain rejects its
  // whole piece, so a partial list is not returned.
  for (const std::string& piece : Split(type_name, ':')) {
    std::vector<std::string> words;
    if (piece.size() > 2 && piece.front() == '{' && piece.back() == '}')
      words = Split(piece.substr(1, piece.size() - 2), ',');
    else if (piece.find('|') != std::string::npos)
      words = Split(piece, '|');
    bool all_plain = !words.empty();
    for (std::string& w : words) {
      while (!w.empty() && w.front() == ' ') w.erase(w.begin());
      while (!w.empty() && w.back() == ' ') w.pop_back();
      all_plain = all_plain && PlainWord(w);
    }
    if (all_plain) return words;
  }
  return {};
}

// The words a description lists after "one of:", remarks in parentheses
// left out, up to the end of its sentence: "CONTROL one of: none off (no
// backup), simple never (NAME~)." gives none off simple never.
std::vector<std::string> DescribedWords(const std::string& description) {
  constexpr std::string_view kOneOf = "one of:";
  std::size_t at = description.find(kOneOf);
  if (at == std::string::npos) return {};
  std::vector<std::string> words;
  std::string word;
  int depth = 0;
  // Drops a word that is not plain instead of failing the list. An empty word, as left between a
  // comma and a space, goes the same way.
  auto end_word = [&] {
    if (PlainWord(word)) words.push_back(word);
    word.clear();
  };
  for (std::size_t i = at + kOneOf.size(); i < description.size(); ++i) {
    const char c = description[i];
    if (c == '(') {
      end_word();
      ++depth;
    } else if (c == ')') {
      if (depth > 0) --depth;
    } else if (depth > 0) {
      continue;
    } else if (c == '.' && (i + 1 == description.size() || description[i + 1] == ' ' ||
                            description[i + 1] == '\n')) {
      break;
    } else if (c == ' ' || c == ',' || c == ';' || c == '\n' || c == '\t') {
      end_word();
    } else {
      word += c;
    }
  }
  end_word();
  return words;
}

// Names and help are filled for every option; the value fields keep their defaults when no value
// follows, as for a flag.
CompletionOption DescribeOption(const CLI::Option& o) {
  CompletionOption option;
  for (const std::string& s : o.get_snames()) option.names.push_back("-" + s);
  for (const std::string& l : o.get_lnames()) option.names.push_back("--" + l);
  option.help = OneLine(o.get_description());
  option.takes_value = o.get_expected_max() > 0 && o.get_type_size_max() > 0;
  if (!option.takes_value) return option;
  option.value_attached = true;  // CLI11 reads -j4 as -j 4
  option.repeats = o.get_items_expected_max() > 1;
  const std::string type_name = o.get_type_name();
  // CLI11 joins validator descriptions to the type name with ':', so the part before the first one
  // is the name to show.
  option.value_name = Split(type_name, ':').front();
  // "[=CONTROL]", the name of an optional value, shows as CONTROL.
  if (option.value_name.size() > 3 && option.value_name.rfind("[=", 0) == 0 &&
      option.value_name.back() == ']')
    option.value_name = option.value_name.substr(2, option.value_name.size() - 3);
  option.words = ValueWords(type_name);
  // The description is searched only when the type name lists nothing, and in its raw form, since
  // DescribedWords treats line feeds as separators itself. Found words take precedence over the
  // FILE, PATH and DIR names tested next.
  if (option.words.empty()) option.words = DescribedWords(o.get_description());
  if (!option.words.empty())
    option.value = ValueKind::kWords;
  else if (option.value_name == "FILE" || option.value_name == "PATH")
    option.value = ValueKind::kFile;
  else if (option.value_name == "DIR")
    option.value = ValueKind::kDirectory;
  return option;
}

// A name other than TEXT or COMMAND leaves the default, kFile, in place.
CompletionPositional DescribePositional(const CLI::Option& o) {
  CompletionPositional positional;
  positional.name = o.get_name();
  positional.help = OneLine(o.get_description());
  positional.repeats = o.get_items_expected_max() > 1;
  if (positional.name == "TEXT")
    positional.value = ValueKind::kNothing;
  else if (positional.name == "COMMAND")
    positional.value = ValueKind::kCommand;
  return positional;
}

CompletionCommand DescribeApp(const CLI::App& app) {
  CompletionCommand command;
  // The root is recognised by having no parent and gets an empty name, which marks it as the
  // program itself.
  command.name = app.get_parent() != nullptr ? app.get_name() : std::string();
  command.help = OneLine(app.get_description());
  for (const CLI::Option* o : app.get_options()) {
    if (o->get_group().empty()) continue;  // hidden
    // Tested before get_positional(), so an option that has both a dashed name and a positional
    // one is listed once, as an option.
    if (o->nonpositional())
      command.options.push_back(DescribeOption(*o));
    else if (o->get_positional())
      command.positionals.push_back(DescribePositional(*o));
  }
  return command;
}

}  // namespace

CompletionSpec DescribeCommandLine(const CLI::App& program) {
  CompletionSpec spec;
  spec.program = program.get_name();
  spec.top = DescribeApp(program);
  // The empty filter makes CLI11 return every subcommand; the overload without an argument returns
  // just those parsed on the current command line.
  for (const CLI::App* sub : program.get_subcommands({})) {
    if (sub->get_group().empty()) continue;  // hidden
    spec.commands.push_back(DescribeApp(*sub));
  }
  return spec;
}

CompletionSpec DescribeVekrecord() {
  CompletionSpec spec;
  spec.program = "vekrecord";
  for (const ToolRow& row : ToolOptions()) {
    CompletionOption tool;
    tool.names = {row.word};
    tool.help = row.writes_target ? "editing tool (writes -d TARGET)" : "reading tool";
    // With required 2 and optional 1 a reading tool's help becomes "reading tool, 2 arguments and
    // 1 optional". Only exactly 1 takes the singular, so 0 reads "0 arguments".
    tool.help += ", " + std::to_string(row.required) + " argument" +
                 (row.required == 1 ? "" : "s");
    if (row.optional > 0) tool.help += " and " + std::to_string(row.optional) + " optional";
    spec.top.options.push_back(std::move(tool));
  }
  for (const char* word : NameOptions()) {
    CompletionOption name;
    name.names = {word};
    // The spellings are compared by content, not by pointer. A name option that is neither of
    // these two is described as the target, so a new source spelling has to be added here.
    const bool source = std::strcmp(word, "-s") == 0 || std::strcmp(word, "-source") == 0;
    name.help = source ? "the record to read" : "the new record an editing tool writes";
    name.takes_value = true;
    name.value_name = source ? "SOURCE" : "TARGET";
    name.value = ValueKind::kFile;
    spec.top.options.push_back(std::move(name));
  }
  for (const char* word : HelpWords()) {
    CompletionOption help;
    help.names = {word};
    help.help = "print the usage text";
    spec.top.options.push_back(std::move(help));
  }
  CompletionOption version;
  version.names = {"--version"};
  version.help = "print the version";
  spec.top.options.push_back(std::move(version));
  return spec;
}

}  // namespace vek::suite
