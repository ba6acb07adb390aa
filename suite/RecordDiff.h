// vekrec diff: the difference of two records as interactions.
//
// The interactions of the two records are aligned by a longest common
// subsequence (api/SequenceAlign.h) of their idents, or with by_path of
// their paths and events; then, in the order of the records, each
// interaction only in A, only in B, and each aligned pair whose path,
// event, data items or place at the start of a transaction differ is
// printed (suite/DiffOutput.h). The idents of aligned pairs are compared
// only when aligning by ident. The header's vendor, tool and version are
// compared too, its date only with compare_date.
//
// Each record is read twice: once, two records at a time in two threads,
// for each interaction's key and a 64-bit digest of what is compared (its
// path, event and data values); then only the blocks that hold an
// interaction to print are read again, from where the first reading found
// them. Memory holds 16 bytes an interaction and 24 a transaction.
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
