// vekrec stats as a function: what records hold, counted, as values.
//
//   const vek::StatsResult s = vek::Stats({"suite/"});
//   for (const vek::StatsRank& e : s.events) std::cout << e.text << ' ' << e.interactions << '\n';
//
// The counts are of what could be read: a damaged record up to its damage,
// a transaction with defects up to its defect. Nothing is printed.
#ifndef VEK_STATS_H_
#define VEK_STATS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vek/Export.h"

namespace vek {
inline namespace v1 {

struct StatsType {
  std::string type;  // "INT", ...; "???" for a code of no type
  int code = 0;
  std::int64_t data_items = 0;
};

// The largest record or interaction (in bytes: size_bytes), the largest
// transaction (in interactions), and where it is.
struct StatsLargest {
  std::string record;
  std::int64_t size_bytes = 0;    // record, interaction
  std::int64_t transaction = 0;   // transaction: its number
  std::int64_t interactions = 0;  // transaction
  std::string ident;              // interaction
};

// An event or path and the interactions that have it.
struct StatsRank {
  std::string text;
  std::int64_t interactions = 0;
};

struct StatsMessage {
  std::string record;
  std::string message;
};

struct StatsResult {
  std::int64_t records = 0, damaged = 0, defects = 0;
  std::int64_t transactions = 0, interactions = 0, data_items = 0;
  std::vector<StatsType> data_by_type;
  std::int64_t size_bytes = 0;
  std::optional<StatsLargest> largest_record, largest_transaction, largest_interaction;
  std::size_t depth = 0;  // 0: whole paths
  std::vector<StatsRank> events, paths;  // the most frequent first
  // 1 a path cannot be read or a file named is not a record; else 3 a
  // record is damaged or has defects; else 4 no record; else 0.
  int exit_status = 0;
  std::vector<StatsMessage> messages;  // what was said, record by record
};

struct StatsOptions {
  std::size_t depth = 0;  // count paths by their first DEPTH components; 0: whole
  std::size_t top = 20;   // the most frequent events and paths kept
};

// The records that paths name (files, and folders searched for records).
VEK_API StatsResult Stats(const std::vector<std::string>& paths, const StatsOptions& options = {});

}  // namespace v1
}  // namespace vek

#endif  // VEK_STATS_H_
