// The work of vekrec's commands as functions (api/vek/): what they return
// for a suite of records is what the command's JSON says of the same
// records, field by field; apply in place leaves the same files.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "api/vek/Apply.h"
#include "api/vek/Check.h"
#include "api/vek/Diff.h"
#include "api/vek/Grep.h"
#include "api/vek/Salvage.h"
#include "api/vek/Stats.h"
#include "tests/suite/SuiteRun.h"
#include "tests/support/Fixtures.h"
#include "tests/support/RecordFixture.h"
#include "textform/JsonDataItem.h"

namespace vektest {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// A line that does not parse is reported as a failure and left out, and reading goes on with the
// next. The caller then also sees fewer lines than it expects, so it must compare sizes before it
// compares by index.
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
  // The returned folder holds all records, so callers put their own files, such as known.txt,
  // beside it and not inside; what lies inside is read as part of the suite.
  const std::string suite = dir / "suite";
  fs::create_directories(suite + "/catalogue");
  for (const Fixture& f : FixtureRecords())
    WriteFile(suite + "/catalogue/" + f.name + ".rec", f.bytes);
  // Three transactions with four interactions are the base for the three damaged files below,
  // which are all made from these bytes. Main/Gone is the path that the known lists of the tests
  // leave out.
  RecordBuilder two;
  two.Header()
      .Transaction({{"I1", "Main/Dialog/OK", "Click", {IntItem(7)}}})
      .Transaction({{"I2", "Main/B", "Click", {}}, {"I3", "Main/Gone", "Click", {}}})
      .Transaction({{"I4", "Main/B", "Click", {CharItem("x")}}});
  const std::string bytes = two.Bytes();
  // Five bytes short of the end: the record stops in the middle of its last part, with everything
  // before it whole.
  WriteFile(suite + "/cut.rec", bytes.substr(0, bytes.size() - 5));
  std::string flipped = bytes;
  // Flipping one bit keeps the length, so what follows the damage still stands at its old offset
  // and can be found again. ItemOffsets comes from the builder, so the place moves along if the
  // transactions above change.
  flipped[two.ItemOffsets()[2] + 6] ^= 0x20;  // inside the second transaction
  WriteFile(suite + "/flipped.rec", flipped);
  std::string destroyed = bytes;
  // Eight bytes are replaced by eight, so the blocks behind the header stay where they were.
  destroyed.replace(0, 8, "XXXXXXXX");
  WriteFile(suite + "/destroyed.rec", destroyed);
  // This file alone decides the exit status in several tests: check and grep end with 1 over the
  // suite because of it.
  WriteFile(suite + "/notes.rec", "not a record at all");
  RecordBuilder latin;
  // The bytes E9 and E8 are followed by plain letters here, which is not valid UTF-8. JSON cannot
  // carry such an ident as text, so the command writes it under ident_hex, and this record is what
  // puts Unhex to work.
  latin.Header().Transaction({{"\xE9l\xE8ve", "Main/Dialog/Name", "Changed", {}}});
  WriteFile(suite + "/latin.rec", latin.Bytes());
  return suite;
}

// What check --json says of a record, from the function's values.
Json CheckJson(const vek::CheckedRecord& r) {
  using Status = vek::CheckedRecord::Status;
  // Builds the object by key, and nlohmann::json compares objects by key too, so the order in
  // which the command writes its fields does not matter. A field too many or too few on either
  // side does.
  Json o = {{"kind", "record"}, {"record", r.record}, {"status", vek::StatusName(r.status)}};
  // A file that is not a record has nothing to count, so its line ends after the status; adding
  // zero counts here would break the comparison.
  if (r.status == Status::kNotRecord) return o;
  o["transactions"] = r.transactions;
  o["interactions"] = r.interactions;
  // The extra fields depend on the status: damage comes with its block, its offset and what a
  // salvage would yield, a defect with its text only. A whole record gets neither.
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
  // The key is absent, not empty, when there is no near path to suggest.
  if (!s.nearest.empty()) o["nearest"] = s.nearest;
  return o;
}

// The JSON lines of records and stale interactions, in order, as the
// function gives them; texts that are not UTF-8 are compared as the
// command's NAME_hex keys are left out of the comparison.
std::vector<Json> FunctionLines(const std::vector<vek::CheckedRecord>& records) {
  std::vector<Json> lines;
  for (const vek::CheckedRecord& r : records) {
    // A record that could not be read has no line on standard output. It shows only in its
    // messages, which the tests compare with standard error.
    if (r.status == vek::CheckedRecord::Status::kFailed) continue;
    lines.push_back(CheckJson(r));
    // The stale interactions follow their own record directly, before the next record, as the
    // command prints them.
    for (const vek::StaleInteraction& s : r.stale) lines.push_back(StaleJson(r, s));
  }
  return lines;
}

// A line of the command with its hex forms read back to the texts.
Json Unhex(Json o) {
  // Only the names listed here are read back. A text field under another name would stay in its
  // hex form and fail the comparison, so a new one has to be added to this list.
  for (const char* key : {"record", "ident", "path", "nearest", "damage", "defect", "event"}) {
    const std::string hex = std::string(key) + "_hex";
    if (!o.contains(hex)) continue;
    std::string bytes;
    const std::string h = o[hex];
    // Two digits make one byte: e96c gives E9 and 6C. The condition i + 1 < size stops before a
    // single digit left at the end.
    for (std::size_t i = 0; i + 1 < h.size(); i += 2)
      bytes.push_back(static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16)));
    o.erase(hex);
    // nlohmann::json holds and compares strings that are not UTF-8; it is on parsing and dumping
    // that it insists on valid text. So the bytes can be compared here with what the function
    // returned.
    o[key] = bytes;
  }
  return o;
}

// Runs the command and the function over the same folder, turns the function's values into the
// command's JSON, and compares line by line, then message by message.
TEST(Operations, CheckGivesWhatCheckJsonSays) {
  ScratchDir dir;
  const std::string suite = WriteSuite(dir);
  WriteFile(dir / "known.txt", "Main/Dialog/OK\nMain/B\nMain/Dialog/Name\n");
  struct Case {
    const char* name;
    // The same setting is given twice, as words for the command and as options for the function;
    // the two must be changed together.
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
    // An ASSERT, since with another status the output below could be of a different kind and every
    // comparison would only add noise.
    ASSERT_EQ(run.status, 1) << run.err;  // notes.rec is not a record
    std::vector<Json> command = JsonLines(run.out);
    ASSERT_FALSE(command.empty());
    // vek::Check returns records and no totals, so the last line has no counterpart and is dropped
    // before comparing.
    command.pop_back();  // the summary
    for (Json& o : command) o = Unhex(o);

    std::string error;
    const std::vector<vek::CheckedRecord> records = vek::Check({suite}, c.options, &error);
    EXPECT_EQ(error, "");
    const std::vector<Json> function = FunctionLines(records);
    // Must come before the loop, which uses one index for both lists.
    ASSERT_EQ(function.size(), command.size());
    for (std::size_t i = 0; i < command.size(); ++i) EXPECT_EQ(function[i], command[i]);
    // What it said on standard error, message by message.
    std::string said;
    for (const vek::CheckedRecord& r : records)
      for (const std::string& m : r.messages) said += "vekrec check: " + r.record + ": " + m + "\n";
    // Both sides are one string, so the order of the messages across the records is checked along
    // with their words.
    EXPECT_EQ(said, run.err);
  }
}

// Two failures that look different to a caller: a missing record is an entry of its own with
// status kFailed, while an unreadable list of known paths ends the whole call.
TEST(Operations, CheckSaysWhatCannotBeRead) {
  ScratchDir dir;
  std::string error;
  const std::vector<vek::CheckedRecord> missing = vek::Check({dir / "missing.rec"}, {}, &error);
  // An ASSERT, because the lines after it look at element 0.
  ASSERT_EQ(missing.size(), 1u);
  EXPECT_EQ(missing[0].status, vek::CheckedRecord::Status::kFailed);
  EXPECT_EQ(vek::StatusName(missing[0].status), "failed");
  ASSERT_EQ(missing[0].messages.size(), 1u);
  const RunResult run = RunVekrec({"check", dir / "missing.rec"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "vekrec check: " + (dir / "missing.rec") + ": " + missing[0].messages[0] + "\n");

  // No record is returned at all, not even unchecked ones. The error names the command's option,
  // so the test looks for that word and not for the full text.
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
  // Each of the three sets a single option, so a difference in the output points to one setting.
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
  // Selectors go to vek::Grep in the command's own words, including -i for ignoring case.
  // Inverting, counting and stale paths are options of the function instead, so only those need a
  // translation in extra. The stale case has no selector at all: the list of known paths does the
  // choosing.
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
    // The function returns no totals, so the summary line is rebuilt from the records: only those
    // read count as records, and only those with a count other than zero as having matches.
    std::int64_t read = 0, with_matches = 0, matches = 0;
    std::string said;
    for (const vek::GreppedRecord& r : records) {
      read += r.read ? 1 : 0;
      with_matches += r.count != 0 ? 1 : 0;
      matches += r.count;
      for (const std::string& m : r.messages) said += "vekrec grep: " + r.record + ": " + m + "\n";
      // With count_only a record that was read gives one line even if its count is 0, and its list
      // of matches stays empty. Without it, count has to agree with the length of that list.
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
    // Guards against a case that selects nothing, for which two empty lists would agree and prove
    // little.
    EXPECT_FALSE(function.empty());
    ASSERT_EQ(function.size(), command.size());
    for (std::size_t i = 0; i < command.size(); ++i) EXPECT_EQ(function[i], command[i]);
    // Compared as a whole object, so a key added to the summary fails here until this side knows
    // it too.
    EXPECT_EQ(summary, Json({{"kind", "summary"}, {"records", read},
                             {"with_matches", with_matches}, {"matches", matches}}));
    EXPECT_EQ(said, run.err);
  }
}

// The suite is readable, so an empty result can only come from the selector: a group left open in
// a regular expression, a word without its value, and a word that does not exist.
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

// What diff --json says, from vek::Diff's values.
Json ItemJson(const vek::DiffDataItem& d) {
  // The library's own writer gives the text of the value, so this test keeps no second copy of how
  // numbers and bytes are spelled. Parsing it again makes the comparison one of values, not of
  // spacing.
  std::string text;
  vek::textform::AppendJsonDataItem(&text, d.num, d.code, d.bytes);
  return Json::parse(text);
}

Json DiffJson(const vek::DiffResult& d) {
  // The whole result is one object, unlike the line by line output of the other commands. Arrays
  // keep their order in the comparison, so header fields, changes and messages must come in the
  // command's order.
  Json o = {{"kind", "diff"}, {"record_a", d.record_a}, {"record_b", d.record_b}, {"by", d.by}};
  o["header"] = Json::array();
  for (const vek::DiffHeaderField& h : d.header)
    o["header"].push_back({{"field", h.field}, {"a", h.a}, {"b", h.b}});
  o["changes"] = Json::array();
  for (const vek::DiffChange& c : d.changes) {
    Json j = {{"kind", vek::KindName(c.kind)}};
    // An interaction found on both sides has a transaction in each and a list of the fields that
    // differ. One found on a single side has one transaction and is given in full.
    if (c.kind == vek::DiffChange::Kind::kChanged) {
      j["transaction_a"] = c.transaction_a;
      j["transaction_b"] = c.transaction_b;
      j["ident"] = c.ident;
      j["fields"] = Json::array();
      for (const vek::DiffField& f : c.fields) {
        Json field = {{"field", f.field}};
        // A data item may exist on one side only, and the missing one is null. In the test below
        // I4 has one item in a and two in b, so its second item has null for a and the short -2
        // for b.
        if (f.field == "data") {
          field["num"] = f.num;
          field["a"] = f.a_present ? ItemJson(f.item_a) : Json();
          field["b"] = f.b_present ? ItemJson(f.item_b) : Json();
        } else {
          field["a"] = f.a;
          field["b"] = f.b;
        }
        j["fields"].push_back(field);
      }
    } else {
      j["transaction"] = c.transaction;
      j["ident"] = c.ident;
      j["path"] = c.path;
      j["event"] = c.event;
      j["data"] = Json::array();
      for (const vek::DiffDataItem& item : c.data) j["data"].push_back(ItemJson(item));
    }
    o["changes"].push_back(j);
  }
  o["summary"] = {{"same", d.same},       {"changed", d.changed},
                  {"removed", d.removed}, {"added", d.added},
                  {"header_fields", d.header_fields}};
  o["messages"] = Json::array();
  // The side is a single char. Put in directly it would become a number in JSON, so it is made a
  // string of one character first.
  for (const vek::DiffMessage& m : d.messages)
    o["messages"].push_back({{"side", std::string(1, m.side)}, {"record", m.record},
                             {"message", m.message}});
  o["exit_status"] = d.exit_status;
  return o;
}

TEST(Operations, DiffGivesWhatDiffJsonSays) {
  ScratchDir dir;
  RecordBuilder a, b;
  // Compared by ident, I1 differs in path and data and has lost its second item, I2 differs in its
  // event, I3 is only in a, and I9 below only in b. Together they reach each branch of DiffJson.
  a.Header().Transaction({{"I1", "Main/Dialog/OK", "Click", {IntItem(7), CharItem("x")}},
                          {"I2", "Main/B", "Click", {}},
                          {"I3", "Main/Gone", "Click", {DoubleItem(0.1)}}});
  // Bytes that are no readable text, the same in both records, so that the only difference in I4
  // is the item added in b.
  a.Transaction({{"I4", "Main/C", "Changed", {UCharItem("\x01\xff")}}});
  HeaderFields other;
  // Two header fields differ, and the date is compared only on request. The case with the date
  // therefore has one more header difference to report than the plain one.
  other.tool = "RECORX";
  other.date = "06/03/2021 09:00:00";
  b.Header(other).Transaction({{"I1", "Main/Dialog/Ok", "Click", {IntItem(8)}},
                               {"I2", "Main/B", "Activate", {}}});
  b.Transaction({{"I9", "Main/New", "Click", {FloatItem(1.5f)}},
                 {"I4", "Main/C", "Changed", {UCharItem("\x01\xff"), ShortItem(-2)}}});
  WriteFile(dir / "a.rec", a.Bytes());
  WriteFile(dir / "b.rec", b.Bytes());
  // Three bytes short, so b is damaged at its end. The exit status then becomes 3 although there
  // are differences as well, which alone would give 4.
  const std::string cut = b.Bytes().substr(0, b.Bytes().size() - 3);
  WriteFile(dir / "cut.rec", cut);
  WriteFile(dir / "same.rec", a.Bytes());

  vek::DiffOptions by_path, with_date;
  by_path.by_path = true;
  with_date.compare_date = true;
  struct Case {
    const char* name;
    std::string b;
    vek::DiffOptions options;
    std::vector<std::string> extra;
    int status;
  };
  // Three of the cases read the same two records and vary only the options; the last compares a
  // record with its own copy and must give 0.
  const std::vector<Case> cases = {
      {"by ident", "b.rec", {}, {}, 4},
      {"by path", "b.rec", by_path, {"--by", "path"}, 4},
      {"with the date", "b.rec", with_date, {"--date"}, 4},
      {"damaged", "cut.rec", {}, {}, 3},
      {"the same", "same.rec", {}, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args{"diff", "--json"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    args.insert(args.end(), {dir / "a.rec", dir / c.b});
    const RunResult run = RunVekrec(args);
    EXPECT_EQ(run.status, c.status) << run.err;
    const vek::DiffResult d = vek::Diff(dir / "a.rec", dir / c.b, c.options);
    EXPECT_EQ(d.exit_status, c.status);
    // Standard output has to be a single JSON document here: parse throws on anything after it.
    EXPECT_EQ(DiffJson(d), Json::parse(run.out));
  }

  // With a side that cannot be read, exit_status is 1, and error_record says which of the two it
  // was. The command's message is put together from just these two fields.
  const vek::DiffResult missing = vek::Diff(dir / "a.rec", dir / "missing.rec");
  EXPECT_EQ(missing.exit_status, 1);
  EXPECT_EQ(missing.error_record, dir / "missing.rec");
  const RunResult run = RunVekrec({"diff", dir / "a.rec", dir / "missing.rec"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "vekrec diff: " + missing.error_record + ": " + missing.error + "\n");
}

// salvage --json's lines against vek::Salvage's values, and the record
// written the same.
TEST(Operations, SalvageGivesWhatSalvageJsonSays) {
  // Source files are shared by both sides, since salvage writes to a name of its own. The outputs
  // are separate so that their bytes can be compared.
  ScratchDir dir;
  RecordBuilder rec;
  rec.Header()
      .Transaction({{"I1", "Main/A", "Click", {IntItem(1)}}})
      .Transaction({{"I2", "Main/B", "Click", {}}})
      .Transaction({{"I3", "Main/C", "Click", {}}});
  // One bit changed inside, the length kept: the part hit is lost and what follows can still be
  // read.
  std::string flipped = rec.Bytes();
  flipped[rec.ItemOffsets()[2] + 6] ^= 0x20;
  WriteFile(dir / "flipped.rec", flipped);
  WriteFile(dir / "clean.rec", rec.Bytes());
  WriteFile(dir / "cut.rec", rec.Bytes().substr(0, rec.Bytes().size() - 4));
  WriteFile(dir / "notes.txt", "not a record");
  // An empty file that already holds the output name of the last case.
  WriteFile(dir / "taken.rec", "");
  struct Case {
    const char* source;
    const char* out;
    int status;
  };
  // The status follows from source and output: 0 for a whole record, 3 where something was lost
  // but a record was written, 1 where the source is missing or no record, and 2 where the output
  // name is taken. The last case uses the whole record again, so only the name can be the reason.
  for (const Case& c : std::vector<Case>{{"flipped.rec", "a.rec", 3},
                                         {"clean.rec", "b.rec", 0},
                                         {"cut.rec", "c.rec", 3},
                                         {"notes.txt", "d.rec", 1},
                                         {"missing.rec", "e.rec", 1},
                                         {"clean.rec", "taken.rec", 2}}) {
    SCOPED_TRACE(c.source);
    // A taken name is taken for both.
    const std::string cli_out = c.status == 2 ? dir / c.out : dir / (std::string("cli-") + c.out);
    // For the taken name both sides use the same file, which works because neither may write to
    // it. Otherwise the prefixes keep the second run from meeting the output of the first.
    const std::string out = c.status == 2 ? dir / c.out : dir / (std::string("api-") + c.out);
    const RunResult run = RunVekrec({"salvage", "--json", dir / c.source, cli_out});
    EXPECT_EQ(run.status, c.status) << run.err;
    const vek::SalvageReport r = vek::Salvage(dir / c.source, out);
    EXPECT_EQ(r.exit_status, c.status);
    std::vector<Json> lines;
    // The notes come first and the result last, in the order of the command's lines. Only a note
    // of kind lost has a place, a length and a description of the damage.
    for (const vek::SalvageNote& n : r.notes) {
      Json j = {{"kind", n.kind}, {"record", r.record}};
      if (n.kind == "lost") {
        j["offset"] = n.offset;
        j["length_bytes"] = n.length_bytes;
        j["damage"] = n.damage;
      }
      j["message"] = n.message;
      lines.push_back(j);
    }
    Json result = {{"kind", "result"},       {"record", r.record},
                   {"out", r.out},           {"status", r.status},
                   {"blocks", r.blocks},     {"transactions", r.transactions},
                   {"interactions", r.interactions}, {"lost_ranges", r.lost_ranges},
                   {"lost_bytes", r.lost_bytes}};
    // These two keys appear only when there is something to say; writing a zero or an empty text
    // would not match the command.
    if (r.unverified != 0) result["unverified"] = r.unverified;
    if (!r.message.empty()) result["message"] = r.message;
    lines.push_back(result);
    std::vector<Json> command = JsonLines(run.out);
    // The command names its own OUT.
    if (!command.empty() && command.back().contains("out")) command.back()["out"] = r.out;
    EXPECT_EQ(lines, command);
    // A file is written for 0 and 3 only, and it must be the same byte for byte. After 1 no file
    // may be left behind, not even an empty one.
    if (c.status == 0 || c.status == 3)
      EXPECT_EQ(ReadFile(out), ReadFile(cli_out));
    else if (c.status == 1)
      EXPECT_FALSE(PathExists(out));
    else
      EXPECT_EQ(ReadFile(out), "");  // left as it was
  }
}

// stats --json against vek::Stats, over the whole suite and by depth.
TEST(Operations, StatsGivesWhatStatsJsonSays) {
  ScratchDir dir;
  const std::string suite = WriteSuite(dir);
  // Depth 0 stands for no depth: the command is run without --depth, and its JSON then has null in
  // that place.
  for (const std::size_t depth : {std::size_t{0}, std::size_t{1}}) {
    SCOPED_TRACE(depth);
    std::vector<std::string> args{"stats", "--json", "--top", "5", suite};
    if (depth != 0) args.insert(args.end(), {"--depth", std::to_string(depth)});
    const RunResult run = RunVekrec(args);
    vek::StatsOptions options;
    options.depth = depth;
    options.top = 5;
    const vek::StatsResult r = vek::Stats({suite}, options);
    // Not compared with a fixed number, as the status depends on what the suite holds; the two
    // sides only have to agree.
    EXPECT_EQ(r.exit_status, run.status);
    Json types = Json::array();
    for (const vek::StatsType& t : r.data_by_type)
      types.push_back({{"type", t.type}, {"code", t.code}, {"data_items", t.data_items}});
    // Events and paths share one shape and differ only in the key that holds the text, so the key
    // is passed in.
    auto ranked = [](const std::vector<vek::StatsRank>& list, const char* name) {
      Json j = Json::array();
      for (const vek::StatsRank& e : list) j.push_back({{name, e.text}, {"interactions", e.interactions}});
      return j;
    };
    // The three largest entries are dereferenced without a test, which relies on a suite with at
    // least one readable interaction. WriteSuite provides that; a test with an empty suite would
    // have to check them first.
    const Json want = {
        {"kind", "stats"},
        {"records", r.records},
        {"damaged", r.damaged},
        {"defects", r.defects},
        {"transactions", r.transactions},
        {"interactions", r.interactions},
        {"data_items", r.data_items},
        {"data_by_type", types},
        {"size_bytes", r.size_bytes},
        {"largest_record", {{"record", r.largest_record->record},
                            {"size_bytes", r.largest_record->size_bytes}}},
        {"largest_transaction", {{"record", r.largest_transaction->record},
                                 {"transaction", r.largest_transaction->transaction},
                                 {"interactions", r.largest_transaction->interactions}}},
        {"largest_interaction", {{"record", r.largest_interaction->record},
                                 {"ident", r.largest_interaction->ident},
                                 {"size_bytes", r.largest_interaction->size_bytes}}},
        {"depth", depth == 0 ? Json() : Json(depth)},
        {"events", ranked(r.events, "event")},
        {"paths", ranked(r.paths, "path")},
        {"exit_status", r.exit_status},
    };
    // Texts taken from records sit inside nested objects here, where a single Unhex of the outer
    // object would not reach them. Each ranked entry and the two largest entries with such texts
    // are therefore read back one by one.
    Json got = Json::parse(run.out);
    for (const char* list : {"events", "paths"})
      for (Json& e : got[list]) e = Unhex(e);
    for (const char* largest : {"largest_transaction", "largest_interaction"})
      got[largest] = Unhex(got[largest]);
    EXPECT_EQ(want, got);
    std::string said;
    for (const vek::StatsMessage& m : r.messages)
      said += "vekrec stats: " + m.record + ": " + m.message + "\n";
    EXPECT_EQ(said, run.err);
  }
}

// Every file below dir by its path below it, with its bytes.
std::map<std::string, std::string> Tree(const std::string& dir) {
  std::map<std::string, std::string> files;
  // fs::relative resolves symbolic links, and is_regular_file follows them. A link to a.rec in the
  // same folder is thus filed under a.rec, not under its own name, so the map has one entry for
  // both.
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file())
      files[fs::relative(e.path(), dir).string()] = ReadFile(e.path().string());
  return files;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  // The search goes on behind the text just put in, so it ends even if to contains from. An empty
  // from would be found at every step without end, so it must not be passed.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// A "change" line of apply --json from the function's change; a data value
// is the console's text, a number in the line where its type is a number.
Json ChangeJson(const std::string& record, const vek::ApplyChange& c) {
  Json o = {{"kind", "change"},          {"record", record}, {"transaction", c.transaction},
            {"ident", c.ident},          {"field", c.field}};
  // A value is a JSON number only if its type is not CHAR or UCHAR and the text parses as one: 8
  // in an integer item becomes the number 8, while the same text in a CHAR item stays a string.
  // Parsing is told not to throw, so a text that is no JSON number simply stays text.
  auto item = [&](const std::string& text) {
    Json value = text;
    if (c.type != "CHAR" && c.type != "UCHAR") {
      Json number = Json::parse(text, nullptr, false);
      if (number.is_number()) value = number;
    }
    return Json{{"num", c.num}, {"type", c.type}, {"value", value}};
  };
  // What old_text and new_text mean depends on the field: old and new value for a path, an event
  // or a data item, the path of the interaction for a deleted one. In the remaining case old_text
  // is the anchor, new_text the path, and where tells the side of the anchor.
  if (c.field == "path" || c.field == "event") {
    o["old"] = c.old_text;
    o["new"] = c.new_text;
  } else if (c.field == "data") {
    o["num"] = c.num;
    o["old"] = item(c.old_text);
    o["new"] = item(c.new_text);
  } else if (c.field == "deleted") {
    o["path"] = c.old_text;
  } else {
    o["where"] = c.where;
    o["anchor"] = c.old_text;
    o["path"] = c.new_text;
  }
  return o;
}

// A line of apply --json with its NAME_hex texts read back to bytes.
Json UnhexChange(Json o) {
  // Unhex does the common names first; old, new and anchor occur only in change lines and are
  // handled here.
  o = Unhex(o);
  for (const char* key : {"old", "new", "anchor"}) {
    // For a data item old and new are objects with the bytes under hex in place of value, so it is
    // the inner object that is changed.
    if (o.contains(key) && o[key].is_object()) {
      Json& item = o[key];
      if (item.contains("hex")) {
        // The digits are wrapped in an object under record_hex because Unhex works on named
        // fields; the name is borrowed only to get the bytes back.
        Json bytes = Unhex(Json{{"record_hex", item["hex"]}})["record"];
        item.erase("hex");
        item["value"] = bytes;
      }
      continue;
    }
    const std::string hex = std::string(key) + "_hex";
    if (!o.contains(hex)) continue;
    Json bytes = Unhex(Json{{"record_hex", o[hex]}})["record"];
    o.erase(hex);
    o[key] = bytes;
  }
  return o;
}

// The command's run and the function's, each over its own copy of the same
// suite, twice (so that backups from the first run are there for the
// second): the same change lines, summary, messages, status, and the same
// files, records and backups byte for byte.
TEST(Operations, ApplyInPlaceGivesWhatApplyInPlaceGives) {
  // Every case starts from two equal trees and ends each round with two equal trees. The second
  // round works on what the first one left, so the rounds must run in order.
  struct Case {
    const char* name;
    std::vector<std::string> words;  // of the command
    vek::InPlaceOptions options;
    const char* suffix_variable;     // SIMPLE_BACKUP_SUFFIX, or none
    // One of the keys of backups in the summary; it is used to look up the count after the second
    // round.
    const char* second;              // the backups of the second run: what they all are
  };
  // A backup that is not set means no word was given at all, which differs from the empty word
  // that stands for --backup alone. Both must reach the function as they are.
  auto with = [](std::optional<std::string> backup, std::optional<std::string> suffix = {},
                 bool break_links = false) {
    vek::InPlaceOptions o;
    o.backup = std::move(backup);
    o.suffix = std::move(suffix);
    o.break_links = break_links;
    return o;
  };
  // The last column tells the behaviours apart when a backup exists already: without a word the
  // first one is kept, numbered ones are added, and simple ones are replaced. The words t and nil
  // give the same as numbered and existing. Only the case of --backup alone takes its suffix from
  // the environment.
  const std::vector<Case> cases = {
      {"first backup", {}, with({}), nullptr, "kept"},
      {"numbered", {"--backup=numbered"}, with("numbered"), nullptr, "made"},
      {"t", {"--backup=t"}, with("t"), nullptr, "made"},
      {"simple with suffix", {"--backup=simple", "--suffix", ".old"}, with("simple", ".old"),
       nullptr, "replaced"},
      {"existing", {"--backup=existing"}, with("existing"), nullptr, "replaced"},
      {"none", {"--backup=none"}, with("none"), nullptr, "none"},
      {"--backup alone", {"--backup"}, with(""), ".orig", "replaced"},
      {"break links", {"--backup=nil", "--break-links"}, with("nil", {}, true), nullptr,
       "replaced"},
  };
  // The second round sets another event than the first, so records change again and meet the
  // backups. With the same edits nothing would change and no backup would be due.
  const std::vector<std::vector<std::string>> rounds = {
      {"--path-prefix Main set-event Pressed", "--path-prefix Dialog set-event Pressed",
       "-ChangePath Main/B Main/Bee"},
      {"--path-prefix Main set-event Tapped", "--path Main/Gone delete",
       "-ChangeData I1 1 8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const std::string cli = WriteSuite(dir);
    fs::create_directories(dir / "api");
    // Copied before either side has run, so both begin with the same bytes.
    fs::copy(cli, dir / "api/suite", fs::copy_options::recursive);
    const std::string api = dir / "api/suite";
    // A record with two names in each tree: refused, or with
    // --break-links replaced under the name given.
    for (const std::string& root : {cli, api}) {
      // Made in each tree after the copy, since a recursive copy would turn the two names of one
      // file into two separate files.
      WriteSmallRecord(root + "/linked.rec");
      fs::create_hard_link(root + "/linked.rec", root + "/other-name.rec.tmp");
    }
    std::vector<std::string> env;
    if (c.suffix_variable != nullptr) {
      env.push_back(std::string("SIMPLE_BACKUP_SUFFIX=") + c.suffix_variable);
      // The command gets the variable through env, but the function reads it in this process, so
      // it has to be set here as well.
      setenv("SIMPLE_BACKUP_SUFFIX", c.suffix_variable, 1);
    }
    for (std::size_t round = 0; round < rounds.size(); ++round) {
      SCOPED_TRACE(round);
      std::vector<std::string> args{"apply", "--json", "--in-place"};
      args.insert(args.end(), c.words.begin(), c.words.end());
      for (const std::string& e : rounds[round]) args.insert(args.end(), {"-e", e});
      args.push_back(cli);
      const RunResult run = RunVekrec(args, "", "", env);
      // The command has already changed its own tree by now, and the function works on the other.
      // Given the same tree, it would find the edits already made.
      const vek::InPlaceResult r = vek::Apply({api}, rounds[round], c.options);
      EXPECT_EQ(r.exit_status, run.status) << run.err;
      EXPECT_EQ(r.error, "");

      std::vector<Json> command = JsonLines(run.out);
      ASSERT_FALSE(command.empty());
      const Json summary = command.back();
      command.pop_back();
      std::vector<Json> function;
      std::string said;
      for (const vek::AppliedRecord& rec : r.records) {
        // The two sides name different folders. The function's names are rewritten to the
        // command's, in the records and inside the messages, so that texts can be compared
        // directly.
        const std::string as_cli = Replaced(rec.record, api, cli);
        for (const vek::ApplyChange& change : rec.changes)
          function.push_back(ChangeJson(as_cli, change));
        for (const std::string& m : rec.messages)
          said += "vekrec apply: " + as_cli + ": " + Replaced(m, api, cli) + "\n";
        if (rec.status == "changed") {
          // For a plain file the name written to is the name given.
          EXPECT_EQ(rec.target, rec.record);
        }
      }
      ASSERT_EQ(function.size(), command.size());
      for (std::size_t i = 0; i < command.size(); ++i)
        EXPECT_EQ(function[i], UnhexChange(command[i])) << i;
      EXPECT_EQ(said, run.err);

      // The command numbers edits from 1, while edit_changes is indexed from 0: the first edit is
      // number 1 and has its count at index 0.
      Json edits = Json::array();
      for (std::size_t k = 0; k < rounds[round].size(); ++k)
        edits.push_back({{"edit", k + 1}, {"text", rounds[round][k]}, {"changes", r.edit_changes[k]}});
      const vek::ApplySummary& s = r.summary;
      const Json want = {{"kind", "summary"},     {"records", s.records},
                         {"changed", s.changed},  {"unchanged", s.unchanged},
                         {"failed", s.failed},    {"edits", edits},
                         {"backups", {{"made", s.backups.made},
                                      {"replaced", s.backups.replaced},
                                      {"kept", s.backups.kept},
                                      {"none", s.backups.none}}}};
      EXPECT_EQ(want, summary);
      // A round without a change would agree on both sides and show nothing about backups.
      EXPECT_GT(s.changed, 0);
      // The first run makes every backup (none without one); the second
      // meets those it made.
      if (round == 0) {
        // No backups exist before round 0, so each changed record must account for exactly one:
        // made, or none where backups are off.
        const char* all = std::string(c.second) == "none" ? "none" : "made";
        EXPECT_EQ(summary["backups"][all], s.changed) << summary.dump();
      } else {
        // Only more than zero is asked for, not the number of changed records: one changed for the
        // first time in this round has no earlier backup to meet.
        EXPECT_GT(summary["backups"][c.second], 0) << summary.dump();
      }
      // Backups lie in the trees too, so this compares their names and contents together with the
      // records.
      EXPECT_EQ(Tree(api), Tree(cli));
    }
    // The variable belongs to the whole process and would otherwise choose the suffix for the
    // cases that follow.
    if (c.suffix_variable != nullptr) unsetenv("SIMPLE_BACKUP_SUFFIX");
  }
}

// What the command refuses before any record is read, the function refuses
// too (exit status 2, error), and a change it refuses leaves the record as
// it was: in every case nothing is written, no backup made.
TEST(Operations, ApplyInPlaceLeavesARefusedRecordAsItWas) {
  // One folder serves all cases and both sides, which is possible only because nothing may be
  // written: each comparison of the tree is also the starting point of the next run.
  ScratchDir dir;
  RecordBuilder rec;
  rec.Header().Transaction({{"I1", "Main/A", "Click", {IntItem(7)}}});
  WriteFile(dir / "a.rec", rec.Bytes());
  // The target is relative to the folder of the link, so link.rec leads to the a.rec beside it.
  fs::create_symlink("a.rec", dir / "link.rec");
  struct Case {
    const char* name;
    std::vector<std::string> edits;
    std::vector<std::string> words;  // of the command
    vek::InPlaceOptions options;
    std::string path;
    int status;
  };
  // An empty suffix that is set is not the same as one left out: the first is refused, the second
  // leaves the choice to the default.
  vek::InPlaceOptions bogus, empty_suffix;
  bogus.backup = "sometimes";
  empty_suffix.suffix = "";
  // The value xyz is found out only when the record is read and its integer item is to be changed,
  // so that case gives 1 and a record marked as failed. The others are refused beforehand and give
  // 2.
  const std::vector<Case> cases = {
      {"value that does not convert", {"-ChangeData I1 1 xyz"}, {}, {}, "a.rec", 1},
      {"edit that does not parse", {"-NoSuchEdit x"}, {}, {}, "a.rec", 2},
      {"no edit", {}, {}, {}, "a.rec", 2},
      {"backup word", {"-ChangeData I1 1 8"}, {"--backup=sometimes"}, bogus, "a.rec", 2},
      {"empty suffix", {"-ChangeData I1 1 8"}, {"--suffix", ""}, empty_suffix, "a.rec", 2},
      {"symbolic link", {"-ChangeData I1 1 8"}, {}, {}, "link.rec", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args{"apply", "--json", "--in-place"};
    args.insert(args.end(), c.words.begin(), c.words.end());
    for (const std::string& e : c.edits) args.insert(args.end(), {"-e", e});
    args.push_back(dir / c.path);
    const RunResult run = RunVekrec(args);
    EXPECT_EQ(run.status, c.status) << run.err;
    // The expected map has one entry even though link.rec exists, because Tree files the link
    // under its target. A backup or a temporary file left behind would add an entry and fail here.
    EXPECT_EQ(Tree(dir.path()), (std::map<std::string, std::string>{{"a.rec", rec.Bytes()}}));

    const vek::InPlaceResult r = vek::Apply({dir / c.path}, c.edits, c.options);
    EXPECT_EQ(r.exit_status, c.status);
    EXPECT_EQ(Tree(dir.path()), (std::map<std::string, std::string>{{"a.rec", rec.Bytes()}}));
    if (c.status == 2) {
      EXPECT_NE(r.error, "");
      // The command may put words of its own around the message, so the function's error has to be
      // contained in its output, not equal to it.
      EXPECT_NE(run.err.find(r.error), std::string::npos) << run.err << "\n" << r.error;
      EXPECT_TRUE(r.records.empty());
    } else {
      ASSERT_EQ(r.records.size(), 1u);
      EXPECT_EQ(r.records[0].status, "failed");
      // The target stays empty when nothing was written, so a caller cannot mistake the record for
      // a changed one.
      EXPECT_EQ(r.records[0].target, "");
      EXPECT_EQ(r.summary.failed, 1);
      // A failed record is counted under neither heading: none is for changes made without a
      // backup, not for changes that were refused.
      EXPECT_EQ(r.summary.backups.made + r.summary.backups.none, 0);
    }
  }
}

}  // namespace
}  // namespace vektest
