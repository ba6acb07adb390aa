// The completion scripts of bash, zsh and fish, written from a
// CompletionSpec. Each script defines its completion and registers it for
// spec.program when it is sourced (bash, fish) or autoloaded (zsh's
// #compdef file):
//   bash  a function _PROGRAM registered with complete -F; it uses
//         bash-completion's _filedir for file names when that is loaded,
//         compgen otherwise
//   zsh   the file _PROGRAM, for a folder of $fpath
//   fish  PROGRAM.fish, for fish's completion folders
#ifndef VEK_SUITE_COMPLETIONSCRIPTS_H_
#define VEK_SUITE_COMPLETIONSCRIPTS_H_

#include <string>

#include "suite/CompletionSpec.h"

namespace vek::suite {

std::string BashCompletionScript(const CompletionSpec& spec);
std::string ZshCompletionScript(const CompletionSpec& spec);
std::string FishCompletionScript(const CompletionSpec& spec);

// text as one word of a POSIX shell: in single quotes, each ' as '\''.
std::string ShellQuoted(const std::string& text);

// A name usable in a shell function name: other characters become '_'.
std::string ShellIdentifier(const std::string& name);

}  // namespace vek::suite

#endif  // VEK_SUITE_COMPLETIONSCRIPTS_H_
