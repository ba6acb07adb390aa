// A list of edits for vekrec apply: one edit a line, the tool's word and
// its arguments as on vekrecord's command line, the words split as a POSIX
// shell splits them (api/ShellWords.h), with no expansion. The words, the
// arguments each takes and their synopses are the rows of the tool table
// (run/ToolTable.h): vekrecord's seven editing tools, and the edits below.
//
// Each edit is checked by vekrecord's rules before any record is read: the
// word must name an editing tool, the number of arguments must be one the
// tool takes, and the position of -ChangeData must be a whole number of at
// least 1. An optional argument is there when the line gives it.
//
// An edit may begin with selector words (api/Selector.h); it then touches
// only the interactions the selector selects, and the seven tools
// only where both their own rule and the selector choose. Beside the tools,
// the edits that need no ident:
//
//   set-path NEW              the path becomes NEW; after --path-regex, $1
//                             .. $9 in NEW are its groups ($$ is a '$')
//   replace-prefix OLD NEW    a path that is OLD or begins with OLD/ gets
//                             NEW in place of OLD
//   set-event EVENT           the event becomes EVENT
//   set-data POS VALUE        data item POS gets VALUE, as -ChangeData
//   delete                    the interaction is left out
//   insert-before FILE        copies of the interactions of FILE (lines as
//   insert-after FILE         `vekrec dump --json` writes them) go into the
//                             transaction right before (after) it
//
// A malformed selector, pattern, FILE or edit refuses the whole list.
//
// ParseEditList takes any bytes and never fails otherwise than by its error.
#ifndef VEK_SUITE_EDITLIST_H_
#define VEK_SUITE_EDITLIST_H_

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ToolVariables.h"
#include "api/Selector.h"
#include "run/ToolTable.h"

namespace vek::suite {

// What an edit does (run/ToolTable.h: a row of the tool table each).
using EditKind = vek::EditKind;

struct Edit {
  EditKind kind = EditKind::kTool;
  int tool = 0;                    // kTool: the tool's code (kToolChangePath ...)
  std::vector<std::string> words;  // the selector words, the edit's word, its arguments
  Selector selector;
  std::vector<std::string> arguments;  // the edit's arguments (after its word)
  int position = 0;                    // kSetData
  // kInsertBefore, kInsertAfter: the blocs to insert, in memory form.
  std::shared_ptr<const std::vector<std::string>> blocs;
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
// read_file, when given, reads the FILE of an insert edit (true with its
// bytes, or false with *error); by default the file is read from disk.
using EditFileReader =
    std::function<bool(const std::string& name, std::string* bytes, std::string* error)>;
EditListResult ParseEditList(std::string_view text, std::string_view name, bool numbered,
                             const EditFileReader& read_file = nullptr);

// One edit from its words (selector words, then the edit's word); false
// with *error saying what is wrong when it is refused.
bool MakeEdit(const std::vector<std::string>& words, Edit* edit, std::string* error,
              const EditFileReader& read_file = nullptr);

// The words of every editing tool, in the order of vekrecord's table.
std::vector<std::string> EditingToolWords();
// The words of the edits that need no ident.
const std::vector<std::string>& SelectorEditWords();

}  // namespace vek::suite

#endif  // VEK_SUITE_EDITLIST_H_
