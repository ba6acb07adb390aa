// The check of one record that a command line found (api/RecordFinder.h),
// for vekrec check, which runs it over many records in threads and prints
// each result as it comes (suite/Check.h); api/vek/Check.h is the same work
// for programs.
#ifndef VEK_API_CHECK_H_
#define VEK_API_CHECK_H_

#include "api/PathTree.h"
#include "api/RecordFinder.h"
#include "api/vek/Check.h"

namespace vek::suite {

// With known, the interactions whose path it does not hold are listed too.
CheckedRecord CheckFound(const FoundPath& found, const PathTree* known);

}  // namespace vek::suite

#endif  // VEK_API_CHECK_H_
