// vekrec diff: the difference of two records as interactions, found as
// api/RecordCompare.h finds it and printed (suite/DiffOutput.h).
//
// Status: 0 nothing differs (nothing is printed); 4 something differs;
// 3 either record is damaged, or has an interaction that cannot be read
// whole (the readable part is compared, and the damage said on standard
// error); 1 either cannot be read, is not a record, changed while it was
// compared, or standard output cannot be written.
#ifndef VEK_SUITE_RECORDDIFF_H_
#define VEK_SUITE_RECORDDIFF_H_

#include <string>

#include "platform/VEKOutput.h"
#include "suite/DiffOutput.h"

namespace vek::suite {

struct DiffOptions {
  bool by_path = false;
  bool compare_date = false;
  bool json = false;
  bool html = false;  // one page (not with json)
  bool counts_only = false;  // nothing printed: for DiffRecords' counts alone
};

// a and b: record files, as printed. The difference goes to out, the
// messages to err (vekrec: standard output and standard error); with
// counts, what was counted of it (when the records could be compared).
int DiffRecords(const std::string& a, const std::string& b, const DiffOptions& options,
                OutputBuffer& out, OutputBuffer& err, DiffCounts* counts = nullptr);

}  // namespace vek::suite

#endif  // VEK_SUITE_RECORDDIFF_H_
