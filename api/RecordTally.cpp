/*
 * Counts what a set of records holds and boils it down to totals, largest finds, rankings and an
 * exit status. Stats drives it: CountRecord reads one found path into a tally of its own, Merge
 * adds that tally to the running total, and once the paths are done Top ranks the counts and
 * TallyStatus picks the status. A path that fails becomes a count and a message, so the others are
 * still read.
 */
#include "api/RecordTally.h"

#include "api/DataValueText.h"
#include "api/vek/Stats.h"

#include <algorithm>
#include <array>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/VEKInputFile.h"
#include "record/BlockInteractions.h"
#include "record/DataTypes.h"
#include "record/RecordReader.h"

namespace vek::suite {
namespace {

// Only a strictly larger size replaces the one held, so among equals the first seen stays. Stats
// takes a negative size to mean that nothing was kept; a size of 0 is a real find.
void Keep(Largest* largest, long long size, const std::string& path, std::string_view where) {
  if (size <= largest->size) return;
  largest->size = size;
  largest->path = path;
  largest->where.assign(where);
}

// Cuts path just before its depth-th slash: "a/b/c" at depth 2 gives "a/b". Depth 0, or fewer
// slashes than depth, gives the whole path. A leading slash counts too, so "/a/b" at depth 1 gives
// an empty key. The result points into path.
std::string_view PathKey(std::string_view path, std::size_t depth) {
  if (depth == 0) return path;
  std::size_t at = 0;
  for (std::size_t k = 0; k < depth; ++k) {
    at = path.find('/', at);
    if (at == std::string_view::npos) return path;
    if (k + 1 < depth) ++at;
  }
  return path.substr(0, at);
}

}  // namespace

Counted CountRecord(const FoundPath& found, std::size_t depth) {
  Counted c;
  Tally& t = c.tally;
  if (found.kind == FoundPath::kError) {
    t.failed = 1;
    c.messages.push_back(found.error);
    return c;
  }
  // The choice of count decides the exit status: damaged leads to 3, not_records to 1.
  if (found.kind == FoundPath::kNotRecord) {
    (found.blocks_follow ? t.damaged : t.not_records) = 1;
    c.messages.push_back(NotRecordMessage(found));
    return c;
  }
  try {
    RecordReader blocks;
    const RecordReader::Opened opened = blocks.Open(found.path);
    std::string error = blocks.Error();
    if (opened != RecordReader::Opened::kYes) {
      if (opened == RecordReader::Opened::kNotRecord) {
        t.not_records = 1;
        c.messages.push_back(NotRecordText(found.path));
      } else {
        t.failed = 1;
        c.messages.push_back("cannot be read: " + error);
      }
      return c;
    }
    // Opened a second time for its size alone; if that fails, the record is still counted.
    VEKInputFile file;
    if (file.Open(found.path).ok()) t.bytes = file.Size();
    t.records = 1;
    Keep(&t.record, t.bytes, found.path, {});
    RecordBlock block;
    BlocInteraction f;
    while (blocks.Next(&block)) {
      ++t.transactions;
      long long in_transaction = 0;
      BlockInteractions walk(block.payload);
      while (walk.Next(&f)) {
        ++in_transaction;
        t.data_items += static_cast<long long>(f.data.size());
        for (const DataItem& d : f.data) ++t.by_code[d.code];
        t.events.Add(f.event);
        t.paths.Add(PathKey(f.path, depth));
        Keep(&t.interaction, static_cast<long long>(f.bloc.size()), found.path, f.ident);
      }
      t.interactions += in_transaction;
      // The transaction's number travels as decimal text in where; Stats turns it back with
      // std::stoll, so nothing else may be put there.
      Keep(&t.transaction, in_transaction, found.path, std::to_string(blocks.Transactions()));
      // Interactions before the defect are already counted, and reading goes on with the next
      // block. The count is set, not raised: it tells of records with defects, while every such
      // transaction gets its message.
      if (walk.Defect() != nullptr) {
        t.defects = 1;
        c.messages.push_back("transaction " + std::to_string(blocks.Transactions()) + ": " + walk.Defect() + "; counted up to there");
      }
    }
    if (const RecordDamage* d = blocks.Damage()) {
      t.damaged = 1;
      c.messages.push_back("damaged at block " + std::to_string(d->block) + ", byte offset " + std::to_string(d->offset) + ": " + d->what + "; counted up to there");
    }
  } catch (const std::bad_alloc&) {
    // The partial tally is dropped, so this record adds nothing but one failure to the totals;
    // messages gathered earlier stay.
    c.tally = Tally();
    c.tally.failed = 1;
    c.messages.push_back("memory ran out");
  }
  return c;
}

namespace {

// On a tie the one already held stays, so the result follows the order of merging.
void Add(Largest* into, const Largest& from) {
  if (from.size > into->size) *into = from;
}

}  // namespace

void Merge(Tally* into, Tally& from) {
  into->records += from.records;
  into->damaged += from.damaged;
  into->defects += from.defects;
  into->not_records += from.not_records;
  into->failed += from.failed;
  into->transactions += from.transactions;
  into->interactions += from.interactions;
  into->data_items += from.data_items;
  into->bytes += from.bytes;
  for (std::size_t k = 0; k < into->by_code.size(); ++k) into->by_code[k] += from.by_code[k];
  Add(&into->record, from.record);
  Add(&into->transaction, from.transaction);
  Add(&into->interaction, from.interaction);
  into->events.Merge(from.events);
  into->paths.Merge(from.paths);
}

// The gravest outcome wins: one failed path among many good records still gives 1, and 4 is left
// for a run that met no record and no trouble.
int TallyStatus(const Tally& total) {
  if (total.failed != 0 || total.not_records != 0) return 1;
  if (total.damaged != 0 || total.defects != 0) return 3;
  if (total.records == 0) return 4;
  return 0;
}

// Equal counts are ordered by key, so the ranking doesn't depend on the order counts is walked in:
// a 3, b 5, c 3 with top 2 gives b, a. Only the first n places are sorted; a top beyond the size
// gives all.
Ranked Top(const Counts& counts, std::size_t top) {
  Ranked all;
  all.reserve(counts.size());
  for (const auto& [key, n] : counts) all.emplace_back(key, n);
  auto before = [](const auto& x, const auto& y) {
    return x.second != y.second ? x.second > y.second : x.first < y.first;
  };
  const std::size_t n = std::min(top, all.size());
  std::partial_sort(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(n), all.end(), before);
  all.resize(n);
  return all;
}

}  // namespace vek::suite

namespace vek {
inline namespace v1 {

StatsResult Stats(const std::vector<std::string>& paths, const StatsOptions& options) {
  StatsResult r;
  suite::Tally total;
  for (const suite::FoundPath& found : suite::FindRecords(paths)) {
    suite::Counted c = suite::CountRecord(found, options.depth);
    suite::Merge(&total, c.tally);
    for (std::string& m : c.messages) r.messages.push_back({found.path, std::move(m)});
  }
  r.records = total.records;
  r.damaged = total.damaged;
  r.defects = total.defects;
  r.transactions = total.transactions;
  r.interactions = total.interactions;
  r.data_items = total.data_items;
  // Goes by ascending code and leaves out codes that never occurred.
  for (std::size_t code = 0; code < total.by_code.size(); ++code)
    if (total.by_code[code] != 0)
      r.data_by_type.push_back({std::string(suite::TypeName(static_cast<std::uint8_t>(code))),
                                static_cast<int>(code), total.by_code[code]});
  r.size_bytes = total.bytes;
  if (total.record.size >= 0)
    r.largest_record = StatsLargest{total.record.path, total.record.size, 0, 0, {}};
  // StatsLargest is filled by position: path, bytes, transaction number, interactions, ident. Here
  // the size kept is a number of interactions, so it goes fourth and the bytes stay 0.
  if (total.transaction.size >= 0)
    r.largest_transaction = StatsLargest{total.transaction.path, 0,
                                         std::stoll(total.transaction.where),
                                         total.transaction.size, {}};
  if (total.interaction.size >= 0)
    r.largest_interaction = StatsLargest{total.interaction.path, total.interaction.size, 0, 0,
                                         total.interaction.where};
  r.depth = options.depth;
  for (const auto& [event, n] : suite::Top(total.events, options.top))
    r.events.push_back({std::string(event), n});
  for (const auto& [path, n] : suite::Top(total.paths, options.top))
    r.paths.push_back({std::string(path), n});
  r.exit_status = suite::TallyStatus(total);
  return r;
}

}  // namespace v1
}  // namespace vek
