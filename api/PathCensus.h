// The distinct command paths that records use (or their paths and events),
// with the number of interactions and of records that use each: what vekrec
// paths lists and what vekrec migrate weighs. A record is read to its end or
// its damage (record/RecordReader.h, record/BlockInteractions.h) and
// counted on its own; a tally sums such counts, in the order given, into a
// census. suite/PathCensus.h runs it over many records in threads, for the
// commands; api/vek/Paths.h is the same for programs. Paths and events are
// the bytes up to their first NUL.
#ifndef VEK_API_PATHCENSUS_H_
#define VEK_API_PATHCENSUS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "api/KeyTable.h"
#include "api/PathTree.h"
#include "api/RecordFinder.h"

namespace vek::suite {

struct PathUse {
  std::string path;
  std::string event;  // with by_event only
  std::int64_t interactions = 0;
  std::int64_t records = 0;
};

struct Census {
  std::vector<PathUse> uses;  // sorted byte-wise by path, then event
  // For each record read, the indexes in uses of what it uses, each once.
  std::vector<std::vector<std::uint32_t>> record_uses;
  std::int64_t records = 0, interactions = 0;
  // With a known tree: the known paths that some record uses, as nodes of
  // the tree, each once.
  std::vector<PathTree::NodeId> used_known;
  bool failed = false;   // a path that cannot be read, or is not a record
  bool damaged = false;  // damage or defects in a record read
};

// The count of one record.
struct RecordCount {
  KeyTable keys;                        // path, or path NUL event
  std::vector<std::int64_t> counts;     // of each key
  std::vector<PathTree::NodeId> known;  // with a known tree: its paths met
  std::int64_t interactions = 0;
  bool record = false, failed = false, damaged = false;
  // What the reading said, one message an entry, without the path
  // ("damaged at block 3, byte offset 120: ...; counted up to there").
  std::vector<std::string> messages;
};

// With known, the interactions whose path it holds are only noted (known),
// not counted in keys: a census of the stale paths.
RecordCount CountRecord(const FoundPath& found, bool by_event, const PathTree* known);

class CensusTally {
 public:
  // known: the tree the counts were taken with, or null.
  explicit CensusTally(const PathTree* known);
  void Add(const RecordCount& c);
  // The census of what was added, sorted.
  Census Finish();

 private:
  Census census_;
  KeyTable index_;  // numbered as census_.uses
  std::vector<bool> used_known_;
};

}  // namespace vek::suite

#endif  // VEK_API_PATHCENSUS_H_
