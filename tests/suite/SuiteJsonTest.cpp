// vekrec grep --json and check --json: one JSON object a line with the
// fields of the tab-separated line as keys, in the same order of records,
// then a summary object; the same exit status.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/suite/SuiteRun.h"
#include "tests/support/RecordFixture.h"

namespace vektest {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// Splits at every tab and keeps empty fields, so that an index stands for the same column
// throughout: "a\t\tb" gives "a", "" and "b", and an empty line gives one empty field.
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', start);
    // For the last field tab is npos, so the count reaches past the end and substr stops at the
    // end of the line.
    fields.push_back(line.substr(start, tab - start));
    if (tab == std::string::npos) return fields;
    start = tab + 1;
  }
}

// A line that does not parse fails the test but is then skipped, so the result comes out shorter.
// The callers' ASSERT on the size stops them before they pair lines with the wrong objects.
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

// A suite: sound records, a damaged one, a file that is not a record, and
// a record whose ident is not UTF-8.
void WriteSuite(const std::string& dir) {
  // copy_file makes no folders and throws when its target exists, so the folder comes first and
  // dir must be a fresh one.
  fs::create_directories(dir + "/suite");
  fs::copy_file(BuildPath("examples/session.rec"), dir + "/suite/a.rec");
  WriteRecordOfRepeats(dir + "/suite/b.rec");
  RecordBuilder cut;
  cut.Header().Transaction({{"I1", "Main/Dialog/OK", "Click", {}}}).Transaction({{"I2", "Main/B", "Click", {}}});
  // Five bytes are one more than a block's checksum: the cut also takes the end of I2's payload.
  // I1's block before it stays whole.
  WriteFile(dir + "/suite/c.rec", cut.Bytes().substr(0, cut.Bytes().size() - 5));
  RecordBuilder latin;
  // E9 opens a longer UTF-8 sequence, which the "l" after it cannot continue, so the ident is
  // invalid as UTF-8.
  latin.Header().Transaction({{"\xE9l\xE8ve", "Main/Dialog/Name", "Changed", {}}});
  WriteFile(dir + "/suite/d.rec", latin.Bytes());
}

TEST(SuiteJson, CheckLinesAreTheTabSeparatedOnes) {
  ScratchDir dir;
  WriteSuite(dir.path());
  // It lies outside suite/ and is named as an argument: a folder's files that are not records are
  // passed over, a named one is reported.
  WriteFile(dir / "notes.txt", "not a record");
  const std::vector<std::string> args{"suite", "notes.txt"};
  std::vector<std::string> text_args{"check"}, json_args{"check", "--json"};
  text_args.insert(text_args.end(), args.begin(), args.end());
  json_args.insert(json_args.end(), args.begin(), args.end());
  const RunResult text = RunVekrec(text_args, dir.path());
  const RunResult json = RunVekrec(json_args, dir.path());
  EXPECT_EQ(json.status, text.status);
  // The damaged c.rec alone would give 3; the file that is not a record outweighs it.
  EXPECT_EQ(json.status, 1);  // notes.txt is not a record
  EXPECT_EQ(json.err, text.err);
  const std::vector<std::string> lines = Lines(text.out);
  const std::vector<Json> objects = JsonLines(json.out);
  ASSERT_EQ(objects.size(), lines.size()) << json.out;
  // The last line is the summary, which has another form and is compared after the loop.
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    const std::vector<std::string> f = Fields(lines[i]);
    const Json& o = objects[i];
    EXPECT_EQ(o["kind"], "record");
    EXPECT_EQ(o["record"], f[0]);
    EXPECT_EQ(o["status"], f[1]);
    if (f[1] == "not-a-record") {
      // Just kind, record and status. The text line ends after its second field, so reading f[2]
      // below would run past the vector.
      EXPECT_EQ(o.size(), 3u);
      continue;
    }
    // get<int> throws when the value is a JSON string, so this checks that the count is a number
    // as well as its value.
    EXPECT_EQ(std::to_string(o["transactions"].get<int>()), f[2]);
    EXPECT_EQ(std::to_string(o["interactions"].get<int>()), f[3]);
    // The header is block 1 and the transactions follow, so the block cut in c.rec is block 3. The
    // text line's further field, on what salvage would keep, is not compared.
    if (f[1] == "damaged") {
      EXPECT_EQ(std::to_string(o["block"].get<int>()), f[4]);
      EXPECT_EQ(std::to_string(o["offset"].get<int>()), f[5]);
      EXPECT_EQ(o["damage"], f[6]);
    }
  }
  // The 4 records are a, b and d, which are ok, and c, which is damaged; notes.txt is counted
  // apart from them. Comparing whole objects also catches a key too many.
  EXPECT_EQ(objects.back(), Json::parse(R"({"kind":"summary","records":4,"ok":3,"damaged":1,)"
                                        R"("defects":0,"not_a_record":1})"));
  EXPECT_EQ(lines.back(), "# records 4\tok 3\tdamaged 1\tdefects 0\tnot-a-record 1");
}

TEST(SuiteJson, GrepLinesAreTheTabSeparatedOnes) {
  ScratchDir dir;
  WriteSuite(dir.path());
  // Status 0 is a match, 3 a damaged record among the inputs, 4 no match. The trace below reads
  // args[0] and args[1], so a row needs at least two arguments.
  struct Row {
    std::vector<std::string> args;
    int status;
  } rows[] = {
      {{"Dialog", "suite"}, 3},  // c.rec is damaged
      {{"--exact", "MainWindow/CustomerDialog/OK", "suite/a.rec"}, 0},
      {{"-l", "Dialog", "suite"}, 3},
      {{"NoSuchPath", "suite/a.rec"}, 4},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.args[0] + " " + row.args[1]);
    std::vector<std::string> text_args{"grep"}, json_args{"grep", "--json"};
    text_args.insert(text_args.end(), row.args.begin(), row.args.end());
    json_args.insert(json_args.end(), row.args.begin(), row.args.end());
    const RunResult text = RunVekrec(text_args, dir.path());
    const RunResult json = RunVekrec(json_args, dir.path());
    EXPECT_EQ(text.status, row.status) << text.err;
    EXPECT_EQ(json.status, row.status) << json.err;
    EXPECT_EQ(json.err, text.err);
    const std::vector<std::string> lines = Lines(text.out);
    const std::vector<Json> objects = JsonLines(json.out);
    // The text form of grep prints no summary, hence the one object more. For NoSuchPath there are
    // no lines and the summary stands alone.
    ASSERT_EQ(objects.size(), lines.size() + 1) << json.out;
    // Only the first argument is looked at, so a row with -l must begin with it.
    const bool list = row.args[0] == "-l";
    std::size_t records_with_matches = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::vector<std::string> f = Fields(lines[i]);
      const Json& o = objects[i];
      // The const operator[] needs its key to be there, so contains() is asked first; a missing
      // record becomes "" and fails the comparison.
      const std::string record = o.contains("record") ? o["record"].get<std::string>() : "";
      if (list) {
        EXPECT_EQ(o["kind"], "record");
        EXPECT_EQ(record, f[0]);
        // With -l a line is the record's path alone, so there are no further fields to read.
        continue;
      }
      EXPECT_EQ(o["kind"], "match");
      EXPECT_EQ(record, f[0]);
      EXPECT_EQ(std::to_string(o["transaction"].get<int>()), f[1]);
      // JSON strings must be UTF-8, so d.rec's ident, found here through its path
      // Main/Dialog/Name, comes as hex digits: E9, 6C for "l", E8, 76 for "v", 65 for "e".
      if (o.contains("ident_hex")) {
        EXPECT_EQ(o["ident_hex"], "E96CE87665");  // the bytes the line holds as they are
        EXPECT_EQ(f[2], "\xE9l\xE8ve");
      } else {
        EXPECT_EQ(o["ident"], f[2]);
      }
      EXPECT_EQ(o["path"], f[3]);
      EXPECT_EQ(o["event"], f[4]);
      // A record's matches stand together, so a new first field means a new record: lines of a, a,
      // b count 2. Testing i == 0 first keeps lines[i - 1] in range.
      if (i == 0 || Fields(lines[i - 1])[0] != f[0]) ++records_with_matches;
    }
    const Json& summary = objects.back();
    EXPECT_EQ(summary["kind"], "summary");
    // The loop left the count at 0 for -l, where a line is one record.
    if (list) records_with_matches = lines.size();
    EXPECT_EQ(summary["with_matches"].get<std::size_t>(), records_with_matches);
    if (!list) {
      EXPECT_EQ(summary["matches"].get<std::size_t>(), lines.size());
    }
  }
}

// apply --json: a change object for each tab-separated change line, the
// same record, transaction, ident, field and values, then the summary's
// counts; the same status and messages.
TEST(SuiteJson, ApplyLinesAreTheTabSeparatedOnes) {
  ScratchDir dir;
  WriteSuite(dir.path());
  // With --dry-run the first run leaves the records as they are, so the second starts from the
  // same input.
  const std::vector<std::string> edits{"-e",          "-ChangeEvent I2 Tap",
                                       "-e",          "-ChangeSubPath Dialog Window",
                                       "-e",          "-Delete I4",
                                       "--dry-run",   "suite/a.rec",
                                       "suite/b.rec"};
  std::vector<std::string> text_args{"apply"}, json_args{"apply", "--json"};
  text_args.insert(text_args.end(), edits.begin(), edits.end());
  json_args.insert(json_args.end(), edits.begin(), edits.end());
  const RunResult text = RunVekrec(text_args, dir.path());
  const RunResult json = RunVekrec(json_args, dir.path());
  EXPECT_EQ(json.status, text.status);
  EXPECT_EQ(json.err, text.err);
  const std::vector<std::string> lines = Lines(text.out);
  const std::vector<Json> objects = JsonLines(json.out);
  // The text ends with "# records" and one "# edit" line an edit; the JSON
  // with one summary.
  const std::size_t changes = lines.size() - 4;
  ASSERT_EQ(objects.size(), changes + 1) << json.out;
  // Without a change line the loop would compare nothing and still pass.
  ASSERT_GT(changes, 0u);
  for (std::size_t i = 0; i < changes; ++i) {
    SCOPED_TRACE(lines[i]);
    const std::vector<std::string> f = Fields(lines[i]);
    const Json& o = objects[i];
    EXPECT_EQ(o["kind"], "change");
    EXPECT_EQ(o["record"], f[0]);
    EXPECT_EQ(o["transaction"], std::stoll(f[1]));
    EXPECT_EQ(o["ident"], f[2]);
    // A deletion has a path in place of old and new values. It is the path after the earlier
    // edits: b.rec's I4 goes as Main/Window/Cancel, not Main/Dialog/Cancel.
    if (f[3] == "deleted") {
      EXPECT_EQ(o["field"], "deleted");
      EXPECT_EQ(o["path"], f[4]);
    } else {
      EXPECT_EQ(o["field"], f[3]);
      EXPECT_EQ(o["old"], f[4]);
      EXPECT_EQ(o["new"], f[5]);
    }
  }
  const Json& summary = objects.back();
  EXPECT_EQ(summary["kind"], "summary");
  // Rebuilds the text line from the JSON counts. dump() would put quotes round a string, so a
  // count that is not a number fails here.
  EXPECT_EQ(lines[changes], "# records " + summary["records"].dump() + "\tchanged " +
                                summary["changed"].dump() + "\tunchanged " +
                                summary["unchanged"].dump() + "\tfailed " +
                                summary["failed"].dump());
  ASSERT_EQ(summary["edits"].size(), 3u);
  // The edit line's last field is "changes N"; substr(8) drops "changes " and leaves the number to
  // put into the expected object.
  EXPECT_EQ(summary["edits"][0],
            Json::parse(R"({"edit":1,"text":"-ChangeEvent I2 Tap","changes":)" +
                        Fields(lines[changes + 1]).back().substr(8) + "}"));
}

// A text that is not UTF-8 keeps its bytes in apply's JSON, under NAME_hex
// as dump --json gives it.
TEST(SuiteJson, ApplyKeepsTextsThatAreNotUtf8) {
  ScratchDir dir;
  WriteSuite(dir.path());
  const RunResult r = RunVekrec(
      {"apply", "--json", "--dry-run", "-e", "-ChangeEvent \xE9l\xE8ve Typed", "suite/d.rec"},
      dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  const std::vector<Json> objects = JsonLines(r.out);
  ASSERT_EQ(objects.size(), 2u) << r.out;
  // The whole object is compared, so an ident key beside ident_hex would fail.
  EXPECT_EQ(objects[0], Json::parse(R"({"kind":"change","record":"suite/d.rec","transaction":1,
      "ident_hex":"E96CE87665","field":"event","old":"Changed","new":"Typed"})"));
}

// salvage --json: each message of standard error again, with where the
// lost range is, then the result; the same status.
TEST(SuiteJson, SalvageLinesAreItsMessages) {
  ScratchDir dir;
  WriteSuite(dir.path());
  // The two runs write to different files, so that neither meets the other's output and the
  // results can be compared below.
  const RunResult text = RunVekrec({"salvage", "suite/c.rec", "t.rec"}, dir.path());
  const RunResult json = RunVekrec({"salvage", "--json", "suite/c.rec", "j.rec"}, dir.path());
  EXPECT_EQ(json.status, 3);
  EXPECT_EQ(json.status, text.status);
  // As the targets differ, this holds only while no message names the output file.
  EXPECT_EQ(json.err, text.err);
  EXPECT_EQ(ReadFile(dir / "j.rec"), ReadFile(dir / "t.rec"));
  const std::vector<std::string> said = Lines(text.err);
  const std::vector<Json> objects = JsonLines(json.out);
  ASSERT_EQ(objects.size(), said.size()) << json.out;
  const std::string head = "vekrec salvage: suite/c.rec: ";
  for (std::size_t i = 0; i < objects.size(); ++i) {
    SCOPED_TRACE(said[i]);
    // The JSON message leaves out the program and record prefix; the record has its own key.
    EXPECT_EQ(head + objects[i]["message"].get<std::string>(), said[i]);
    EXPECT_EQ(objects[i]["record"], "suite/c.rec");
  }
  ASSERT_EQ(objects.front()["kind"], "lost");
  // find giving 0 means the message starts with this text. The closing ": " ends the number, so
  // offset 12 does not pass for 120.
  EXPECT_EQ(said.front().find(head + "lost " + objects.front()["length_bytes"].dump() +
                              " bytes from offset " + objects.front()["offset"].dump() + ": "),
            0u);
  const Json& result = objects.back();
  EXPECT_EQ(result["kind"], "result");
  EXPECT_EQ(result["status"], "repaired");
  EXPECT_EQ(result["out"], "j.rec");
  EXPECT_EQ(result["lost_ranges"], 1);
}

}  // namespace
}  // namespace vektest
