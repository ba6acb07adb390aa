// Documents written by hand in the form the record dump (-Check) prints
// compile into the records they describe.
#include <gtest/gtest.h>

#include <ctime>
#include <sstream>
#include <string>

#include "platform/VEKTime.h"
#include "tests/support/RecordFixture.h"
#include "tests/support/TestUtil.h"
#include "tests/textform/TextFormRun.h"
#include "textform/RecordCompiler.h"

namespace vektest {
namespace {

// The -Check document of a small session, as printed without WKZ_RPV_IN;
// the Source element is given by the caller.
std::string CheckDocument(const std::string& source) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<Record Version=\"K7 1.0\">\n" +
         source +
         "</Source>\n"
         "<Interactions>\n"
         "  <Interaction\n"
         "    ID=\"I1\"\n"
         "    Path=\"Win/OK\"\n"
         "    Event=\"Activate\">\n"
         "    <Datas>\n"
         "      <Data Num=\"1\" Type=\"INT\" Value=\"42\"/>\n"
         "      <Data Num=\"2\" Type=\"CHAR\" Value=\"a&lt;b&quot;\"/>\n"
         "      <Data Num=\"3\" Type=\"CHAR\" Value=\"7461620968657265\" Format=\"BIN\"/>\n"
         "      <Data Num=\"4\" Type=\"UCHAR\" Value=\"4142\" Format=\"BIN\"/>\n"
         "      <Data Num=\"5\" Type=\"FLOAT\" Value=\"0.1\"/>\n"
         "      <Data Num=\"6\" Type=\"FLOAT\" Value=\"0\"/>\n"
         "      <Data Num=\"7\" Type=\"DOUBLE\" Value=\"0.1\"/>\n"
         "      <Data Num=\"8\" Type=\"SHORT\" Value=\"-2\"/>\n"
         "      <Data Num=\"9\" Type=\"USHORT\" Value=\"65535\"/>\n"
         "      <Data Num=\"10\" Type=\"UNSIGNED\" Value=\"4294967295\"/>\n"
         "      <Data Num=\"11\" Type=\"LONG\" Value=\"-7\"/>\n"
         "      <Data Num=\"12\" Type=\"ULONG\" Value=\"7\"/>\n"
         "      <Data Num=\"13\" Type=\"CHAR\" Value=\"caf\xC3\xA9\"/>\n"
         "    </Datas>\n"
         "  </Interaction>\n"
         "  <Interaction\n"
         "    ID=\"I2\"\n"
         "    Path=\"a&lt;b\"\n"
         "    BLOC=\"I1\"\n"
         "    Event=\"Push\">\n"
         "    <Datas>\n"
         "    </Datas>\n"
         "  </Interaction>\n"
         "  <Interaction\n"
         "    ID=\"I3\"\n"
         "    Path=\"Win\"\n"
         "    Event=\"Close\">\n"
         "    <Datas>\n"
         "    </Datas>\n"
         "  </Interaction>\n"
         "</Interactions>\n"
         "</Record>\n";
}

// What the document describes: two transactions, each closed by "CEOB".
std::string DescribedRecord(const HeaderFields& header) {
  return RecordBuilder()
      .Header(header)
      .Transaction({{"I1", "Win/OK", "Activate",
                     {IntItem(42), CharItem("a<b\""), CharItem("tab\there"),
                      UCharItem("AB"), FloatItem(0.1f), FloatItem(0.0f), DoubleItem(0.1),
                      ShortItem(-2), UShortItem(65535), UnsignedItem(4294967295u),
                      LongItem(-7), ULongItem(7), CharItem("caf\xC3\xA9")}},
                    {"I2", "a<b", "Push", {}}})
      .Transaction({{"I3", "Win", "Close", {}}})
      .Bytes();
}

TEST(CheckForm, DocumentWithFileAndDateCompilesThroughTheProgram) {
  ScratchDir dir;
  const std::string xml = dir / "session.xml";
  WriteFile(xml, CheckDocument("<Source\n"
                               "  File=\"/home/jane/records/session.rec\"\n"
                               "  Vendor=\"QUILVERANTHOMIXEL\"\n"
                               "  Tool=\"RECORD\"\n"
                               "  Version=\"2\"\n"
                               "  Date=\"05/03/2021 14:07:09\">\n"));
  EXPECT_EQ(XmllintFile(xml, TextFormSchema()).status, 0);
  RunResult r = BuildRecordFile(xml, dir / "session.rec");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(ReadFile(dir / "session.rec"), DescribedRecord({}));

  // Standard input works the same way.
  RunResult piped = RunProgram({TextFormProgram(), "build", "-", dir / "piped.rec"}, "", {},
                               ReadFile(xml));
  ASSERT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(ReadFile(dir / "piped.rec"), DescribedRecord({}));
}

std::string LocalDate(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%d/%m/%Y %H:%M:%S", &tm);
  return buf;
}

// Under WKZ_RPV_IN the dump has an empty File and no Date: the compiled
// header is stamped with the current time, as a capture would be.
TEST(CheckForm, DocumentWithoutDateIsStampedNow) {
  const std::time_t now = 1614953229;  // 5 March 2021
  VEKTime::SetNowForTesting(now);
  ScratchDir dir;
  const std::string text = CheckDocument("<Source\n"
                                         "  File=\"\"\n"
                                         "  Vendor=\"QUILVERANTHOMIXEL\"\n"
                                         "  Tool=\"RECORD\"\n"
                                         "  Version=\"2\">\n");
  WriteFile(dir / "check.xml", text);
  EXPECT_EQ(XmllintFile(dir / "check.xml", TextFormSchema()).status, 0);
  std::istringstream in(text);
  const auto result = vek::textform::CompileRecord(in, "in.xml", (dir / "r.rec").c_str());
  VEKTime::SetNowForTesting(0);
  ASSERT_EQ(result.status, vek::textform::CompileResult::kDone) << result.message;
  HeaderFields header;
  header.date = LocalDate(now);
  EXPECT_EQ(ReadFile(dir / "r.rec"), DescribedRecord(header));
}

// Every attribute of Source may be left out; so may Num, Datas and the
// Record's Version.
TEST(CheckForm, MinimalDocument) {
  VEKTime::SetNowForTesting(1614953229);
  ScratchDir dir;
  std::istringstream in(
      "<Record><Source/><Interactions>"
      "<Interaction ID='I1' Path='P' Event='E'/>"
      "<Interaction ID='I2' Path='P' BLOC='I1' Event='E'>"
      "<Datas><Data Type='INT' Value='1'/><Data Type='INT' Value='2'/></Datas>"
      "</Interaction>"
      "</Interactions></Record>");
  const auto result = vek::textform::CompileRecord(in, "in.xml", (dir / "r.rec").c_str());
  VEKTime::SetNowForTesting(0);
  ASSERT_EQ(result.status, vek::textform::CompileResult::kDone) << result.message;
  HeaderFields header;
  header.date = LocalDate(1614953229);
  EXPECT_EQ(ReadFile(dir / "r.rec"),
            RecordBuilder()
                .Header(header)
                .Transaction({{"I1", "P", "E", {}}, {"I2", "P", "E", {IntItem(1), IntItem(2)}}})
                .Bytes());
}

// The dump of a header shorter than its fields shows them cut short; such
// a text compiles into fields padded with NULs, which show the same.
TEST(CheckForm, ShortHeaderFieldsArePaddedWithNuls) {
  ScratchDir dir;
  std::istringstream in("<Record><Source Vendor='ACME' Tool='' Version='2' Date=''/></Record>");
  const auto result = vek::textform::CompileRecord(in, "in.xml", (dir / "r.rec").c_str());
  ASSERT_EQ(result.status, vek::textform::CompileResult::kDone) << result.message;
  EXPECT_EQ(ReadFile(dir / "r.rec"),
            RecordBuilder()
                .HeaderBytes("ACME" + std::string(13, '\0') + std::string(6, '\0') + "200" +
                             HeaderFields::DefaultFrame())
                .Bytes());
}

TEST(CheckForm, Version1HeaderHasNoDate) {
  ScratchDir dir;
  std::istringstream in(
      "<Record><Source Version='1' Date=''/><Interactions/></Record>");
  const auto result = vek::textform::CompileRecord(in, "in.xml", (dir / "r.rec").c_str());
  ASSERT_EQ(result.status, vek::textform::CompileResult::kDone) << result.message;
  EXPECT_EQ(ReadFile(dir / "r.rec"),
            RecordBuilder()
                .HeaderBytes("QUILVERANTHOMIXELRECORD1" + HeaderFields::DefaultFrame())
                .Bytes());
}

}  // namespace
}  // namespace vektest
