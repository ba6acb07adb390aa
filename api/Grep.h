// The grep of one record that a command line found (api/RecordFinder.h),
// for vekrec grep, which runs it over many records in threads and prints
// each result as it comes (suite/Grep.h); api/vek/Grep.h is the same work
// for programs.
#ifndef VEK_API_GREP_H_
#define VEK_API_GREP_H_

#include "api/PathTree.h"
#include "api/RecordFinder.h"
#include "api/Selector.h"
#include "api/vek/Grep.h"

namespace vek::suite {

struct GrepQuery {
  Selector selector;
  bool nothing = false;  // select nothing (no path equals an empty text)
  bool invert = false;
  bool keep_matches = true;
  const PathTree* stale = nullptr;  // only the paths it does not hold
};

GreppedRecord GrepFound(const GrepQuery& query, const FoundPath& found);

}  // namespace vek::suite

#endif  // VEK_API_GREP_H_
