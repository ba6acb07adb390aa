// The bash completion script. The function reads the words itself from
// COMP_WORDS (joining what bash splits at '=' and ':'), so it works the
// same with and without bash-completion loaded; with it, file names come
// from its _filedir (quoting, ~, folders), without it from compgen.
#include <sstream>

#include "suite/CompletionScripts.h"

namespace vek::suite {
namespace {

// The bash statements that set kind and vals for a value.
std::string SetValue(ValueKind kind, const std::vector<std::string>& words,
                     const CompletionSpec& spec) {
  switch (kind) {
    case ValueKind::kFile:
      return "kind=file";
    case ValueKind::kDirectory:
      return "kind=dir";
    case ValueKind::kWords:
    case ValueKind::kCommand: {
      std::string text = "kind=words; vals=(";
      bool first = true;
      auto add = [&](const std::string& w) {
        text += (first ? "" : " ") + ShellQuoted(w);
        first = false;
      };
      if (kind == ValueKind::kWords)
        for (const std::string& w : words) add(w);
      else
        for (const CompletionCommand& c : spec.commands) add(c.name);
      return text + ")";
    }
    case ValueKind::kNothing:
      break;
  }
  return "kind=nothing";
}

std::vector<const CompletionCommand*> AllCommands(const CompletionSpec& spec) {
  std::vector<const CompletionCommand*> all{&spec.top};
  for (const CompletionCommand& c : spec.commands) all.push_back(&c);
  return all;
}

}  // namespace

std::string BashCompletionScript(const CompletionSpec& spec) {
  const std::string f = "_" + ShellIdentifier(spec.program);
  std::ostringstream s;
  s << "# bash completion for " << spec.program << ", written by 'vekrec completion bash "
    << spec.program << "'\n"
    << "# from the description that parses its command line: do not edit.\n"
    << "\n";

  s << "# " << f << "_value COMMAND OPTION: succeeds when OPTION of COMMAND takes a\n"
    << "# value, and sets kind and vals for " << f << "_offer.\n"
    << f << "_value() {\n"
    << "  case \"$1 $2\" in\n";
  for (const CompletionCommand* c : AllCommands(spec)) {
    for (const CompletionOption& o : c->options) {
      if (!o.takes_value) continue;
      s << "    ";
      for (std::size_t i = 0; i < o.names.size(); ++i)
        s << (i ? "|" : "") << ShellQuoted(c->name + " " + o.names[i]);
      s << ") ";
      s << SetValue(o.value, o.words, spec) << " ;;\n";
    }
  }
  s << "    *) return 1 ;;\n"
    << "  esac\n"
    << "}\n\n";

  s << "# " << f << "_options COMMAND: the options of COMMAND in vals.\n"
    << f << "_options() {\n"
    << "  case $1 in\n";
  for (const CompletionCommand* c : AllCommands(spec)) {
    s << "    " << ShellQuoted(c->name) << ") vals=(";
    bool first = true;
    for (const CompletionOption& o : c->options)
      for (const std::string& n : o.names) {
        s << (first ? "" : " ") << ShellQuoted(n);
        first = false;
      }
    s << ") ;;\n";
  }
  s << "    *) vals=() ;;\n"
    << "  esac\n"
    << "}\n\n";

  s << "# " << f << "_positional COMMAND N: sets kind and vals for argument N (0 the\n"
    << "# first) of COMMAND.\n"
    << f << "_positional() {\n"
    << "  kind=nothing\n"
    << "  case $1 in\n";
  for (const CompletionCommand* c : AllCommands(spec)) {
    if (c->positionals.empty()) continue;
    s << "    " << ShellQuoted(c->name) << ")\n"
      << "      case $2 in\n";
    for (std::size_t i = 0; i < c->positionals.size(); ++i) {
      const CompletionPositional& p = c->positionals[i];
      const bool last = i + 1 == c->positionals.size();
      s << "        " << (last && p.repeats ? std::string("*") : std::to_string(i)) << ") "
        << SetValue(p.value, {}, spec) << " ;;\n";
    }
    s << "      esac ;;\n";
  }
  s << "  esac\n"
    << "}\n\n";

  s << "# " << f << "_offer PREFIX: the completions of PREFIX for kind and vals.\n"
    << f << "_offer() {\n"
    << "  case $kind in\n"
    << "    words) mapfile -t COMPREPLY < <(compgen -W \"${vals[*]}\" -- \"$1\") ;;\n"
    << "    file|dir)\n"
    << "      if declare -F _filedir >/dev/null 2>&1; then\n"
    << "        local cur=$1\n"
    << "        if [[ $kind == dir ]]; then _filedir -d; else _filedir; fi\n"
    << "      else\n"
    << "        compopt -o filenames 2>/dev/null\n"
    << "        if [[ $kind == dir ]]; then\n"
    << "          mapfile -t COMPREPLY < <(compgen -d -- \"$1\")\n"
    << "        else\n"
    << "          mapfile -t COMPREPLY < <(compgen -f -- \"$1\")\n"
    << "        fi\n"
    << "      fi ;;\n"
    << "    *) COMPREPLY=() ;;\n"
    << "  esac\n"
    << "}\n\n";

  const bool has_commands = !spec.commands.empty();
  s << f << "() {\n"
    << "  local words=() cword=0 cur w kind=nothing vals=() cmd='' first=1 i j k=-1 join=0 n=0\n"
    << "  COMPREPLY=()\n"
    << "  # The words as typed: bash splits OPTION=VALUE and A:B into three.\n"
    << "  for ((j = 0; j < ${#COMP_WORDS[@]}; j++)); do\n"
    << "    w=${COMP_WORDS[j]}\n"
    << "    if ((k >= 0)) && [[ -n $w ]] && { ((join)) || [[ $w =~ ^[=:]+$ ]]; }; then\n"
    << "      words[k]+=$w\n"
    << "    else\n"
    << "      words[++k]=$w\n"
    << "    fi\n"
    << "    join=0\n"
    << "    [[ $w =~ ^[=:]+$ ]] && join=1\n"
    << "    ((j == COMP_CWORD)) && cword=$k\n"
    << "  done\n"
    << "  cur=${words[cword]}\n";
  if (has_commands) {
    s << "  # The command: the first word that is no option nor an option's value.\n"
      << "  for ((i = 1; i < cword; i++)); do\n"
      << "    w=${words[i]}\n"
      << "    if [[ $w == -* ]]; then\n"
      << "      [[ $w != *=* ]] && " << f << "_value '' \"$w\" && ((i++))\n"
      << "      continue\n"
      << "    fi\n"
      << "    cmd=$w\n"
      << "    first=$((i + 1))\n"
      << "    break\n"
      << "  done\n";
  }
  s << "  if [[ $cur == -*=* ]]; then\n"
    << "    " << f << "_value \"$cmd\" \"${cur%%=*}\" && " << f << "_offer \"${cur#*=}\"\n"
    << "    return 0\n"
    << "  fi\n"
    << "  w=${words[cword - 1]}\n"
    << "  if ((cword - 1 >= first)) && [[ $w == -* && $w != *=* ]] && " << f
    << "_value \"$cmd\" \"$w\"; then\n"
    << "    " << f << "_offer \"$cur\"\n"
    << "    return 0\n"
    << "  fi\n"
    << "  if [[ $cur == -* ]]; then\n"
    << "    " << f << "_options \"$cmd\"\n"
    << "    kind=words\n"
    << "    " << f << "_offer \"$cur\"\n"
    << "    return 0\n"
    << "  fi\n";
  if (has_commands) {
    s << "  if [[ -z $cmd ]]; then\n"
      << "    " << SetValue(ValueKind::kCommand, {}, spec) << "\n"
      << "    " << f << "_offer \"$cur\"\n"
      << "    return 0\n"
      << "  fi\n";
  }
  s << "  # An argument: which one, counting those before it.\n"
    << "  for ((i = first; i < cword; i++)); do\n"
    << "    w=${words[i]}\n"
    << "    if [[ $w == -?* ]]; then\n"
    << "      [[ $w != *=* ]] && " << f << "_value \"$cmd\" \"$w\" && ((i++))\n"
    << "    else\n"
    << "      ((n++))\n"
    << "    fi\n"
    << "  done\n"
    << "  " << f << "_positional \"$cmd\" \"$n\"\n"
    << "  " << f << "_offer \"$cur\"\n"
    << "  return 0\n"
    << "}\n"
    << "complete -F " << f << " " << spec.program << "\n";
  return s.str();
}

std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted += c;
  }
  return quoted + "'";
}

std::string ShellIdentifier(const std::string& name) {
  std::string id;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '_';
    id += ok ? c : '_';
  }
  return id;
}

}  // namespace vek::suite
