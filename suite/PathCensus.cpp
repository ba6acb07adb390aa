#include "suite/PathCensus.h"

#include <algorithm>
#include <new>
#include <unordered_map>

#include "platform/VEKString.h"
#include "record/BlockInteractions.h"
#include "suite/OrderedRunner.h"
#include "api/PathTree.h"
#include "record/RecordReader.h"
#include "suite/SuiteOutput.h"

namespace vek::suite {
namespace {

using KeyCounts = std::unordered_map<std::string, std::int64_t, TextHash, std::equal_to<>>;

struct Counted {
  KeyCounts keys;  // path, or path NUL event
  std::unordered_set<std::string_view> known;  // with a known tree: its paths used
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
          if (const std::string* held = known->Held(k)) {
            c.known.insert(*held);
            continue;
          }
        }
        if (by_event) {
          key.assign(k).push_back('\0');
          key.append(UpToNul(f.event));
          k = key;
        }
        const auto it = c.keys.find(k);
        if (it != c.keys.end())
          ++it->second;
        else
          c.keys.emplace(k, 1);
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
  std::unordered_map<std::string, std::uint32_t, TextHash, std::equal_to<>> index;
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
          census.used_known.insert(c.known.begin(), c.known.end());
          std::vector<std::uint32_t>& uses = census.record_uses.emplace_back();
          uses.reserve(c.keys.size());
          for (auto& [key, n] : c.keys) {
            auto [it, added] =
                index.try_emplace(key, static_cast<std::uint32_t>(census.uses.size()));
            if (added) {
              PathUse& u = census.uses.emplace_back();
              const std::size_t nul = key.find('\0');
              u.path = key.substr(0, nul);
              if (nul != std::string::npos) u.event = key.substr(nul + 1);
            }
            PathUse& u = census.uses[it->second];
            u.interactions += n;
            ++u.records;
            uses.push_back(it->second);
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
