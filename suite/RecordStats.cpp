/*
 * Counts the input records one by one, merges their tallies into a single total and prints that
 * total once, as text or as one JSON object. RunStats hands the work to RunInOrder: the first step
 * turns what CountRecord returns into a Said, and the ordered step merges the tally and sends the
 * messages to standard error. Standard output gets nothing until the last record is merged,
 * because no row is final before that. The status comes from the merged total, unless writing it
 * out fails.
 */
#include "suite/RecordStats.h"

#include <nlohmann/json.hpp>

#include <string>

#include "api/DataValueText.h"
#include "api/RecordTally.h"
#include "suite/ByteProgress.h"
#include "suite/FieldText.h"
#include "suite/JsonTextMember.h"
#include "suite/OrderedRunner.h"
#include "suite/SuiteOutput.h"

namespace vek::suite {
namespace {

// One record's counts, and its messages as printed.
struct Said {
  Tally tally;
  // Whole lines, headed and ended by AppendMessage, so the ordered step writes them as they are;
  // empty when the record had no message.
  std::string err;
};

// The name goes in as it is and may carry a tab of its own: the label "data\tTYPE" makes a row of
// three fields.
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
    // A type that no item had gets no row.
    if (t.by_code[code] == 0) continue;
    std::string label = "data\t";
    AppendTypeLabel(&label, static_cast<std::uint8_t>(code));
    Line(&out, label, t.by_code[code]);
  }
  Line(&out, "bytes", t.bytes);
  auto largest = [&](std::string_view name, const Largest& l, bool where) {
    // A negative size stands for no largest one and drops the row; a size of 0 is printed.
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
    // Where the text drops the row, the object keeps the member and gives it null.
    if (l.size < 0) return json();
    json j;
    PutJsonText(j, "record", l.path);
    if (where == nullptr) {
      j["size_bytes"] = l.size;
    } else if (std::string_view(where) == "transaction") {
      // The transaction is held as text and turned back here, so that the member is a JSON number.
      // The text must start with a number, as stoll throws otherwise.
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
  // ordered_json keeps the members in the order written here. A depth of 0 is given as null, which
  // tells whole paths from a real depth.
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
  RunInOrder<Said>(
      inputs.paths.size(), inputs.jobs,
      [&](std::size_t i) {
        // The depth is applied here, while counting; nothing after this step shortens a path.
        Counted c = CountRecord(inputs.paths[i], options.depth);
        Said s{std::move(c.tally), {}};
        for (const std::string& m : c.messages)
          AppendMessage(&s.err, inputs.paths[i].path, m, err_terminal);
        return s;
      },
      [&](std::size_t, Said& s) {
        // These calls come one at a time, in the order of the inputs, so adding to total needs no
        // lock.
        Merge(&total, s.tally);
        ++done;
        output.Emit({}, s.err);
      },
      [&] { output.Tick(done); });
  bytes.Stop();
  // Taken before the output is made, because the JSON object carries it as exit_status.
  const int status = TallyStatus(total);
  const std::string out = options.json ? Json(total, options, status)
                                       : Text(total, options, output.OutTerminal());
  output.Emit(out, {});
  // A failed write outranks the counts: a run that would end with 3 for a damaged record ends with
  // 1.
  if (!output.Finish()) return 1;
  return status;
}

}  // namespace vek::suite
