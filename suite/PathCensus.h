// The census of api/PathCensus.h over the records a command line found, a
// record a thread, for vekrec paths and migrate: what cannot be read is said
// on standard error, as "vekrec COMMAND: PATH: what", a damaged record
// counted up to its damage, with a progress line on a terminal.
#ifndef VEK_SUITE_PATHCENSUS_H_
#define VEK_SUITE_PATHCENSUS_H_

#include <string_view>

#include "api/PathCensus.h"
#include "api/PathTree.h"
#include "suite/InputOptions.h"

namespace vek::suite {

// command: the command's word, for the progress line and the messages.
Census TakeCensus(const Inputs& inputs, bool by_event, std::string_view command);

// The same count for the paths that known does not hold only (the stale
// paths, in uses and record_uses); of the known paths it keeps only which
// are used (used_known). Its memory follows the known and the stale paths,
// not every path of the records.
Census TakeStaleCensus(const Inputs& inputs, const PathTree& known, std::string_view command);

}  // namespace vek::suite

#endif  // VEK_SUITE_PATHCENSUS_H_
