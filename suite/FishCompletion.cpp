// The fish completion script: one `complete` line an option, a command or
// an argument. File names are offered only where a file name goes.
#include <sstream>

#include "suite/CompletionScripts.h"

namespace vek::suite {
namespace {

// The name flags of one option spelling: -l NAME, -s C or -o NAME (a long
// name after a single dash).
std::string NameFlags(const std::string& name) {
  if (name.rfind("--", 0) == 0) return "-l " + ShellQuoted(name.substr(2));
  if (name.size() == 2) return "-s " + ShellQuoted(name.substr(1));
  return "-o " + ShellQuoted(name.substr(1));
}

std::string WordList(const std::vector<std::string>& words) {
  std::string list;
  for (std::size_t i = 0; i < words.size(); ++i) list += (i ? " " : "") + words[i];
  return ShellQuoted(list);
}

std::vector<std::string> CommandNames(const CompletionSpec& spec) {
  std::vector<std::string> names;
  for (const CompletionCommand& c : spec.commands) names.push_back(c.name);
  return names;
}

// How a value is completed: the words, folders, files or nothing.
std::string ValueFlags(ValueKind kind, const std::vector<std::string>& words,
                       const CompletionSpec& spec) {
  switch (kind) {
    case ValueKind::kFile:
      return "-F";
    case ValueKind::kDirectory:
      return "-f -a '(__fish_complete_directories (commandline -ct))'";
    case ValueKind::kWords:
      return "-f -a " + WordList(words);
    case ValueKind::kCommand:
      return "-f -a " + WordList(CommandNames(spec));
    case ValueKind::kNothing:
      break;
  }
  return "-f";
}

void WriteCommand(std::ostringstream& s, const CompletionCommand& c, const CompletionSpec& spec,
                  const std::string& head) {
  for (const CompletionOption& o : c.options) {
    s << head;
    for (const std::string& name : o.names) s << " " << NameFlags(name);
    if (o.takes_value) {
      s << " -r " << ValueFlags(o.value, o.words, spec);
    }
    if (!o.help.empty()) s << " -d " << ShellQuoted(o.help);
    s << "\n";
  }
  // The arguments: fish cannot tell them apart by position, so every kind
  // that occurs is offered.
  for (const CompletionPositional& p : c.positionals) {
    if (p.value == ValueKind::kNothing) continue;
    s << head << " " << ValueFlags(p.value, {}, spec);
    if (!p.help.empty()) s << " -d " << ShellQuoted(p.help);
    s << "\n";
  }
}

}  // namespace

std::string FishCompletionScript(const CompletionSpec& spec) {
  std::ostringstream s;
  const std::string c = "complete -c " + spec.program;
  s << "# fish completion for " << spec.program << ", written by 'vekrec completion fish "
    << spec.program << "'\n"
    << "# from the description that parses its command line: do not edit.\n"
    << "\n"
    << c << " -e\n"
    << c << " -f\n";
  if (spec.commands.empty()) {
    WriteCommand(s, spec.top, spec, c);
    return s.str();
  }
  WriteCommand(s, spec.top, spec, c + " -n __fish_use_subcommand");
  for (const CompletionCommand& command : spec.commands)
    s << c << " -n __fish_use_subcommand -a " << ShellQuoted(command.name) << " -d "
      << ShellQuoted(command.help) << "\n";
  for (const CompletionCommand& command : spec.commands) {
    s << "\n";
    WriteCommand(s, command, spec,
                 c + " -n " + ShellQuoted("__fish_seen_subcommand_from " + command.name));
  }
  return s.str();
}

}  // namespace vek::suite
