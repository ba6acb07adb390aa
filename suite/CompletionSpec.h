// What the shells complete for vekrec and vekrecord, read from the
// descriptions that parse their command lines: vekrec's CLI11 tree of
// commands and options, vekrecord's option table. The completion scripts are
// written from this (CompletionScripts.h), so they follow every option added
// to either program.
#ifndef VEK_SUITE_COMPLETIONSPEC_H_
#define VEK_SUITE_COMPLETIONSPEC_H_

#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace vek::suite {

// What a value is completed with.
enum class ValueKind {
  kNothing,    // a number, a text, an edit: nothing to offer
  kWords,      // one of a fixed list of words
  kFile,       // a file name
  kDirectory,  // a folder name
  kCommand,    // a command of the program
};

struct CompletionOption {
  std::vector<std::string> names;  // every spelling: "-j", "--jobs"; "-Check"
  std::string help;                // one line
  // A value follows, as the next word or after '='. One that may be left
  // out (--opt[=VALUE]) is completed the same way: CLI11 takes the next
  // word for it unless that word is an option.
  bool takes_value = false;
  bool value_attached = false;     // a one-letter option's value may follow it: -j4
  bool repeats = false;            // may be given more than once
  std::string value_name;          // "N", "FILE", "ident|path"
  ValueKind value = ValueKind::kNothing;
  std::vector<std::string> words;  // for kWords
};

struct CompletionPositional {
  std::string name;  // "PATH", "TEXT"
  std::string help;
  ValueKind value = ValueKind::kFile;
  bool repeats = false;  // takes every remaining word
};

struct CompletionCommand {
  std::string name;  // empty for the program itself
  std::string help;
  std::vector<CompletionOption> options;
  std::vector<CompletionPositional> positionals;
};

struct CompletionSpec {
  std::string program;
  CompletionCommand top;                  // the program's own options
  std::vector<CompletionCommand> commands;  // its visible commands, in order
};

// vekrec's command line: the visible commands of program (those in a help
// group) and every visible option of each. A value's words come from its
// type name when it lists them ("ident|path", or a "{a,b}" set of a
// validator), or else from its description, after "one of:" (remarks in
// parentheses aside, up to the end of the sentence); FILE and DIR values, and the positional arguments, are file
// and folder names, except a TEXT (no completion) and a COMMAND (the
// program's commands).
CompletionSpec DescribeCommandLine(const CLI::App& program);

// vekrecord's command line, from its option table: the tools, the options
// that name a record (followed by a file name), the help words and
// --version.
CompletionSpec DescribeVekrecord();

}  // namespace vek::suite

#endif  // VEK_SUITE_COMPLETIONSPEC_H_
