/*
 * Counts how often paths, or pairs of path and event, occur in records. CountRecord works on one
 * record and touches no shared state; CensusTally::Add merges such counts, and Finish sorts the
 * sum and hands it over. Keys are numbered in the order first seen, and those numbers serve as
 * indexes into the parallel count and use lists, so keys and lists must grow together.
 */
#include "api/PathCensus.h"

#include <algorithm>
#include <new>
#include <string_view>

#include "platform/VEKString.h"
#include "record/BlockInteractions.h"
#include "record/RecordReader.h"

namespace vek::suite {

RecordCount CountRecord(const FoundPath& found, bool by_event, const PathTree* known) {
  RecordCount c;
  if (found.kind != FoundPath::kRecord) {
    c.failed = true;
    c.messages.push_back(found.kind == FoundPath::kNotRecord ? "not a record file" : found.error);
    return c;
  }
  try {
    RecordReader blocks;
    const RecordReader::Opened opened = blocks.Open(found.path);
    std::string error = blocks.Error();
    if (opened != RecordReader::Opened::kYes) {
      c.failed = true;
      c.messages.push_back(opened == RecordReader::Opened::kNotRecord ? "not a record file"
                                                                      : "cannot be read: " + error);
      return c;
    }
    c.record = true;
    RecordBlock block;
    BlocInteraction f;
    std::string key;
    while (blocks.Next(&block)) {
      BlockInteractions walk(block.payload);
      while (walk.Next(&f)) {
        ++c.interactions;
        std::string_view k = UpToNul(f.path);
        if (known != nullptr) {
          // A known path is noted by its node once for each interaction and gets no key, so it
          // appears in neither the counts nor the uses; Add removes the repeats.
          const PathTree::NodeId held = known->FindPath(k);
          if (held != PathTree::kNone) {
            c.known.push_back(held);
            continue;
          }
        }
        if (by_event) {
          // The path ends before its first NUL, so the first NUL in the key separates path from
          // event, even when the event is empty.
          key.assign(k).push_back('\0');
          key.append(UpToNul(f.event));
          k = key;
        }
        const auto [at, added] = c.keys.Insert(k);
        if (added)
          c.counts.push_back(1);
        else
          ++c.counts[at];
      }
      // A defect ends the walk of this transaction only; the loop goes on with the next block, and
      // what was counted before the defect stays.
      if (walk.Defect() != nullptr) {
        c.damaged = true;
        c.messages.push_back("transaction " + std::to_string(blocks.Transactions()) + ": " +
                             walk.Defect() + "; counted up to there");
      }
    }
    if (const RecordDamage* d = blocks.Damage()) {
      c.damaged = true;
      c.messages.push_back("damaged at block " + std::to_string(d->block) + ", byte offset " +
                           std::to_string(d->offset) + ": " + d->what + "; counted up to there");
    }
  } catch (const std::bad_alloc&) {
    // The partial counts are thrown away, so that they are not merged as if they were the whole
    // record.
    c = RecordCount();
    c.failed = true;
    c.messages.push_back("memory ran out");
  }
  return c;
}

// The marks are indexed by node number, so the counts added must have been made against this same
// tree.
CensusTally::CensusTally(const PathTree* known)
    : used_known_(known != nullptr ? known->Nodes() : 0) {}

void CensusTally::Add(const RecordCount& c) {
  census_.failed = census_.failed || c.failed;
  census_.damaged = census_.damaged || c.damaged;
  // The flags are merged first, so a record that could not be read still marks the census as
  // failed, though it adds no entry to record_uses.
  if (!c.record) return;
  ++census_.records;
  census_.interactions += c.interactions;
  for (const PathTree::NodeId id : c.known) {
    if (used_known_[id]) continue;
    used_known_[id] = true;
    census_.used_known.push_back(id);
  }
  std::vector<std::uint32_t>& uses = census_.record_uses.emplace_back();
  uses.reserve(c.keys.size());
  for (std::uint32_t k = 0; k < c.keys.size(); ++k) {
    const std::string_view key = c.keys.Key(k);
    // A new key gets the next number just as one PathUse is appended, which keeps at a valid index
    // into uses.
    const auto [at, added] = index_.Insert(key);
    if (added) {
      PathUse& u = census_.uses.emplace_back();
      const std::size_t nul = key.find('\0');
      u.path = key.substr(0, nul);
      if (nul != std::string_view::npos) u.event = key.substr(nul + 1);
    }
    PathUse& u = census_.uses[at];
    u.interactions += c.counts[k];
    // Keys are distinct within one RecordCount, so this adds one for each record, however often
    // the path occurs in it.
    ++u.records;
    uses.push_back(at);
  }
}

Census CensusTally::Finish() {
  Census census = std::move(census_);
  census_ = Census();
  index_ = KeyTable();
  // Sorted byte-wise, the indexes of each record renumbered to match.
  std::vector<std::uint32_t> order(census.uses.size());
  for (std::uint32_t k = 0; k < order.size(); ++k) order[k] = k;
  // Pairs of path and event are distinct, so no two compare equal and the sorted uses do not
  // depend on the order in which records were added.
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    const PathUse& x = census.uses[a];
    const PathUse& y = census.uses[b];
    return x.path != y.path ? x.path < y.path : x.event < y.event;
  });
  std::vector<std::uint32_t> place(order.size());
  std::vector<PathUse> sorted;
  sorted.reserve(order.size());
  for (std::uint32_t k = 0; k < order.size(); ++k) {
    // order maps new positions to old ones, and place is its inverse. With uses b, a the order is
    // 1, 0 and place is 1, 0, so a record that listed 0 for b now lists 1.
    place[order[k]] = k;
    sorted.push_back(std::move(census.uses[order[k]]));
  }
  census.uses = std::move(sorted);
  for (std::vector<std::uint32_t>& uses : census.record_uses)
    for (std::uint32_t& u : uses) u = place[u];
  return census;
}

}  // namespace vek::suite
