// vekrec grep as a function: the interactions a selector selects, across
// records, as values.
//
//   std::string error;
//   for (const vek::GreppedRecord& r :
//        vek::Grep({"suite/"}, {"--path-prefix", "Main/Dialog", "--event", "Click"}, {}, &error))
//     for (const vek::GrepMatch& m : r.matches) std::cout << r.record << ' ' << m.ident << '\n';
//
// The selector is given in the words of vekrec's selectors ("--path P",
// "--path-prefix P", "--path-contains T", "--path-glob G", "--path-regex R",
// "--event E", "--ident I", "--data N=TEXT", "--data-contains T", "-i"): the
// interactions selected are the very ones an edit with that selector
// touches. Nothing is printed, and nothing ends the process.
#ifndef VEK_GREP_H_
#define VEK_GREP_H_

#include <cstdint>
#include <string>
#include <vector>

#include "vek/Export.h"

namespace vek {
inline namespace v1 {

// One interaction selected: its transaction (counted from 1), ident, path
// and event, each up to its first NUL.
struct GrepMatch {
  std::int64_t transaction = 0;
  std::string ident;
  std::string path;
  std::string event;
};

struct GreppedRecord {
  enum class Status {
    kOk,       // read to its end
    kDefects,  // damage or defects; what was selected before is kept
    kFailed,   // cannot be read, not a record, malformed beyond repair, or a
               // pattern gave up
  };
  std::string record;  // the path, as a folder's records are named under it
  Status status = Status::kOk;
  bool read = false;         // read as a record (counted in the summary)
  std::int64_t count = 0;    // the interactions selected
  std::vector<GrepMatch> matches;  // them, in order (unless only counted)
  // What the reading said, one message an entry, without the path.
  std::vector<std::string> messages;
};

struct GrepOptions {
  bool invert = false;      // the interactions not selected
  bool count_only = false;  // count them, keep no matches
  // A known-paths file (- for standard input): only the interactions whose
  // path it does not hold are selected. Empty: none.
  std::string known_paths;
};

// The records that paths name, in order, with what selector selects in
// each. A selector that does not parse, or a known-paths file that cannot
// be read, reads nothing: the list is empty, with *error (when given)
// saying why.
VEK_API std::vector<GreppedRecord> Grep(const std::vector<std::string>& paths,
                                const std::vector<std::string>& selector,
                                const GrepOptions& options = {}, std::string* error = nullptr);

}  // namespace v1
}  // namespace vek

#endif  // VEK_GREP_H_
