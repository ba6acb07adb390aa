// Texts and records far larger than what the program takes at a time: the
// build reads its input in chunks and the dump works through a record in
// batches of blocks, in several threads. A token of several megabytes
// (one path, one value) builds back into the same bytes, an error after it
// or inside it is placed where it is, and the dump of a record of many
// batches is the same text, in the order of the file, damaged or not.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/RecordFixture.h"
#include "tests/support/TestUtil.h"
#include "tests/textform/TextFormRun.h"

namespace vektest {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

// n bytes of letters, digits and the given extra characters, in a fixed
// pseudo-random order.
std::string Filler(std::size_t n, const std::string& extra = "") {
  const std::string alphabet =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/" + extra;
  std::string s(n, ' ');
  std::uint32_t x = 12345;
  for (char& c : s) {
    x = x * 1103515245u + 12345u;
    c = alphabet[(x >> 16) % alphabet.size()];
  }
  return s;
}

struct LongToken {
  const char* name;
  Interaction interaction;
  std::string dump_holds;  // the start of the long attribute in the dump
};

void PrintTo(const LongToken& t, std::ostream* os) { *os << t.name; }

std::vector<LongToken> LongTokenTable() {
  std::string not_utf8 = Filler(3 * kMiB);
  for (std::size_t i = 0; i < not_utf8.size(); i += 1000) not_utf8[i] = '\xE9';
  return {
      {"Path4MiB", {"I1", Filler(4 * kMiB), "Select", {IntItem(7)}}, "    Path=\""},
      // The references &amp; &lt; &quot; &apos; fall across the chunks.
      {"TextValueWithReferences4MiB",
       {"I1", "Win/Text", "Changed", {CharItem(Filler(4 * kMiB, "&<>\"' "))}},
       "      <Data Num=\"1\" Type=\"CHAR\" Value=\""},
      {"BinaryValue2MiB",
       {"I1", "Win/Bytes", "Changed", {UCharItem(Filler(2 * kMiB, "\x01\xFF"))}},
       "      <Data Num=\"1\" Type=\"UCHAR\" Value=\""},
      {"IdentInHex3MiB", {not_utf8, "Win", "Open", {}}, "    IDHex=\""},
  };
}

class LongTokens : public ::testing::TestWithParam<LongToken> {};

TEST_P(LongTokens, BuildOfDumpGivesBackTheFile) {
  const LongToken& t = GetParam();
  ScratchDir dir;
  RecordBuilder rec;
  rec.Header()
      .Transaction({t.interaction, {"I2", "Win/After", "Click", {IntItem(8)}}})
      .Transaction({{"I3", "Win", "Close", {}}});
  rec.WriteTo(dir / "source.rec");

  RunResult dump = DumpRecordFile(dir / "source.rec");
  ASSERT_EQ(dump.status, 0) << dump.err;
  EXPECT_NE(dump.out.find(t.dump_holds), std::string::npos);
  EXPECT_NE(dump.out.find("    BLOC=\""), std::string::npos);
  WriteFile(dir / "dump.xml", dump.out);
  EXPECT_EQ(XmllintFile(dir / "dump.xml", TextFormSchema()).status, 0);

  RunResult build = BuildRecordFile(dir / "dump.xml", dir / "rebuilt.rec");
  ASSERT_EQ(build.status, 0) << build.err;
  EXPECT_TRUE(ReadFile(dir / "rebuilt.rec") == rec.Bytes());

  RunResult again = DumpRecordFile(dir / "rebuilt.rec");
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_TRUE(again.out == dump.out);
}

INSTANTIATE_TEST_SUITE_P(Table, LongTokens, ::testing::ValuesIn(LongTokenTable()),
                         [](const auto& info) { return std::string(info.param.name); });

// Errors after a long token and inside one: the place is the start tag
// that holds them, as for short ones.
TEST(LongTokenErrors, AreLocated) {
  const std::string head =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Record>\n<Source/>\n<Interactions>\n";
  const std::string path = Filler(4 * kMiB);
  struct Case {
    std::string body;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"  <Interaction ID=\"I1\" Path=\"" + path + "\" Event=\"E\"><Datas>\n"
       "    <Data Num=\"1\" Type=\"INT\" Value=\"1\"/>\n"
       "    <Data Num=\"3\" Type=\"INT\" Value=\"2\"/>\n"
       "  </Datas></Interaction>\n</Interactions>\n</Record>\n",
       "7:5: Num=\"3\" is out of sequence: this is item 2 of its interaction"},
      {"  <Interaction IDHex=\"" + std::string(4 * kMiB - 1, 'A') +
           "\" Path=\"P\" Event=\"E\"/>\n</Interactions>\n</Record>\n",
       "5:3: IDHex: odd number of hexadecimal digits"},
      {"  <Interaction ID=\"I1\" Path=\"" + path + "\" Event=\"E\"/>\n  hello\n"
       "</Interactions>\n</Record>\n",
       "6:1: text is not allowed in <Interactions>"},
      // Cut inside the long value: the parser's own error.
      {"  <Interaction ID=\"I1\" Path=\"" + path, "5:3: unclosed token"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    WriteFile(dir / "in.xml", head + c.body);
    RunResult r = BuildRecordFile(dir / "in.xml", dir / "out.rec");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "vekrec build: " + (dir / "in.xml") + ":" + c.error + "\n");
    EXPECT_EQ(ListDir(dir.path()), std::vector<std::string>{"in.xml"});
  }
}

// A record of many small transactions and a few large ones: far more
// blocks than one batch of the dump holds.
RecordBuilder ManyTransactions(int count) {
  RecordBuilder rec;
  rec.Header();
  for (int t = 0; t < count; ++t) {
    std::vector<Interaction> interactions;
    const int size = t % 500 == 7 ? 400 : 1 + t % 3;
    for (int i = 0; i < size; ++i)
      interactions.push_back({"T" + std::to_string(t) + "." + std::to_string(i),
                              "Win/Field" + std::to_string(i % 7), "Changed",
                              {IntItem(t), CharItem("a&b")}});
    rec.Transaction(interactions);
  }
  return rec;
}

// The text of ManyTransactions(count), its first `shown` transactions, as
// the dump shows a record the system writes.
std::string ManyTransactionsText(int count, int shown) {
  std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<Record Version=\"K7 1.0\">\n"
      "<Source\n"
      "  Vendor=\"QUILVERANTHOMIXEL\"\n"
      "  Tool=\"RECORD\"\n"
      "  Version=\"2\"\n"
      "  Date=\"05/03/2021 14:07:09\">\n"
      "</Source>\n"
      "<Interactions>\n";
  for (int t = 0; t < count && t < shown; ++t) {
    const int size = t % 500 == 7 ? 400 : 1 + t % 3;
    const std::string first = "T" + std::to_string(t) + ".0";
    for (int i = 0; i < size; ++i) {
      text += "  <Interaction\n    ID=\"T" + std::to_string(t) + "." + std::to_string(i) +
              "\"\n    Path=\"Win/Field" + std::to_string(i % 7) + "\"\n";
      if (i > 0) text += "    BLOC=\"" + first + "\"\n";
      text += "    Event=\"Changed\">\n    <Datas>\n"
              "      <Data Num=\"1\" Type=\"INT\" Value=\"" + std::to_string(t) + "\"/>\n"
              "      <Data Num=\"2\" Type=\"CHAR\" Value=\"a&amp;b\"/>\n"
              "    </Datas>\n  </Interaction>\n";
    }
  }
  return text + "</Interactions>\n</Record>\n";
}

TEST(ManyBatches, DumpIsTheTextInTheOrderOfTheFile) {
  constexpr int kCount = 6000;
  ScratchDir dir;
  const RecordBuilder rec = ManyTransactions(kCount);
  rec.WriteTo(dir / "many.rec");
  RunResult dump = DumpRecordFile(dir / "many.rec");
  ASSERT_EQ(dump.status, 0) << dump.err;
  EXPECT_TRUE(dump.out == ManyTransactionsText(kCount, kCount));

  WriteFile(dir / "many.xml", dump.out);
  RunResult build = BuildRecordFile(dir / "many.xml", dir / "rebuilt.rec");
  ASSERT_EQ(build.status, 0) << build.err;
  EXPECT_TRUE(ReadFile(dir / "rebuilt.rec") == rec.Bytes());
}

TEST(ManyBatches, DamageLateInTheRecord) {
  constexpr int kCount = 6000;
  constexpr int kCut = 5123;  // the transaction cut short: block kCut + 2
  ScratchDir dir;
  const RecordBuilder rec = ManyTransactions(kCount);
  const std::size_t at = rec.ItemOffsets().at(kCut + 1);
  WriteFile(dir / "cut.rec", rec.Bytes().substr(0, at + 3));
  RunResult dump = DumpRecordFile(dir / "cut.rec");
  EXPECT_EQ(dump.status, 3);
  EXPECT_EQ(dump.err, "vekrec dump: " + (dir / "cut.rec") + ": damaged at block " +
                          std::to_string(kCut + 2) + ", byte offset " + std::to_string(at) +
                          ": block cut by the end of the file; the text shows the blocks "
                          "before it\n");
  EXPECT_TRUE(dump.out == ManyTransactionsText(kCount, kCut));
}

}  // namespace
}  // namespace vektest
