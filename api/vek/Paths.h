// vekrec paths as a function: the distinct command paths that records use
// (or their paths and events), with the interactions and records that use
// each, as values.
//
//   for (const vek::PathCount& p : vek::Paths({"suite/"}).paths)
//     std::cout << p.path << ' ' << p.interactions << '\n';
//
// Records are found as vekrec finds them and read to their end, a damaged
// one counted up to its damage. Paths and events are the bytes up to their
// first NUL. What vekrec paths lists, one path a line, is a known-paths file
// for the stale check (vek::Check and vek::Grep with known_paths). Nothing
// is printed, and nothing ends the process.
#ifndef VEK_PATHS_H_
#define VEK_PATHS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "vek/Export.h"

namespace vek {
inline namespace v1 {

struct PathCount {
  std::string path;
  std::string event;  // with events only
  std::int64_t interactions = 0;
  std::int64_t records = 0;  // the records that use it
};

struct PathsOptions {
  bool events = false;  // an entry for each path and event that go together
};

struct PathsResult {
  std::vector<PathCount> paths;  // sorted byte-wise by path, then event
  std::int64_t records = 0;       // records read (damaged ones too)
  std::int64_t interactions = 0;  // in them
  bool failed = false;   // a path that cannot be read, or a file named that is not a record
  bool damaged = false;  // a record read is damaged or has defects
  // What the reading said, "PATH: what", in the order of the records.
  std::vector<std::string> messages;
};

// The records that paths name (files, and folders searched for records as
// vekrec searches them), counted in order.
VEK_API PathsResult Paths(const std::vector<std::string>& paths, const PathsOptions& options = {});

}  // namespace v1
}  // namespace vek

#endif  // VEK_PATHS_H_
