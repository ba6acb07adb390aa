#include "suite/JsonTextMember.h"
#include "api/RecordFinder.h"
#include "suite/RecordStats.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/VEKInputFile.h"
#include "record/BlockInteractions.h"
#include "api/DataValueText.h"
#include "suite/ByteProgress.h"
#include "suite/FieldText.h"
#include "suite/OrderedRunner.h"
#include "record/RecordReader.h"
#include "suite/SuiteOutput.h"

namespace vek::suite {
namespace {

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

// The largest of something, and where it is.
struct Largest {
  long long size = -1;
  std::string path;
  std::string where;  // a transaction number, an ident
};

void Keep(Largest* largest, long long size, const std::string& path, std::string_view where) {
  if (size <= largest->size) return;
  largest->size = size;
  largest->path = path;
  largest->where.assign(where);
}

struct Tally {
  long long records = 0, damaged = 0, defects = 0, not_records = 0, failed = 0;
  long long transactions = 0, interactions = 0, data_items = 0, bytes = 0;
  std::array<long long, 256> by_code{};
  Largest record, transaction, interaction;
  Counts events, paths;
};

// One record's counts, and what is said about it.
struct Counted {
  Tally tally;
  std::string err;
};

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

Counted CountRecord(const FoundPath& found, const StatsOptions& options, bool err_terminal) {
  Counted c;
  Tally& t = c.tally;
  if (found.kind == FoundPath::kError) {
    t.failed = 1;
    AppendMessage(&c.err, found.path, found.error, err_terminal);
    return c;
  }
  if (found.kind == FoundPath::kNotRecord) {
    (found.blocks_follow ? t.damaged : t.not_records) = 1;
    AppendMessage(&c.err, found.path, NotRecordMessage(found), err_terminal);
    return c;
  }
  try {
    RecordReader blocks;
    const RecordReader::Opened opened = blocks.Open(found.path);
    std::string error = blocks.Error();
    if (opened != RecordReader::Opened::kYes) {
      if (opened == RecordReader::Opened::kNotRecord) {
        t.not_records = 1;
        AppendMessage(&c.err, found.path, NotRecordText(found.path), err_terminal);
      } else {
        t.failed = 1;
        AppendMessage(&c.err, found.path, "cannot be read: " + error, err_terminal);
      }
      return c;
    }
    VEKInputFile file;
    if (file.Open(found.path, &error)) t.bytes = file.Size();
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
        t.paths.Add(PathKey(f.path, options.depth));
        Keep(&t.interaction, static_cast<long long>(f.bloc.size()), found.path, f.ident);
      }
      t.interactions += in_transaction;
      Keep(&t.transaction, in_transaction, found.path, std::to_string(blocks.Transactions()));
      if (walk.Defect() != nullptr) {
        t.defects = 1;
        AppendMessage(&c.err, found.path,
                      "transaction " + std::to_string(blocks.Transactions()) + ": " +
                          walk.Defect() + "; counted up to there",
                      err_terminal);
      }
    }
    if (const RecordDamage* d = blocks.Damage()) {
      t.damaged = 1;
      AppendMessage(&c.err, found.path,
                    "damaged at block " + std::to_string(d->block) + ", byte offset " +
                        std::to_string(d->offset) + ": " + d->what + "; counted up to there",
                    err_terminal);
    }
  } catch (const std::bad_alloc&) {
    c.tally = Tally();
    c.tally.failed = 1;
    AppendMessage(&c.err, found.path, "memory ran out", err_terminal);
  }
  return c;
}

void Add(Largest* into, const Largest& from) {
  if (from.size > into->size) *into = from;
}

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

using Ranked = std::vector<std::pair<std::string_view, long long>>;

// The top of counts: the most frequent first, equal counts in byte order.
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

void Line(std::string* out, std::string_view name, long long n) {
  out->append(name);
  out->push_back('\t');
  AppendInteger(out, n);
  out->push_back('\n');
}

std::string Text(const Tally& t, const StatsOptions& options, bool terminal) {
  std::string out;
  Line(&out, "records", t.records);
  Line(&out, "damaged", t.damaged);
  Line(&out, "defects", t.defects);
  Line(&out, "transactions", t.transactions);
  Line(&out, "interactions", t.interactions);
  Line(&out, "data items", t.data_items);
  for (std::size_t code = 0; code < t.by_code.size(); ++code) {
    if (t.by_code[code] == 0) continue;
    std::string label = "data\t";
    AppendTypeLabel(&label, static_cast<std::uint8_t>(code));
    Line(&out, label, t.by_code[code]);
  }
  Line(&out, "bytes", t.bytes);
  auto largest = [&](std::string_view name, const Largest& l, bool where) {
    if (l.size < 0) return;
    out.append(name);
    out.push_back('\t');
    AppendInteger(&out, l.size);
    out.push_back('\t');
    AppendField(&out, l.path, terminal);
    if (where) {
      out.push_back('\t');
      AppendField(&out, l.where, terminal);
    }
    out.push_back('\n');
  };
  largest("largest record", t.record, false);
  largest("largest transaction", t.transaction, true);
  largest("largest interaction", t.interaction, true);
  for (const auto& [event, n] : Top(t.events, options.top)) {
    out.append("event\t");
    AppendField(&out, event, terminal);
    out.push_back('\t');
    AppendInteger(&out, n);
    out.push_back('\n');
  }
  for (const auto& [path, n] : Top(t.paths, options.top)) {
    out.append("path\t");
    AppendField(&out, path, terminal);
    out.push_back('\t');
    AppendInteger(&out, n);
    out.push_back('\n');
  }
  return out;
}

std::string Json(const Tally& t, const StatsOptions& options, int status) {
  using json = nlohmann::ordered_json;
  json types = json::array();
  for (std::size_t code = 0; code < t.by_code.size(); ++code) {
    if (t.by_code[code] == 0) continue;
    types.push_back({{"type", std::string(TypeName(static_cast<std::uint8_t>(code)))},
                     {"code", code},
                     {"data_items", t.by_code[code]}});
  }
  // A largest record and interaction are measured in bytes, a largest
  // transaction in interactions.
  auto largest = [](const Largest& l, const char* where) {
    if (l.size < 0) return json();
    json j;
    PutJsonText(j, "record", l.path);
    if (where == nullptr) {
      j["size_bytes"] = l.size;
    } else if (std::string_view(where) == "transaction") {
      j[where] = std::stoll(l.where);
      j["interactions"] = l.size;
    } else {
      PutJsonText(j, where, l.where);
      j["size_bytes"] = l.size;
    }
    return j;
  };
  auto ranked = [](const Counts& counts, std::size_t top, const char* name) {
    json list = json::array();
    for (const auto& [key, n] : Top(counts, top)) {
      json entry;
      PutJsonText(entry, name, key);
      entry["interactions"] = n;
      list.push_back(std::move(entry));
    }
    return list;
  };
  json j = {
      {"kind", "stats"},
      {"records", t.records},
      {"damaged", t.damaged},
      {"defects", t.defects},
      {"transactions", t.transactions},
      {"interactions", t.interactions},
      {"data_items", t.data_items},
      {"data_by_type", std::move(types)},
      {"size_bytes", t.bytes},
      {"largest_record", largest(t.record, nullptr)},
      {"largest_transaction", largest(t.transaction, "transaction")},
      {"largest_interaction", largest(t.interaction, "ident")},
      {"depth", options.depth == 0 ? json() : json(options.depth)},
      {"events", ranked(t.events, options.top, "event")},
      {"paths", ranked(t.paths, options.top, "path")},
      {"exit_status", status},
  };
  // The texts are given by their bytes where they are not UTF-8 (_hex).
  return j.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
}

}  // namespace

int RunStats(const StatsOptions& options, const Inputs& inputs) {
  SuiteOutput output("stats", inputs.paths.size());
  const bool err_terminal = output.ErrTerminal();
  Tally total;
  std::size_t done = 0;
  ByteProgress bytes("vekrec stats", LoneRecord(inputs.paths));
  RunInOrder<Counted>(
      inputs.paths.size(), inputs.jobs,
      [&](std::size_t i) { return CountRecord(inputs.paths[i], options, err_terminal); },
      [&](std::size_t, Counted& c) {
        Merge(&total, c.tally);
        ++done;
        output.Emit({}, c.err);
      },
      [&] { output.Tick(done); });
  bytes.Stop();
  int status = 0;
  if (total.failed != 0 || total.not_records != 0)
    status = 1;
  else if (total.damaged != 0 || total.defects != 0)
    status = 3;
  else if (total.records == 0)
    status = 4;
  const std::string out = options.json ? Json(total, options, status)
                                       : Text(total, options, output.OutTerminal());
  output.Emit(out, {});
  if (!output.Finish()) return 1;
  return status;
}

}  // namespace vek::suite
