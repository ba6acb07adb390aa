// Documents written by hand in the form the record dump (-Check) prints
// compile into the records they describe.
#include <gtest/gtest.h>

#include <ctime>
#include <sstream>
#include <string>

#include "platform/VEKTime.h"
#include "tests/support/Golden.h"
#include "tests/support/RecordFixture.h"
#include "tests/support/TestUtil.h"
#include "tests/textform/TextFormRun.h"
#include "textform/RecordCompiler.h"

namespace vektest {
namespace {

// The golden document (tests/support/Golden.h) under the Source element of
// -Check, and the record it describes.
std::string CheckDocument(const std::string& source) { return GoldenDocumentWithSource(source); }
std::string DescribedRecord(const HeaderFields& header) { return GoldenRecord(header); }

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
