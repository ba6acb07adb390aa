// vekrec stats through the program, on a small suite built by the fixture:
// the text it prints, the same in JSON, paths counted by their first
// components, and the statuses of damaged, missing and empty inputs.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

#include "tests/suite/SuiteRun.h"
#include "tests/support/RecordFixture.h"

namespace vektest {
namespace {

// suite/a.rec: two transactions; suite/b/c.rec: one.
void WriteStatsSuite(const ScratchDir& dir) {
  // One call makes both suite and suite/b, as create_directories also makes missing parents; both
  // records need their folder to exist.
  std::filesystem::create_directories(dir / "suite/b");
  RecordBuilder a;
  // The tests below fix the totals of this data, so a change here moves them: four interactions,
  // with two CHAR items, one INT and one item of code 54, which has no type name in the output.
  a.Header()
      .Transaction({{"I1", "Main/Dialog/OK", "Click", {CharItem("Doe"), IntItem(42)}},
                    {"I2", "Main/Dialog/Name", "Changed", {CharItem("Jane")}},
                    {"I3", "Main/Window", "Click", {}}})
      .Transaction({{"I4", "Main/Dialog/OK", "Click", {RawItem(54, "xy")}}});
  a.WriteTo(dir / "suite/a.rec");
  RecordBuilder c;
  // J2 has the path of I1 and I4, so the count 3 for Main/Dialog/OK is reached only by adding up
  // both records, one of them in a subfolder.
  c.Header().Transaction({{"J1", "Other/Tab/Page", "Open", {DoubleItem(0.5)}},
                          {"J2", "Main/Dialog/OK", "Changed", {}}});
  c.WriteTo(dir / "suite/b/c.rec");
}

TEST(Stats, CountsOfASuite) {
  ScratchDir dir;
  WriteStatsSuite(dir);
  const RunResult r = RunVekrec({"stats", "suite"}, dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // Sizes are taken from the files just written, so the expected text holds whatever the encoding
  // of a record comes to in bytes.
  const std::string a_bytes = std::to_string(ReadFile(dir / "suite/a.rec").size());
  const std::string total = std::to_string(ReadFile(dir / "suite/a.rec").size() +
                                           ReadFile(dir / "suite/b/c.rec").size());
  EXPECT_EQ(r.out,
            "records\t2\n"
            "damaged\t0\n"
            "defects\t0\n"
            "transactions\t3\n"
            "interactions\t6\n"
            "data items\t5\n"
            "data\tCHAR\t2\n"
            "data\tINT\t1\n"
            "data\tDOUBLE\t1\n"
            "data\t?\?\?(54)\t1\n"
            "bytes\t" + total + "\n"
            "largest record\t" + a_bytes + "\tsuite/a.rec\n"
            "largest transaction\t3\tsuite/a.rec\t1\n"
            "largest interaction\t" +
                std::to_string(EncodeBloc({"I1", "Main/Dialog/OK", "Click",
                                           {CharItem("Doe"), IntItem(42)}}).size()) +
                "\tsuite/a.rec\tI1\n"
            "event\tClick\t3\n"
            "event\tChanged\t2\n"
            "event\tOpen\t1\n"
            "path\tMain/Dialog/OK\t3\n"
            "path\tMain/Dialog/Name\t1\n"
            "path\tMain/Window\t1\n"
            "path\tOther/Tab/Page\t1\n");

  // Depth 1 cuts each path to its first component: I1 to I4 and J2 fall under Main, giving 5, and
  // J1 under Other. Top 2 drops the third event, Open.
  const RunResult top = RunVekrec({"stats", "--depth", "1", "--top", "2", "suite"}, dir.path());
  EXPECT_EQ(top.status, 0) << top.err;
  const std::vector<std::string> lines = Lines(top.out);
  // Must stop the test on failure, since lines.end() - 4 below would otherwise point before the
  // beginning.
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(lines.end() - 4, lines.end()),
            (std::vector<std::string>{"event\tClick\t3", "event\tChanged\t2", "path\tMain\t5",
                                      "path\tOther\t1"}));
}

TEST(Stats, JsonGivesTheSame) {
  ScratchDir dir;
  WriteStatsSuite(dir);
  const RunResult r = RunVekrec({"stats", "--json", "--depth", "2", "suite"}, dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  const nlohmann::json j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["records"], 2);
  EXPECT_EQ(j["damaged"], 0);
  EXPECT_EQ(j["defects"], 0);
  EXPECT_EQ(j["transactions"], 3);
  EXPECT_EQ(j["interactions"], 6);
  EXPECT_EQ(j["data_items"], 5);
  // Compared as parsed JSON: the order of keys within an object is free, but the order of the
  // array's elements must match.
  EXPECT_EQ(j["data_by_type"], nlohmann::json::parse(R"([
      {"type":"CHAR","code":1,"data_items":2},{"type":"INT","code":3,"data_items":1},
      {"type":"DOUBLE","code":7,"data_items":1},{"type":"???","code":54,"data_items":1}])"));
  EXPECT_EQ(j["kind"], "stats");
  EXPECT_EQ(j["largest_record"]["record"], "suite/a.rec");
  EXPECT_EQ(j["largest_transaction"],
            nlohmann::json::parse(R"({"record":"suite/a.rec","transaction":1,"interactions":3})"));
  EXPECT_EQ(j["largest_interaction"]["ident"], "I1");
  EXPECT_EQ(j["depth"], 2);
  EXPECT_EQ(j["events"][0], nlohmann::json::parse(R"({"event":"Click","interactions":3})"));
  // At depth 2, Main/Dialog takes in I1, I2, I4 and J2, hence 4.
  EXPECT_EQ(j["paths"], nlohmann::json::parse(R"([{"path":"Main/Dialog","interactions":4},
      {"path":"Main/Window","interactions":1},{"path":"Other/Tab","interactions":1}])"));
  EXPECT_EQ(j["exit_status"], 0);
}

TEST(Stats, Statuses) {
  ScratchDir dir;
  WriteStatsSuite(dir);
  const std::string a = ReadFile(dir / "suite/a.rec");
  // Losing three bytes spoils only the last block. The header counts as block 1 and the two
  // transactions as 2 and 3, so the damage is reported at block 3.
  WriteFile(dir / "cut.rec", a.substr(0, a.size() - 3));
  std::filesystem::create_directories(dir / "empty");
  WriteFile(dir / "text.rec", "not a record");
  struct Row {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  // Each err is a part to be found in the error output, not the whole of it.
  const Row rows[] = {
      {{"stats", "cut.rec"}, 3, "vekrec stats: cut.rec: damaged at block 3"},
      {{"stats", "empty"}, 4, ""},
      {{"stats", "text.rec"}, 1, "vekrec stats: text.rec: is not a record file (it begins with 6E 6F 74 20 61 20 72 65 (not a re)"},
      {{"stats", "missing.rec"}, 1, "vekrec stats: missing.rec: no such file or folder"},
      {{"stats", "--top", "0", "suite"}, 2, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.args.back());
    const RunResult r = RunVekrec(row.args, dir.path());
    EXPECT_EQ(r.status, row.status);
    EXPECT_NE(r.err.find(row.err), std::string::npos) << r.err;
  }
  // The damaged record is counted up to its damage: its first transaction.
  const RunResult cut = RunVekrec({"stats", "cut.rec"}, dir.path());
  // The newlines on both sides make this match a full line, so 3 cannot be the start of a longer
  // number. I4 lies in the cut block and is left out.
  EXPECT_NE(cut.out.find("\ninteractions\t3\n"), std::string::npos) << cut.out;
}

}  // namespace
}  // namespace vektest
