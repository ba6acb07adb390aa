#include "suite/PathCensus.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/VEKString.h"
#include "record/BlockInteractions.h"
#include "suite/OrderedRunner.h"
#include "api/PathTree.h"
#include "record/RecordReader.h"
#include "suite/SuiteOutput.h"

namespace vek::suite {
namespace {

// Distinct byte strings numbered in the order first seen: their bytes in
// one buffer, found through an open-addressing table kept at most half full.
// A census meets a key for nearly every interaction, and on some suites
// nearly every key is new: a node and a copy a key would cost more than the
// keys themselves.
class KeyTable {
 public:
  // The key's number, and whether it is new.
  std::pair<std::uint32_t, bool> Insert(std::string_view key) {
    const std::uint32_t hash = Hash(key);
    if (slots_.empty()) slots_.assign(64, 0);
    std::size_t mask = slots_.size() - 1;
    std::size_t at = hash & mask;
    for (;; at = (at + 1) & mask) {
      const std::uint32_t s = slots_[at];
      if (s == 0) break;
      const Entry& e = entries_[s - 1];
      if (e.hash == hash && Key(s - 1) == key) return {s - 1, false};
    }
    if (entries_.size() >= 0xFFFFFFFEu) throw std::bad_alloc();
    const auto k = static_cast<std::uint32_t>(entries_.size());
    entries_.push_back({bytes_.size(), key.size(), hash});
    bytes_.append(key);
    if (entries_.size() * 2 >= slots_.size()) {
      std::vector<std::uint32_t>(slots_.size() * 2, 0).swap(slots_);
      mask = slots_.size() - 1;
      for (std::uint32_t j = 0; j < entries_.size(); ++j) Place(j, mask);
    } else {
      slots_[at] = k + 1;
    }
    return {k, true};
  }
  std::string_view Key(std::uint32_t k) const {
    const Entry& e = entries_[k];
    return std::string_view(bytes_).substr(e.at, e.size);
  }
  std::size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    std::size_t at, size;
    std::uint32_t hash;
  };
  static std::uint32_t Hash(std::string_view key) {
    const std::size_t h = std::hash<std::string_view>{}(key);
    return static_cast<std::uint32_t>(h ^ (static_cast<std::uint64_t>(h) >> 32));
  }
  void Place(std::uint32_t k, std::size_t mask) {
    for (std::size_t at = entries_[k].hash & mask;; at = (at + 1) & mask)
      if (slots_[at] == 0) {
        slots_[at] = k + 1;
        return;
      }
  }
  std::string bytes_;
  std::vector<Entry> entries_;
  std::vector<std::uint32_t> slots_;
};

struct Counted {
  KeyTable keys;  // path, or path NUL event
  std::vector<std::int64_t> counts;  // of each key
  std::vector<PathTree::NodeId> known;  // with a known tree: its paths used
  std::int64_t interactions = 0;
  bool record = false, failed = false, damaged = false;
  std::string err;
};

Counted CountRecord(const FoundPath& found, bool by_event, const PathTree* known,
                    bool err_terminal) {
  Counted c;
  if (found.kind != FoundPath::kRecord) {
    c.failed = true;
    AppendMessage(&c.err, found.path,
                  found.kind == FoundPath::kNotRecord ? "not a record file" : found.error,
                  err_terminal);
    return c;
  }
  try {
    RecordReader blocks;
    const RecordReader::Opened opened = blocks.Open(found.path);
    std::string error = blocks.Error();
    if (opened != RecordReader::Opened::kYes) {
      c.failed = true;
      AppendMessage(&c.err, found.path,
                    opened == RecordReader::Opened::kNotRecord ? "not a record file"
                                                               : "cannot be read: " + error,
                    err_terminal);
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
          const PathTree::NodeId held = known->FindPath(k);
          if (held != PathTree::kNone) {
            c.known.push_back(held);
            continue;
          }
        }
        if (by_event) {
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
      if (walk.Defect() != nullptr) {
        c.damaged = true;
        AppendMessage(&c.err, found.path,
                      "transaction " + std::to_string(blocks.Transactions()) + ": " +
                          walk.Defect() + "; counted up to there",
                      err_terminal);
      }
    }
    if (const RecordDamage* d = blocks.Damage()) {
      c.damaged = true;
      AppendMessage(&c.err, found.path,
                    "damaged at block " + std::to_string(d->block) + ", byte offset " +
                        std::to_string(d->offset) + ": " + d->what + "; counted up to there",
                    err_terminal);
    }
  } catch (const std::bad_alloc&) {
    c = Counted();
    c.failed = true;
    AppendMessage(&c.err, found.path, "memory ran out", err_terminal);
  }
  return c;
}

Census Take(const Inputs& inputs, bool by_event, const PathTree* known, std::string_view command) {
  SuiteOutput output(command, inputs.paths.size());
  const bool err_terminal = output.ErrTerminal();
  Census census;
  KeyTable index;  // numbered as census.uses
  std::vector<bool> used_known(known != nullptr ? known->Nodes() : 0);
  std::size_t done = 0;
  RunInOrder<Counted>(
      inputs.paths.size(), inputs.jobs,
      [&](std::size_t i) { return CountRecord(inputs.paths[i], by_event, known, err_terminal); },
      [&](std::size_t, Counted& c) {
        ++done;
        census.failed = census.failed || c.failed;
        census.damaged = census.damaged || c.damaged;
        if (c.record) {
          ++census.records;
          census.interactions += c.interactions;
          for (const PathTree::NodeId id : c.known) {
            if (used_known[id]) continue;
            used_known[id] = true;
            census.used_known.push_back(id);
          }
          std::vector<std::uint32_t>& uses = census.record_uses.emplace_back();
          uses.reserve(c.keys.size());
          for (std::uint32_t k = 0; k < c.keys.size(); ++k) {
            const std::string_view key = c.keys.Key(k);
            const auto [at, added] = index.Insert(key);
            if (added) {
              PathUse& u = census.uses.emplace_back();
              const std::size_t nul = key.find('\0');
              u.path = key.substr(0, nul);
              if (nul != std::string_view::npos) u.event = key.substr(nul + 1);
            }
            PathUse& u = census.uses[at];
            u.interactions += c.counts[k];
            ++u.records;
            uses.push_back(at);
          }
        }
        output.Emit({}, c.err);
      },
      [&] { output.Tick(done); });
  output.Finish();
  // Sorted byte-wise, the indexes of each record renumbered to match.
  std::vector<std::uint32_t> order(census.uses.size());
  for (std::uint32_t k = 0; k < order.size(); ++k) order[k] = k;
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    const PathUse& x = census.uses[a];
    const PathUse& y = census.uses[b];
    return x.path != y.path ? x.path < y.path : x.event < y.event;
  });
  std::vector<std::uint32_t> place(order.size());
  std::vector<PathUse> sorted;
  sorted.reserve(order.size());
  for (std::uint32_t k = 0; k < order.size(); ++k) {
    place[order[k]] = k;
    sorted.push_back(std::move(census.uses[order[k]]));
  }
  census.uses = std::move(sorted);
  for (std::vector<std::uint32_t>& uses : census.record_uses)
    for (std::uint32_t& u : uses) u = place[u];
  return census;
}

}  // namespace

Census TakeCensus(const Inputs& inputs, bool by_event, std::string_view command) {
  return Take(inputs, by_event, nullptr, command);
}

Census TakeStaleCensus(const Inputs& inputs, const PathTree& known, std::string_view command) {
  return Take(inputs, /*by_event=*/false, &known, command);
}

}  // namespace vek::suite
