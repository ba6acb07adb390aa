// The distinct command paths that records use (or their paths and events),
// with the number of interactions and of records that use each: what vekrec
// paths lists and what vekrec migrate weighs. Records are read as vekrec
// stats reads them (record/RecordReader.h, record/BlockInteractions.h), a
// record a thread; what cannot be read is said on standard error, as
// "vekrec COMMAND: PATH: what", a damaged record counted up to its damage.
// Paths and events are the bytes up to their first NUL.
#ifndef VEK_SUITE_PATHCENSUS_H_
#define VEK_SUITE_PATHCENSUS_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "suite/InputOptions.h"
#include "api/PathTree.h"

namespace vek::suite {

struct PathUse {
  std::string path;
  std::string event;          // with by_event only
  std::int64_t interactions = 0;
  std::int64_t records = 0;
};

struct Census {
  std::vector<PathUse> uses;  // sorted byte-wise by path, then event
  // For each record read, the indexes in uses of what it uses, each once.
  std::vector<std::vector<std::uint32_t>> record_uses;
  std::int64_t records = 0, interactions = 0;
  // With TakeStaleCensus: the known paths that some record uses, as nodes
  // of the known tree, each once.
  std::vector<PathTree::NodeId> used_known;
  bool failed = false;   // a path that cannot be read, or is not a record
  bool damaged = false;  // damage or defects in a record read
};

// command: the command's word, for the progress line and the messages.
Census TakeCensus(const Inputs& inputs, bool by_event, std::string_view command);

// The same count for the paths that known does not hold only (the stale
// paths, in uses and record_uses); of the known paths it keeps only which
// are used (used_known). Its memory follows the known and the stale paths,
// not every path of the records.
Census TakeStaleCensus(const Inputs& inputs, const PathTree& known, std::string_view command);

}  // namespace vek::suite

#endif  // VEK_SUITE_PATHCENSUS_H_
