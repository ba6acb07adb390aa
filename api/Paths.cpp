/*
 * Counts the paths used by the records found under the given paths, one record at a time, and
 * returns the tally in the public result types.
 */
#include "api/vek/Paths.h"

#include "api/PathCensus.h"
#include "api/RecordFinder.h"

namespace vek {
inline namespace v1 {

PathsResult Paths(const std::vector<std::string>& paths, const PathsOptions& options) {
  PathsResult r;
  // Without a known tree, no path is set aside as known.
  suite::CensusTally tally(nullptr);
  for (const suite::FoundPath& found : suite::FindRecords(paths)) {
    const suite::RecordCount c = suite::CountRecord(found, options.events, nullptr);
    tally.Add(c);
    for (const std::string& m : c.messages) r.messages.push_back(found.path + ": " + m);
  }
  suite::Census census = tally.Finish();
  r.records = census.records;
  r.interactions = census.interactions;
  r.failed = census.failed;
  r.damaged = census.damaged;
  r.paths.reserve(census.uses.size());
  // Finish has sorted the uses and this keeps their order; the strings are moved out of the local
  // census.
  for (suite::PathUse& u : census.uses)
    r.paths.push_back({std::move(u.path), std::move(u.event), u.interactions, u.records});
  return r;
}

}  // namespace v1
}  // namespace vek
