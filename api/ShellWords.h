// Words of a text as a POSIX shell splits a command line, with no
// expansion: blanks separate words, a line end ends a command, and quoting
// makes any character part of a word.
//
//   'text'     every character as it is, line ends included
//   "text"     every character as it is, but \" \\ \$ \` stand for the
//              character after the backslash and a backslash before a line
//              end removes both
//   \c         the character c; a backslash before a line end removes both
//   #          at the start of a word: the rest of the line is a comment
//
// A carriage return right before a line end is taken for a blank, so that
// a file with CR LF line ends reads as one with LF line ends.
// Nothing is expanded: $NAME, `...`, *, ? and ~ are characters of the word.
// The shell's operators ; & | < > ( ) are refused unquoted, since a shell
// would not take them for characters of a word either.
#ifndef VEK_SUITE_SHELLWORDS_H_
#define VEK_SUITE_SHELLWORDS_H_

#include <string>
#include <string_view>
#include <vector>

namespace vek::suite {

// One command: its words, and the line (1 for the first) on which it starts.
struct ShellCommand {
  int line = 0;
  std::vector<std::string> words;
};

struct ShellSplit {
  std::vector<ShellCommand> commands;  // commands without words are left out
  std::string error;                   // empty when the text was split
  int error_line = 0;                  // where the error is
};

ShellSplit SplitShellWords(std::string_view text);

}  // namespace vek::suite

#endif  // VEK_SUITE_SHELLWORDS_H_
