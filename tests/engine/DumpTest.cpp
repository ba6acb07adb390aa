// The -Check dump: the Interactions part, every data type's line, escaping,
// and well-formed XML for whatever texts a record holds.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "tests/engine/EngineTestSupport.h"
#include "tests/support/Golden.h"
#include "tests/support/Programs.h"

namespace enginetest {
namespace {

using vektest::CharItem;
using vektest::FloatItem;
using vektest::IntItem;
using vektest::RawItem;
using vektest::UCharItem;

const char kDumpHead[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<Record Version=\"K7 1.0\">\n"
    "<Source\n"
    "  File=\"\"\n"
    "  Vendor=\"QUILVERANTHOMIXEL\"\n"
    "  Tool=\"RECORD\"\n"
    "  Version=\"2\">\n"
    "</Source>\n";

std::string Fixture(const std::string& name) {
  return std::string(VEK_SOURCE_DIR) + "/tests/engine/fixtures/" + name;
}

// The fixture is itself the expected dump: every type with its extremes,
// escaped texts, BLOC lines that start again with the second transaction.
TEST(Dump, PrintsEveryTypeAndEscapesTexts) {
  vektest::ScratchDir dir;
  BuildFromXml(Fixture("all-types.xml"), dir / "all.rec");
  vektest::RunResult r = Vekrecord({"-Check", "-s", dir / "all.rec"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, vektest::ReadFile(Fixture("all-types.xml")));
  EXPECT_EQ(XmlProblems(r.out), "");
  EXPECT_EQ(SchemaProblems(r.out), "");
}

// -Check of the golden record is the golden document under its own Source
// element: File and Date, or under WKZ_RPV_IN File empty and no Date.
TEST(Dump, CheckOfTheGoldenRecordIsTheGoldenDocument) {
  vektest::ScratchDir dir;
  vektest::WriteFile(dir / "golden.rec", vektest::GoldenRecord());
  const vektest::RunResult plain = vektest::RunVekrecord({"-Check", "-s", "golden.rec"}, dir.path());
  EXPECT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(plain.out, vektest::GoldenDocumentWithSource(
                           "<Source\n  File=\"golden.rec\"\n  Vendor=\"QUILVERANTHOMIXEL\"\n"
                           "  Tool=\"RECORD\"\n  Version=\"2\"\n"
                           "  Date=\"05/03/2021 14:07:09\">\n"));
  EXPECT_EQ(SchemaProblems(plain.out), "");
  const vektest::RunResult test_input =
      vektest::RunVekrecord({"-Check", "-s", "golden.rec"}, dir.path(), {"WKZ_RPV_IN=1"});
  EXPECT_EQ(test_input.status, 0) << test_input.err;
  EXPECT_EQ(test_input.out, vektest::GoldenDocumentWithSource(
                                "<Source\n  File=\"\"\n  Vendor=\"QUILVERANTHOMIXEL\"\n"
                                "  Tool=\"RECORD\"\n  Version=\"2\">\n"));
}

TEST(Dump, RecordWithoutTransactionsHasAnEmptyInteractionsElement) {
  vektest::ScratchDir dir;
  WriteRecord(dir / "empty.rec", {});
  vektest::RunResult r = Vekrecord({"-Check", "-s", dir / "empty.rec"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, std::string(kDumpHead) +
                       "<Interactions>\n</Interactions>\n</Record>\n");
}

// Items whose bytes are not what their type says, one an interaction; the
// Data line each one gives.
TEST(Dump, DataLinesOfOddItems) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    const char* name;
    vektest::Item item;
    const char* line;
    int status;
  } cases[] = {
      {"CHAR stops at a NUL", CharItem(std::string("abc\0", 4)),
       "<Data Num=\"1\" Type=\"CHAR\" Value=\"abc\"/>", 0},
      {"CHAR with a control shows all bytes", CharItem(std::string("a\tb\0c", 5)),
       "<Data Num=\"1\" Type=\"CHAR\" Value=\"6109620063\" Format=\"BIN\"/>", 0},
      {"CHAR with U+FFFF", CharItem("x\xEF\xBF\xBFy"),
       "<Data Num=\"1\" Type=\"CHAR\" Value=\"78EFBFBF79\" Format=\"BIN\"/>", 0},
      {"CHAR in Latin-1", CharItem("caf\xE9"),
       "<Data Num=\"1\" Type=\"CHAR\" Value=\"caf\xC3\xA9\"/>", 0},
      {"CHAR beginning with a NUL", CharItem(std::string("\0ab", 3)),
       "<Data Num=\"1\" Type=\"CHAR\" Value=\"\"/>", 0},
      {"UCHAR with NULs", UCharItem(std::string("A\0B", 3)),
       "<Data Num=\"1\" Type=\"UCHAR\" Value=\"410042\" Format=\"BIN\"/>", 0},
      {"FLOAT NaN", FloatItem(nan),
       "<Data Num=\"1\" Type=\"FLOAT\" Value=\"0\"/>", 0},
      {"INT of 3 bytes", RawItem(3, "\x01\x02\x03"),
       "<Data Num=\"1\" Type=\"INT\" Value=\"197121\"/>", 0},
      {"LONG announced with 8 bytes", RawItem(4, std::string("\xFF\xFF\xFF\xFF\x05\0\0\0", 8)),
       "<Data Num=\"1\" Type=\"LONG\" Value=\"-1\"/>", 0},
      {"DOUBLE of 4 bytes", RawItem(7, std::string("\0\0\0\0", 4)),
       "<Data Num=\"1\" Type=\"DOUBLE\" Value=\"0\"/>", 0},
      {"unknown code", RawItem(11, "zz"),
       "<Data Num=\"1\" Type=\"???\" Value=\"???\"/>", 0},
      {"empty SHORT", RawItem(2, ""),
       "<Data Num=\"1\" Type=\"SHORT\" Value=\"0\"/>", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    vektest::ScratchDir dir;
    WriteRecord(dir / "r.rec", {{{"I1", "P", "E", {c.item, IntItem(7)}}}});
    vektest::RunResult r = Vekrecord({"-Check", "-s", dir / "r.rec"});
    EXPECT_EQ(r.status, c.status) << r.err;
    const std::string expected =
        std::string(kDumpHead) +
        "<Interactions>\n"
        "  <Interaction\n    ID=\"I1\"\n    Path=\"P\"\n    Event=\"E\">\n"
        "    <Datas>\n      " + c.line + "\n"
        "      <Data Num=\"2\" Type=\"INT\" Value=\"7\"/>\n"
        "    </Datas>\n  </Interaction>\n</Interactions>\n</Record>\n";
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(XmlProblems(r.out), "");
  }
}

// Texts that XML cannot carry as they are still give a document that a
// parser accepts: controls and non-characters become U+FFFD, stray bytes
// their Latin-1 characters.
TEST(Dump, HostileTextsGiveWellFormedXml) {
  vektest::ScratchDir dir;
  const std::string nasty = std::string("<a&b\"'>\x01\x1F\t\xEF\xBF\xBE\xFF", 14);
  WriteRecord(dir / "r.rec",
              {{{nasty, nasty, nasty, {CharItem(nasty), CharItem("]]>&"), UCharItem(nasty)}},
                {"I2", "P", std::string("e\0vent", 6), {}}}});
  vektest::RunResult r = Vekrecord({"-Check", "-s", dir / "r.rec"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(XmlProblems(r.out), "") << r.out;
  const std::string text =
      "&lt;a&amp;b&quot;&apos;&gt;\xEF\xBF\xBD\xEF\xBF\xBD&#9;\xEF\xBF\xBD\xC3\xBF";
  EXPECT_NE(r.out.find("    ID=\"" + text + "\"\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("    Path=\"" + text + "\"\n"), std::string::npos);
  EXPECT_NE(r.out.find("    BLOC=\"" + text + "\"\n"), std::string::npos);
  EXPECT_NE(r.out.find("    Event=\"" + text + "\">\n"), std::string::npos);
  EXPECT_NE(r.out.find("Value=\"]]&gt;&amp;\""), std::string::npos);
  // An event holding a NUL is the text before it.
  EXPECT_NE(r.out.find("    Event=\"e\">\n"), std::string::npos);
}

}  // namespace
}  // namespace enginetest
