// The comparison of two records as interactions, the work of vekrec diff.
//
// The interactions of the two records are aligned by a longest common
// subsequence (api/SequenceAlign.h) of their idents, or with by_path of
// their paths and events; then, in the order of the records, each
// interaction only in A, only in B, and each aligned pair whose path,
// event, data items or place at the start of a transaction differ is handed
// to a writer (api/DiffWriter.h). The idents of aligned pairs are compared
// only when aligning by ident. The header's vendor, tool and version are
// compared too, its date only with compare_date.
//
// Each record is read twice: once, two records at a time in two threads,
// for each interaction's key and a 64-bit digest of what is compared (its
// path, event and data values); then only the blocks that hold an
// interaction to hand on are read again, from where the first reading found
// them (record/RecordReader.h: ReadBlockAt, each block in one read). Memory holds 16 bytes an interaction and 24 a transaction.
#ifndef VEK_API_RECORDCOMPARE_H_
#define VEK_API_RECORDCOMPARE_H_

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "api/DiffWriter.h"

namespace vek::suite {

struct CompareOptions {
  bool by_path = false;
  bool compare_date = false;
};

class RecordComparison {
 public:
  // Reads both records a first time. a and b: record files, as printed.
  RecordComparison(const std::string& a, const std::string& b, const CompareOptions& options);
  ~RecordComparison();
  RecordComparison(const RecordComparison&) = delete;
  RecordComparison& operator=(const RecordComparison&) = delete;

  // Why a record cannot be compared (it cannot be read, is not a record,
  // memory ran out): its path and the message, A's first. Empty when both
  // can be.
  std::vector<std::pair<std::string, std::string>> Unreadable() const;
  // What is said of damage in either ('a' or 'b', the message): the
  // readable part is compared.
  const std::vector<std::pair<char, std::string>>& Damage() const { return damage_; }

  // Hands the differences to writer (not its Finish). False when a record
  // cannot be read again, or no longer holds what the first reading found:
  // FailedPath() and Failure() say which and why.
  bool Run(DiffWriter& writer);
  const DiffCounts& Counts() const { return counts_; }
  const std::string& FailedPath() const { return failed_path_; }
  const std::string& Failure() const { return failure_; }
  // After Run: 3 with damage, else 4 when something differs, else 0.
  int Status() const;

 private:
  struct Records;
  std::unique_ptr<Records> records_;
  CompareOptions options_;
  std::vector<std::pair<char, std::string>> damage_;
  DiffCounts counts_;
  std::string failed_path_, failure_;
};

}  // namespace vek::suite

#endif  // VEK_API_RECORDCOMPARE_H_
