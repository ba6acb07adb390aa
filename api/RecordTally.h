// The counts of vekrec stats over records: one record counted as it is
// read (CountRecord), and the counts of many merged into one tally, for
// the command (suite/RecordStats.h) and for programs (api/vek/Stats.h).
// The counts are of what could be read: a damaged record (a block that does
// not hold) up to its damage, a transaction with defects (an interaction
// that cannot be read whole) up to its defect. Every distinct event and
// path is counted exactly, so memory grows with how many there are.
#ifndef VEK_API_RECORDTALLY_H_
#define VEK_API_RECORDTALLY_H_

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "api/RecordFinder.h"

namespace vek::suite {

// How often each text occurs. The texts are kept once each, side by side in
// blocks that never move, and the table holds views of them.
class Counts {
 public:
  void Add(std::string_view key, long long n = 1) {
    auto it = table_.find(key);
    if (it != table_.end()) {
      it->second += n;
      return;
    }
    table_.emplace(Keep(key), n);
  }
  // Adds every count of other, and leaves other empty.
  void Merge(Counts& other) {
    if (table_.empty()) {
      std::swap(table_, other.table_);
      std::swap(blocks_, other.blocks_);
    } else {
      for (const auto& [key, n] : other.table_) Add(key, n);
    }
    other = Counts();
  }
  auto begin() const { return table_.begin(); }
  auto end() const { return table_.end(); }
  std::size_t size() const { return table_.size(); }

 private:
  static constexpr std::size_t kBlock = std::size_t{1} << 20;

  std::string_view Keep(std::string_view key) {
    if (blocks_.empty() || blocks_.back().capacity() - blocks_.back().size() < key.size()) {
      blocks_.emplace_back();
      blocks_.back().reserve(std::max(kBlock, key.size()));
    }
    std::string& block = blocks_.back();
    const std::size_t at = block.size();
    block.append(key);  // within its capacity: the block does not move
    return std::string_view(block.data() + at, key.size());
  }

  std::unordered_map<std::string_view, long long> table_;
  std::vector<std::string> blocks_;
};

// The largest of something, and where it is; size -1: none.
struct Largest {
  long long size = -1;
  std::string path;
  std::string where;  // a transaction number, an ident
};

struct Tally {
  long long records = 0, damaged = 0, defects = 0, not_records = 0, failed = 0;
  long long transactions = 0, interactions = 0, data_items = 0, bytes = 0;
  std::array<long long, 256> by_code{};
  Largest record, transaction, interaction;
  Counts events, paths;
};

// One record's counts, and what is said about it (without its path).
struct Counted {
  Tally tally;
  std::vector<std::string> messages;
};

// With depth, paths are counted by their first components (depth 2 counts
// "A/B/C" and "A/B/D" as "A/B"); 0: whole paths.
Counted CountRecord(const FoundPath& found, std::size_t depth);

// Adds from to into, and leaves from's counts of texts empty.
void Merge(Tally* into, Tally& from);

// The status of a run that counted total: 1 a path cannot be read or a
// file named is not a record; else 3 a record is damaged or has defects;
// else 4 no record was found; else 0.
int TallyStatus(const Tally& total);

using Ranked = std::vector<std::pair<std::string_view, long long>>;

// The top of counts: the most frequent first, equal counts in byte order.
Ranked Top(const Counts& counts, std::size_t top);

}  // namespace vek::suite

#endif  // VEK_API_RECORDTALLY_H_
