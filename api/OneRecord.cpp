/*
 * Narrows what FindRecords finds at a path down to a single record, or explains why it cannot.
 */
#include "api/OneRecord.h"

#include <vector>

#include "api/RecordFinder.h"

namespace vek::suite {

bool FindOneRecord(const std::string& path, std::string* record, std::string* error,
                   int* status) {
  const std::vector<FoundPath> found = FindRecords({path});
  // Errors are looked for before the count, so an unreadable entry gives status 1 even when a
  // record was found beside it.
  for (const FoundPath& f : found) {
    if (f.kind == FoundPath::kError) {
      *error = f.path == path ? f.error : f.path + ": " + f.error;
      *status = 1;
      return false;
    }
  }
  if (found.size() != 1) {
    *error = found.empty() ? "the folder holds no record"
                           : "the folder holds " + std::to_string(found.size()) +
                                 " records: name one";
    *status = 2;
    return false;
  }
  *record = found.front().path;
  return true;
}

}  // namespace vek::suite
