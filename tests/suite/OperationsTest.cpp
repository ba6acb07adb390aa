// The work of vekrec's commands as functions (api/vek/): what they return
// for a suite of records is what the command's JSON says of the same
// records, field by field.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

#include "api/vek/Check.h"
#include "api/vek/Grep.h"
#include "tests/suite/SuiteRun.h"
#include "tests/support/Fixtures.h"
#include "tests/support/RecordFixture.h"

namespace vektest {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

std::vector<Json> JsonLines(const std::string& text) {
  std::vector<Json> lines;
  for (const std::string& line : Lines(text)) {
    try {
      lines.push_back(Json::parse(line));
    } catch (const Json::exception& e) {
      ADD_FAILURE() << e.what() << "\n" << line;
    }
  }
  return lines;
}

// Every fixture of the catalogue, and the odd ones: damage at the end,
// damage inside, a file header destroyed with blocks behind it, a file that
// is not a record, a record that is not UTF-8.
std::string WriteSuite(const ScratchDir& dir) {
  const std::string suite = dir / "suite";
  fs::create_directories(suite + "/catalogue");
  for (const Fixture& f : FixtureRecords())
    WriteFile(suite + "/catalogue/" + f.name + ".rec", f.bytes);
  RecordBuilder two;
  two.Header()
      .Transaction({{"I1", "Main/Dialog/OK", "Click", {IntItem(7)}}})
      .Transaction({{"I2", "Main/B", "Click", {}}, {"I3", "Main/Gone", "Click", {}}})
      .Transaction({{"I4", "Main/B", "Click", {CharItem("x")}}});
  const std::string bytes = two.Bytes();
  WriteFile(suite + "/cut.rec", bytes.substr(0, bytes.size() - 5));
  std::string flipped = bytes;
  flipped[two.ItemOffsets()[2] + 6] ^= 0x20;  // inside the second transaction
  WriteFile(suite + "/flipped.rec", flipped);
  std::string destroyed = bytes;
  destroyed.replace(0, 8, "XXXXXXXX");
  WriteFile(suite + "/destroyed.rec", destroyed);
  WriteFile(suite + "/notes.rec", "not a record at all");
  RecordBuilder latin;
  latin.Header().Transaction({{"\xE9l\xE8ve", "Main/Dialog/Name", "Changed", {}}});
  WriteFile(suite + "/latin.rec", latin.Bytes());
  return suite;
}

// What check --json says of a record, from the function's values.
Json CheckJson(const vek::CheckedRecord& r) {
  using Status = vek::CheckedRecord::Status;
  Json o = {{"kind", "record"}, {"record", r.record}, {"status", vek::StatusName(r.status)}};
  if (r.status == Status::kNotRecord) return o;
  o["transactions"] = r.transactions;
  o["interactions"] = r.interactions;
  if (r.status == Status::kDamaged) {
    o["block"] = r.block;
    o["offset"] = r.offset;
    o["damage"] = r.damage;
    o["salvage"] = {{"transactions", r.salvage_transactions},
                    {"interactions", r.salvage_interactions}};
  } else if (r.status == Status::kDefects) {
    o["defect"] = r.defect;
  }
  return o;
}

Json StaleJson(const vek::CheckedRecord& r, const vek::StaleInteraction& s) {
  Json o = {{"kind", "stale"},       {"record", r.record}, {"transaction", s.transaction},
            {"ident", s.ident},      {"path", s.path}};
  if (!s.nearest.empty()) o["nearest"] = s.nearest;
  return o;
}

// The JSON lines of records and stale interactions, in order, as the
// function gives them; texts that are not UTF-8 are compared as the
// command's NAME_hex keys are left out of the comparison.
std::vector<Json> FunctionLines(const std::vector<vek::CheckedRecord>& records) {
  std::vector<Json> lines;
  for (const vek::CheckedRecord& r : records) {
    if (r.status == vek::CheckedRecord::Status::kFailed) continue;
    lines.push_back(CheckJson(r));
    for (const vek::StaleInteraction& s : r.stale) lines.push_back(StaleJson(r, s));
  }
  return lines;
}

// A line of the command with its hex forms read back to the texts.
Json Unhex(Json o) {
  for (const char* key : {"record", "ident", "path", "nearest", "damage", "defect"}) {
    const std::string hex = std::string(key) + "_hex";
    if (!o.contains(hex)) continue;
    std::string bytes;
    const std::string h = o[hex];
    for (std::size_t i = 0; i + 1 < h.size(); i += 2)
      bytes.push_back(static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16)));
    o.erase(hex);
    o[key] = bytes;
  }
  return o;
}

TEST(Operations, CheckGivesWhatCheckJsonSays) {
  ScratchDir dir;
  const std::string suite = WriteSuite(dir);
  WriteFile(dir / "known.txt", "Main/Dialog/OK\nMain/B\nMain/Dialog/Name\n");
  struct Case {
    const char* name;
    std::vector<std::string> extra;
    vek::CheckOptions options;
  };
  const std::vector<Case> cases = {
      {"plain", {}, {}},
      {"known paths", {"--known-paths", dir / "known.txt"}, {dir / "known.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args{"check", "--json", suite};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const RunResult run = RunVekrec(args);
    ASSERT_EQ(run.status, 1) << run.err;  // notes.rec is not a record
    std::vector<Json> command = JsonLines(run.out);
    ASSERT_FALSE(command.empty());
    command.pop_back();  // the summary
    for (Json& o : command) o = Unhex(o);

    std::string error;
    const std::vector<vek::CheckedRecord> records = vek::Check({suite}, c.options, &error);
    EXPECT_EQ(error, "");
    const std::vector<Json> function = FunctionLines(records);
    ASSERT_EQ(function.size(), command.size());
    for (std::size_t i = 0; i < command.size(); ++i) EXPECT_EQ(function[i], command[i]);
    // What it said on standard error, message by message.
    std::string said;
    for (const vek::CheckedRecord& r : records)
      for (const std::string& m : r.messages) said += "vekrec check: " + r.record + ": " + m + "\n";
    EXPECT_EQ(said, run.err);
  }
}

TEST(Operations, CheckSaysWhatCannotBeRead) {
  ScratchDir dir;
  std::string error;
  const std::vector<vek::CheckedRecord> missing = vek::Check({dir / "missing.rec"}, {}, &error);
  ASSERT_EQ(missing.size(), 1u);
  EXPECT_EQ(missing[0].status, vek::CheckedRecord::Status::kFailed);
  EXPECT_EQ(vek::StatusName(missing[0].status), "failed");
  ASSERT_EQ(missing[0].messages.size(), 1u);
  const RunResult run = RunVekrec({"check", dir / "missing.rec"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "vekrec check: " + (dir / "missing.rec") + ": " + missing[0].messages[0] + "\n");

  const std::vector<vek::CheckedRecord> none =
      vek::Check({dir.path()}, {dir / "no-such-list.txt"}, &error);
  EXPECT_TRUE(none.empty());
  EXPECT_NE(error.find("--known-paths"), std::string::npos) << error;
}

// grep --json's match and count lines against vek::Grep, selector by
// selector; the JSON's NAME_hex texts read back to bytes.
TEST(Operations, GrepGivesWhatGrepJsonSays) {
  ScratchDir dir;
  const std::string suite = WriteSuite(dir);
  WriteFile(dir / "known.txt", "Main/Dialog/OK\nMain/B\n");
  vek::GrepOptions inverted, counted, stale;
  inverted.invert = true;
  counted.count_only = true;
  stale.known_paths = dir / "known.txt";
  struct Case {
    const char* name;
    std::vector<std::string> selector;  // as grep takes them
    vek::GrepOptions options;
    std::vector<std::string> extra;     // grep's own words for the options
  };
  const std::vector<Case> cases = {
      {"contains", {"--path-contains", "Main"}, {}, {}},
      {"prefix and event", {"--path-prefix", "Main/Dialog", "--event", "Click"}, {}, {}},
      {"ignoring case", {"--path-glob", "main/*", "-i"}, {}, {}},
      {"data", {"--data-contains", "x"}, {}, {}},
      {"inverted", {"--path", "Main/B"}, inverted, {"-v"}},
      {"counted", {"--path-regex", "Main/.*"}, counted, {"-c"}},
      {"stale", {}, stale, {"--stale", dir / "known.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args{"grep", "--json"};
    args.insert(args.end(), c.selector.begin(), c.selector.end());
    for (std::string w : c.extra) args.push_back(w);
    args.push_back(suite);
    const RunResult run = RunVekrec(args);
    EXPECT_EQ(run.status, 1) << run.err;  // notes.rec is not a record
    std::vector<Json> command = JsonLines(run.out);
    ASSERT_FALSE(command.empty());
    const Json summary = command.back();
    command.pop_back();
    for (Json& o : command) o = Unhex(o);

    std::string error;
    const std::vector<vek::GreppedRecord> records =
        vek::Grep({suite}, c.selector, c.options, &error);
    EXPECT_EQ(error, "");
    std::vector<Json> function;
    std::int64_t read = 0, with_matches = 0, matches = 0;
    std::string said;
    for (const vek::GreppedRecord& r : records) {
      read += r.read ? 1 : 0;
      with_matches += r.count != 0 ? 1 : 0;
      matches += r.count;
      for (const std::string& m : r.messages) said += "vekrec grep: " + r.record + ": " + m + "\n";
      if (c.options.count_only) {
        if (r.read) function.push_back({{"kind", "count"}, {"record", r.record}, {"matches", r.count}});
        EXPECT_TRUE(r.matches.empty());
        continue;
      }
      EXPECT_EQ(static_cast<std::int64_t>(r.matches.size()), r.count);
      for (const vek::GrepMatch& m : r.matches)
        function.push_back({{"kind", "match"}, {"record", r.record}, {"transaction", m.transaction},
                            {"ident", m.ident}, {"path", m.path}, {"event", m.event}});
    }
    EXPECT_FALSE(function.empty());
    ASSERT_EQ(function.size(), command.size());
    for (std::size_t i = 0; i < command.size(); ++i) EXPECT_EQ(function[i], command[i]);
    EXPECT_EQ(summary, Json({{"kind", "summary"}, {"records", read},
                             {"with_matches", with_matches}, {"matches", matches}}));
    EXPECT_EQ(said, run.err);
  }
}

TEST(Operations, GrepRefusesAMalformedSelector) {
  ScratchDir dir;
  const std::string suite = WriteSuite(dir);
  for (const std::vector<std::string>& selector :
       {std::vector<std::string>{"--path-regex", "Main/("}, {"--path"}, {"--nonsense", "x"}}) {
    std::string error;
    EXPECT_TRUE(vek::Grep({suite}, selector, {}, &error).empty());
    EXPECT_NE(error, "") << selector[0];
  }
}

}  // namespace
}  // namespace vektest
