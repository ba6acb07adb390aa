// The zsh completion script: a #compdef file whose function hands each
// command's options and arguments to _arguments.
#include <sstream>

#include "suite/CompletionScripts.h"

namespace vek::suite {
namespace {

// text inside an _arguments description or message: [ ] : and \ are
// special there.
std::string ArgumentsText(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '[' || c == ']' || c == ':' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

// What completes a value: ":MESSAGE:ACTION".
std::string Action(ValueKind kind, const std::vector<std::string>& words, const std::string& name,
                   const CompletionSpec& spec) {
  const std::string message = ":" + ArgumentsText(name.empty() ? std::string("value") : name) + ":";
  switch (kind) {
    case ValueKind::kFile:
      return message + "_files";
    case ValueKind::kDirectory:
      return message + "_files -/";
    case ValueKind::kWords: {
      std::string list = "(";
      for (std::size_t i = 0; i < words.size(); ++i) list += (i ? " " : "") + words[i];
      return message + list + ")";
    }
    case ValueKind::kCommand: {
      std::string list = "(";
      for (std::size_t i = 0; i < spec.commands.size(); ++i)
        list += (i ? " " : "") + spec.commands[i].name;
      return message + list + ")";
    }
    case ValueKind::kNothing:
      break;
  }
  return message + " ";
}

// The _arguments specs of a command's options and arguments, one a line.
void WriteSpecs(std::ostringstream& s, const CompletionCommand& c, const CompletionSpec& spec,
                const std::string& indent) {
  for (const CompletionOption& o : c.options) {
    for (const std::string& name : o.names) {
      // Options zsh would read as a pattern are left to be typed.
      if (name.find_first_of("?*[]()") != std::string::npos) continue;
      std::string text = o.repeats ? "*" : "";
      text += name;
      if (o.takes_value) {
        const bool long_name = name.rfind("--", 0) == 0;
        if (long_name)
          text += "=";
        else if (o.value_attached)
          text += "+";
      }
      text += "[" + ArgumentsText(o.help) + "]";
      if (o.takes_value) text += Action(o.value, o.words, o.value_name, spec);
      s << indent << ShellQuoted(text) << " \\\n";
    }
  }
  for (std::size_t i = 0; i < c.positionals.size(); ++i) {
    const CompletionPositional& p = c.positionals[i];
    const bool last = i + 1 == c.positionals.size();
    std::string text = last && p.repeats ? std::string("*") : std::to_string(i + 1);
    text += Action(p.value, {}, p.name, spec);
    s << indent << ShellQuoted(text) << " \\\n";
  }
}

}  // namespace

std::string ZshCompletionScript(const CompletionSpec& spec) {
  const std::string f = "_" + ShellIdentifier(spec.program);
  std::ostringstream s;
  s << "#compdef " << spec.program << "\n"
    << "# zsh completion for " << spec.program << ", written by 'vekrec completion zsh "
    << spec.program << "'\n"
    << "# from the description that parses its command line: do not edit.\n"
    << "\n"
    << f << "() {\n";
  if (spec.commands.empty()) {
    s << "  _arguments \\\n";
    WriteSpecs(s, spec.top, spec, "    ");
    s << "    && return 0\n"
      << "  return 1\n"
      << "}\n";
  } else {
    s << "  local curcontext=$curcontext state line ret=1\n"
      << "  local -a commands\n"
      << "  commands=(\n";
    for (const CompletionCommand& c : spec.commands)
      s << "    " << ShellQuoted(c.name + ":" + c.help) << "\n";
    s << "  )\n"
      << "  _arguments -C \\\n";
    WriteSpecs(s, spec.top, spec, "    ");
    s << "    '1: :->command' \\\n"
      << "    '*:: :->argument' && ret=0\n"
      << "  case $state in\n"
      << "    command)\n"
      << "      _describe -t commands " << ShellQuoted(spec.program + " command")
      << " commands && ret=0 ;;\n"
      << "    argument)\n"
      << "      curcontext=${curcontext%:*:*}:" << spec.program << "-$words[1]:\n"
      << "      case $words[1] in\n";
    for (const CompletionCommand& c : spec.commands) {
      s << "        " << ShellQuoted(c.name) << ")\n"
        << "          _arguments \\\n";
      WriteSpecs(s, c, spec, "            ");
      s << "            && ret=0 ;;\n";
    }
    s << "      esac ;;\n"
      << "  esac\n"
      << "  return ret\n"
      << "}\n";
  }
  s << "\n" << f << " \"$@\"\n";
  return s.str();
}

}  // namespace vek::suite
