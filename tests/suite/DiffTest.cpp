// vekrec diff through the program, on pairs of records built by the
// fixture: a table of pairs and the lines each gives, a record and its
// vekrecord edit, the JSON form, and damaged or unreadable records.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "tests/suite/SuiteRun.h"
#include "tests/support/RecordFixture.h"

namespace vektest {
namespace {

using Transactions = std::vector<std::vector<Interaction>>;

// The header goes in first and then one block for each inner list, so transaction N of a built
// record is block N + 1. The damage test below counts on that: it cuts transaction 2 and expects
// block 3 in the message. Two calls that leave out the header get equal header fields, so a pair
// differs only where its case makes it differ.
std::string Build(const Transactions& transactions, const HeaderFields& header = {}) {
  RecordBuilder r;
  r.Header(header);
  for (const auto& t : transactions) r.Transaction(t);
  return r.Bytes();
}

const Interaction kI1{"I1", "Win/Open", "Click", {}};
// The one base interaction that carries data, which is why the data cases all edit I2. Items are
// numbered from 1 in the output: data 1 is the INT 41 and data 2 the CHAR Doe.
const Interaction kI2{"I2", "Win/Dialog/Age", "ValueChanged", {IntItem(41), CharItem("Doe")}};
const Interaction kI3{"I3", "Win/Dialog/OK", "Click", {}};
const Interaction kI4{"I4", "Win/Dialog", "Close", {}};

// Works on its own copy, so the shared constants stay as they are. An empty path or event means
// "keep the old one", and so cannot be used to set an empty text. The data has no such rule: it is
// replaced each time, and {} clears it. A caller that changes only the event of kI2 must therefore
// pass its items again.
Interaction With(Interaction i, const std::string& path, const std::string& event,
                 std::vector<Item> data) {
  if (!path.empty()) i.path = path;
  if (!event.empty()) i.event = event;
  i.data = std::move(data);
  return i;
}

// Must stay below kI1 to kI4: objects at namespace scope in one source file are initialized in the
// order they are defined, and this one copies them. I1 and I3 begin their transactions and I2 and
// I4 continue them, which the split and joined cases turn round.
const Transactions kBase = {{kI1, kI2}, {kI3, kI4}};

// Text lines are split by tabs: a mark (~ changed, - only in the first record, + only in the
// second), the transaction, the ident, then the field with its old and new value, or the path and
// event of an interaction that stands on one side. Header differences begin with the word header
// instead. Status 4 means that a difference was found, 0 that none was.
TEST(Diff, TableOfPairs) {
  HeaderFields other_vendor;
  other_vendor.vendor = "OTHERVENDORXXXXXX";
  HeaderFields other_date;
  other_date.date = "06/03/2021 09:00:00";
  struct Case {
    const char* name;
    std::string a, b;
    std::vector<std::string> options;
    std::string out;
    int status;
  };
  // In the split case I4 moves to transaction 3 of the second record, yet its line says 2: a
  // changed interaction is listed under its number in the first record. With --by path the idents
  // are left out of the comparison, so J2 pairs with I2 without a line, but the event is part of
  // what must match: Click turned into Tap gives a removal and an addition, not a changed event.
  // Tabs and line ends inside values come out as \t and \n in letters, which keeps one difference
  // on one line.
  const Case cases[] = {
      {"identical", Build(kBase), Build(kBase), {}, "", 0},
      {"an event changed", Build(kBase),
       Build({{kI1, kI2}, {With(kI3, "", "Tap", {}), kI4}}), {},
       "~\t2\tI3\tevent\tClick\tTap\n", 4},
      {"a path changed", Build(kBase), Build({{kI1, kI2}, {kI3, With(kI4, "Win/Main", "", {})}}),
       {}, "~\t2\tI4\tpath\tWin/Dialog\tWin/Main\n", 4},
      {"a data value changed", Build(kBase),
       Build({{kI1, With(kI2, "", "", {IntItem(42), CharItem("Doe")})}, {kI3, kI4}}), {},
       "~\t1\tI2\tdata 1\tINT: 41\tINT: 42\n", 4},
      {"a data item added and one of another type", Build(kBase),
       Build({{kI1, With(kI2, "", "", {ShortItem(41), CharItem("Doe"), DoubleItem(0.5)})},
              {kI3, kI4}}),
       {}, "~\t1\tI2\tdata 1\tINT: 41\tSHORT: 41\n~\t1\tI2\tdata 3\t-\tDOUBLE: 0.5\n", 4},
      {"an interaction inserted", Build(kBase),
       Build({{kI1, kI2}, {kI3, {"I9", "Win/Dialog/Help", "Click", {}}, kI4}}), {},
       "+\t2\tI9\tWin/Dialog/Help\tClick\n", 4},
      {"an interaction deleted", Build(kBase), Build({{kI1}, {kI3, kI4}}), {},
       "-\t1\tI2\tWin/Dialog/Age\tValueChanged\n", 4},
      {"a transaction split", Build(kBase), Build({{kI1, kI2}, {kI3}, {kI4}}), {},
       "~\t2\tI4\ttransaction\tcontinues\tbegins\n", 4},
      {"transactions joined", Build(kBase), Build({{kI1, kI2, kI3, kI4}}), {},
       "~\t2\tI3\ttransaction\tbegins\tcontinues\n", 4},
      {"the header only", Build(kBase), Build(kBase, other_vendor), {},
       "header\tvendor\tQUILVERANTHOMIXEL\tOTHERVENDORXXXXXX\n", 4},
      {"the date, not compared", Build(kBase), Build(kBase, other_date), {}, "", 0},
      {"the date, compared", Build(kBase), Build(kBase, other_date), {"--date"},
       "header\tdate\t05/03/2021 14:07:09\t06/03/2021 09:00:00\n", 4},
      {"idents differ, aligned by path", Build(kBase),
       Build({{With(kI1, "", "", {}), {"J2", kI2.path, kI2.event, kI2.data}}, {kI3, kI4}}),
       {"--by", "path"}, "", 0},
      {"an event changed, aligned by path", Build(kBase),
       Build({{kI1, kI2}, {With(kI3, "", "Tap", {}), kI4}}), {"--by", "path"},
       "-\t2\tI3\tWin/Dialog/OK\tClick\n+\t2\tI3\tWin/Dialog/OK\tTap\n", 4},
      {"tabs and line ends in fields", Build({{{"I1", "Win\tA", "Click", {CharItem("a\nb")}}}}),
       Build({{{"I1", "Win\tB", "Click", {CharItem("a\nc")}}}}), {},
       "~\t1\tI1\tpath\tWin\\tA\tWin\\tB\n~\t1\tI1\tdata 1\tCHAR: a\\nb\tCHAR: a\\nc\n", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    WriteFile(dir / "a.rec", c.a);
    WriteFile(dir / "b.rec", c.b);
    // The options stand between the command word and the two records, so an option with a value,
    // such as --by path, takes its value before the file names begin.
    std::vector<std::string> args = {"diff"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back("a.rec");
    args.push_back("b.rec");
    const RunResult r = RunVekrec(args, dir.path());
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.status, c.status) << r.err;
    // Differences belong to standard output and the status alone; even a run that ends with 4 must
    // leave standard error empty.
    EXPECT_EQ(r.err, "");
  }
}

TEST(Diff, ARecordWithItselfAndWithItsEdit) {
  ScratchDir dir;
  WriteRecordOfRepeats(dir / "a.rec");
  const RunResult same = RunVekrec({"diff", "a.rec", "a.rec"}, dir.path());
  EXPECT_EQ(same.status, 0) << same.err;
  EXPECT_EQ(same.out, "");

  // I1 is in transactions 1 and 2: both change, nothing else.
  const RunResult edit =
      RunVekrecord({"-ChangeEvent", "I1", "Tap", "-s", "a.rec", "-d", "b.rec"}, dir.path());
  // Fatal, because without b.rec the comparison below has nothing to read and its failure would
  // hide the real cause.
  ASSERT_EQ(edit.status, 0) << edit.err;
  const RunResult r = RunVekrec({"diff", "a.rec", "b.rec"}, dir.path());
  EXPECT_EQ(r.status, 4) << r.err;
  // An ident that occurs several times is paired occurrence by occurrence, so each I1 gets a line
  // with its own transaction number.
  EXPECT_EQ(r.out, "~\t1\tI1\tevent\tClick\tTap\n~\t2\tI1\tevent\tClick\tTap\n");
}

TEST(Diff, JsonGivesTheSame) {
  ScratchDir dir;
  WriteFile(dir / "a.rec", Build(kBase));
  HeaderFields other_vendor;
  other_vendor.vendor = "OTHERVENDORXXXXXX";
  // One record that brings out each kind of change. I1 is gone, so I2 now begins transaction 1 and
  // gets a transaction field beside its own edits; its event is Tap, its INT goes from 41 to 42
  // and its second item is missing. I9 is added at the end of transaction 2, and the header has
  // another vendor.
  WriteFile(dir / "b.rec",
            Build({{With(kI2, "", "Tap", {IntItem(42)})}, {kI3, kI4, {"I9", "X", "Y", {}}}},
                  other_vendor));
  const RunResult r = RunVekrec({"diff", "--json", "a.rec", "b.rec"}, dir.path());
  EXPECT_EQ(r.status, 4) << r.err;
  const nlohmann::json j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["kind"], "diff");
  EXPECT_EQ(j["record_a"], "a.rec");
  EXPECT_EQ(j["record_b"], "b.rec");
  EXPECT_EQ(j["by"], "ident");
  EXPECT_EQ(j["header"], nlohmann::json::parse(
                             R"([{"field":"vendor","a":"QUILVERANTHOMIXEL","b":"OTHERVENDORXXXXXX"}])"));
  // The changes follow record order, and a data item missing on one side is null there. The array
  // is compared whole, so the order of changes and of fields counts, while the order of keys
  // within an object does not.
  const nlohmann::json expected = nlohmann::json::parse(R"([
    {"kind":"removed","transaction":1,"ident":"I1","path":"Win/Open","event":"Click","data":[]},
    {"kind":"changed","transaction_a":1,"transaction_b":1,"ident":"I2","fields":[
      {"field":"event","a":"ValueChanged","b":"Tap"},
      {"field":"data","num":1,"a":{"num":1,"type":"INT","value":41},
                              "b":{"num":1,"type":"INT","value":42}},
      {"field":"data","num":2,"a":{"num":2,"type":"CHAR","value":"Doe"},"b":null},
      {"field":"transaction","a":"continues","b":"begins"}]},
    {"kind":"added","transaction":2,"ident":"I9","path":"X","event":"Y","data":[]}])");
  EXPECT_EQ(j["changes"], expected);
  // The two that stay the same are I3 and I4. An interaction counts once in changed however many
  // of its fields differ: I2 has four entries and adds 1.
  EXPECT_EQ(j["summary"], nlohmann::json::parse(
                              R"({"same":2,"changed":1,"removed":1,"added":1,"header_fields":1})"));
  EXPECT_EQ(j["messages"], nlohmann::json::array());
  EXPECT_EQ(j["exit_status"], 4);

  const RunResult same = RunVekrec({"diff", "--json", "a.rec", "a.rec"}, dir.path());
  EXPECT_EQ(same.status, 0);
  // The key has to be there with an empty array: a lookup of an absent key would give null, which
  // is not equal to [].
  EXPECT_EQ(nlohmann::json::parse(same.out)["changes"], nlohmann::json::array());
}

// Texts that are not UTF-8 keep their bytes, under NAME_hex as dump --json
// gives them.
TEST(Diff, JsonKeepsTextsThatAreNotUtf8) {
  ScratchDir dir;
  const Interaction latin{"I\xE9", "Win/Caf\xE9", "Click", {}};
  WriteFile(dir / "a.rec", Build({{latin, kI3}}));
  // A hex escape takes in every hex digit that follows it; j is not one, so \xE9 ends where it
  // should. I1 here does not match the ident I\xE9 of the other record, which gives a removal and
  // an addition, while I3 is paired and shows a changed path.
  WriteFile(dir / "b.rec", Build({{kI1, With(kI3, "Win/D\xE9j\xE0", "", {})}}));
  const RunResult r = RunVekrec({"diff", "--json", "a.rec", "b.rec"}, dir.path());
  EXPECT_EQ(r.status, 4) << r.err;
  const nlohmann::json j = nlohmann::json::parse(r.out);
  // The choice is made text by text, not for the whole change: the event stays plain beside
  // ident_hex, and the changed path has a plain a and a b_hex. The hex is the raw bytes, so I\xE9
  // becomes 49E9.
  EXPECT_EQ(j["changes"], nlohmann::json::parse(R"([
    {"kind":"removed","transaction":1,"ident_hex":"49E9","path_hex":"57696E2F436166E9","event":"Click","data":[]},
    {"kind":"added","transaction":1,"ident":"I1","path":"Win/Open","event":"Click","data":[]},
    {"kind":"changed","transaction_a":1,"transaction_b":1,"ident":"I3","fields":[
      {"field":"path","a":"Win/Dialog/OK","b_hex":"57696E2F44E96AE0"}]}])"));
}

TEST(Diff, DamagedAndUnreadableRecords) {
  ScratchDir dir;
  const std::string a = Build(kBase);
  WriteFile(dir / "a.rec", a);
  // The last block cut: what comes before it is compared.
  WriteFile(dir / "cut.rec", a.substr(0, a.size() - 3));
  WriteFile(dir / "text.rec", "not a record");
  const RunResult cut = RunVekrec({"diff", "a.rec", "cut.rec"}, dir.path());
  // Damage outranks difference: the run finds two removals, which alone would give 4, and still
  // ends with 3.
  EXPECT_EQ(cut.status, 3);
  // The cut takes three bytes, but transaction 2 is lost as a whole, so both its interactions
  // count as removed.
  EXPECT_EQ(cut.out,
            "-\t2\tI3\tWin/Dialog/OK\tClick\n-\t2\tI4\tWin/Dialog\tClose\n");
  EXPECT_NE(cut.err.find("vekrec diff: cut.rec: damaged at block 3, byte offset "), std::string::npos)
      << cut.err;
  const RunResult json = RunVekrec({"diff", "--json", "a.rec", "cut.rec"}, dir.path());
  EXPECT_EQ(json.status, 3);
  const nlohmann::json j = nlohmann::json::parse(json.out);
  // Fatal, since the next checks index the first message.
  ASSERT_EQ(j["messages"].size(), 1u);
  EXPECT_EQ(j["messages"][0]["side"], "b");
  EXPECT_EQ(j["messages"][0]["record"], "cut.rec");
  EXPECT_EQ(j["exit_status"], 3);

  // Status 1 is for a record that cannot be read, 2 for a wrong command line. An empty err means
  // that the text is not checked, not that it must be empty.
  struct Row {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  const Row rows[] = {
      {{"diff", "a.rec", "text.rec"}, 1, "vekrec diff: text.rec: is not a record file (it begins with 6E 6F 74 20 61 20 72 65 (not a re); a record begins with 56 45 4B 4D 53 48 01 4C (VEKMSH.L))\n"},
      {{"diff", "missing.rec", "a.rec"}, 1, "vekrec diff: missing.rec: no such file or folder\n"},
      {{"diff", "a.rec"}, 2, ""},
      {{"diff", "--by", "event", "a.rec", "a.rec"}, 2, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.args.back());
    const RunResult r = RunVekrec(row.args, dir.path());
    EXPECT_EQ(r.status, row.status);
    // A run that cannot compare must print no part of a result.
    EXPECT_EQ(r.out, "");
    if (!row.err.empty()) {
      EXPECT_EQ(r.err, row.err);
    }
  }
}

}  // namespace
}  // namespace vektest
