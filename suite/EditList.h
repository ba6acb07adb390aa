// A list of edits for vekrec apply: one edit a line, the tool's word and
// its arguments as on vekrecord's command line, the words split as a POSIX
// shell splits them (suite/ShellWords.h), with no expansion:
//
//   -ChangePath OLD NEW [IDENT]     -ChangeSubPath OLD NEW
//   -ChangeEvent IDENT EVENT        -ChangeData IDENT POS VALUE
//   -ChangeDataString OLD NEW       -Delete IDENT
//   -DeleteSubPath TEXT
//
// Each edit is checked by vekrecord's rules before any record is read: the
// word must name an editing tool, the number of arguments must be one the
// tool takes (adapter/OptionTable.h), and the position of -ChangeData must be
// a whole number of at least 1. An optional argument is there when the line
// gives it.
//
// ParseEditList takes any bytes and never fails otherwise than by its error.
#ifndef VEK_SUITE_EDITLIST_H_
#define VEK_SUITE_EDITLIST_H_

#include <string>
#include <string_view>
#include <vector>

#include "engine/ToolVariables.h"

namespace vek::suite {

struct Edit {
  int tool = 0;                    // the tool's code (kToolChangePath ...)
  std::vector<std::string> words;  // the tool's word, then its arguments
  std::string origin;              // where it was given: "-e 2", "edits.txt:3"
  ToolVariables variables;         // what the tool's rule reads

  // The words as one line, each quoted when a shell would need it.
  std::string Text() const;
};

struct EditListResult {
  std::vector<Edit> edits;
  std::string error;  // "ORIGIN: what is wrong"; empty when accepted
};

// The edits of one text, an -e argument or an edit file, called name in
// origins and errors; with numbered, origins carry the line ("name:3"). An
// empty result without an error is a text of comments and blank lines.
EditListResult ParseEditList(std::string_view text, std::string_view name, bool numbered);

// One edit from its words (the tool's word first); false with *error saying
// what is wrong when vekrecord would refuse it.
bool MakeEdit(const std::vector<std::string>& words, Edit* edit, std::string* error);

// The words of every editing tool, in the order of vekrecord's table.
std::vector<std::string> EditingToolWords();

}  // namespace vek::suite

#endif  // VEK_SUITE_EDITLIST_H_
