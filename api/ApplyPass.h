// One pass of a list of edits over one record (api/EditChain.h), as the
// walk of the engine drives it: the changes as values, the counts of each
// edit, and the record written to a target when one is asked for. vekrec
// apply runs it for each record and prints the changes (suite/Apply.h).
#ifndef VEK_API_APPLYPASS_H_
#define VEK_API_APPLYPASS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "api/EditList.h"
#include "engine/TransactionEditor.h"
#include "run/RunOutcome.h"

namespace vek::suite {

// One change an edit made: what the report lines give of it. A change that
// sets what is already there is no change, and is not noted.
struct AppliedChange {
  std::size_t edit = 0;  // the edit's place in the list
  int transaction = 0;   // the source transaction
  ChangeNote::Kind kind = ChangeNote::kPath;
  std::string ident, old_text, new_text;  // each up to its first NUL
  int position = 0;
  const DataType* type = nullptr;
};

// One pass of the edits over a record.
struct Pass {
  Outcome outcome = Outcome::kOk;
  bool matched = false;                // an edit met its condition
  bool stopped = false;                // ended at the first change
  std::vector<std::int64_t> changes;   // for each edit
  std::vector<AppliedChange> noted;    // the changes, in the order of the record
  std::string errors;                  // what the run said on its error output
  std::int64_t Changes() const {
    std::int64_t n = 0;
    for (const std::int64_t c : changes) n += c;
    return n;
  }
};

struct PassRequest {
  std::string target;            // the record to write; empty: none
  bool stop_at_change = false;   // end at the first block an edit changed
  bool publish_defects = true;   // publish a target of a record with defects
  unsigned threads = 0;          // worker threads for the walk of the record
};

Pass RunPass(const std::vector<Edit>& edits, const std::string& path, const PassRequest& request);

}  // namespace vek::suite

#endif  // VEK_API_APPLYPASS_H_
