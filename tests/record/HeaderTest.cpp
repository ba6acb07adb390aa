// The header block: what a capture open writes and prints, and what a
// tool prints of a replayed record's header (for -Check, from any first
// block).
#include <expat.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "platform/VEKOutput.h"
#include "run/Run.h"
#include "platform/VEKTime.h"
#include "engine/SourcePrologue.h"
#include "record/HeaderForm.h"
#include "record/VEKRecordStream.h"
#include "tests/support/RecordFixture.h"
#include "tests/support/TestUtil.h"

namespace {

using vektest::HeaderFields;
using vektest::RecordBuilder;

// Opens capture and replay streams over scratch files and compares the exact text and bytes they
// produce. Capture tests set the test time and target name, open stream 1, then read the file back
// once it is closed. Replay tests write a record file, open stream 2 over it and let
// PrintSourcePrologue print from the opened stream; expat then reads that text as a real consumer
// would. The fixture's run_ carries names, mode and the test-input switch to both sides, so a test
// must set them before it opens a stream.
constexpr std::time_t k5March2021At140709Utc = 1614953229;

class HeaderTest : public testing::Test {
 protected:
  void SetUp() override {
    // The header date is printed as local time. With zero offset, 1614953229 gives 05/03/2021
    // 14:07:09 on any machine; tzset makes the C library take up the changed TZ.
    setenv("TZ", "UTC0", 1);
    tzset();
    run_.out = &out_;
    run_.err = &err_;
  }
  // The test time is static state of VEKTime and outlives the fixture, so it must not leak into
  // the next test.
  void TearDown() override { VEKTime::SetNowForTesting(0); }

  // Opens a replay stream over bytes under tool mode; returns stdout.
  std::string ReplayOpen(const std::string& bytes, int tool_mode) {
    // The same file is overwritten on each call, so a caller can loop over many record contents
    // and still expect one path in the output.
    const std::string path = dir_ / "in.rec";
    vektest::WriteFile(path, bytes);
    run_.source_name = path;
    run_.tool_mode = tool_mode;
    VEKRecordStream stream(2, run_);
    out_.text().clear();
    // Open must succeed even for a file without a header block or with a damaged first one; the
    // prologue then prints empty fields.
    EXPECT_GT(stream.Open(2), 0);
    vek::PrintSourcePrologue(run_, stream);
    // Taken before Close, so the result holds what the open and the prologue print and nothing
    // that closing might add.
    std::string out = TakeOut();
    stream.Close();
    return out;
  }

  std::string TakeOut() { return out_.Take(); }
  std::string TakeErr() { return err_.Take(); }

  // Declared before run_, which points at both buffers: members are destroyed in reverse order, so
  // the buffers outlive it.
  vek::OutputBuffer out_, err_;  // the run's outputs, in memory
  vek::Run run_;
  vektest::ScratchDir dir_;
};

TEST_F(HeaderTest, CaptureOpenWritesTheDatedHeaderBlock) {
  VEKTime::SetNowForTesting(k5March2021At140709Utc);
  const std::string target = dir_ / "out.rec";
  run_.target_name = target;
  VEKRecordStream capture(1, run_);
  out_.text().clear();
  ASSERT_GT(capture.Open(1), 0);
  EXPECT_EQ(TakeOut(),
            "## Writing file=" + target +
                "\n## Date=05/03/2021 14:07:09\n## Version=2\n");
  ASSERT_EQ(capture.Close(), 0);

  // Vendor 17, tool 6, version 1, date length 2 hex digits, date 19, then a filler of 52: 97 bytes
  // in all. The length "13" is hexadecimal for 19.
  const std::string header =
      "QUILVERANTHOMIXEL" "RECORD" "2" "13" "05/03/2021 14:07:09"
      "/                                                  /";
  ASSERT_EQ(header.size(), 97u);
  // Ties the fixture's encoder to the literal bytes, so the tests that build records with it rest
  // on a checked layout.
  EXPECT_EQ(vektest::EncodeHeader(), header);
  // The whole file: file header, then the header block as a file item.
  EXPECT_EQ(vektest::ReadFile(target), vektest::FileHeader() + "\x01\x61" + header +
                                           vektest::Fixed32(0xf0ec40f2));
}

TEST_F(HeaderTest, CaptureOpenIsSilentUnderTestInput) {
  run_.test_input = true;
  VEKTime::SetNowForTesting(k5March2021At140709Utc);
  const std::string target = dir_ / "out.rec";
  run_.target_name = target;
  VEKRecordStream capture(1, run_);
  out_.text().clear();
  ASSERT_GT(capture.Open(1), 0);
  EXPECT_EQ(TakeOut(), "");
  ASSERT_EQ(capture.Close(), 0);
  // Test input silences the messages alone; the file still gets its complete header block, date
  // included.
  EXPECT_EQ(vektest::ReadFile(target),
            RecordBuilder().Header().Bytes());
}

TEST_F(HeaderTest, DefaultHeaderValues) {
  const vek::HeaderFields f = vek::DefaultHeaderFields();
  EXPECT_EQ(f.vendor, "QUILVERANTHOMIXEL");
  EXPECT_EQ(f.tool, "RECORD");
  EXPECT_EQ(f.version, '2');
  EXPECT_EQ(f.date, "");
  // Two types share a name here: vek::HeaderFields belongs to the code under test, the unqualified
  // HeaderFields is the fixture's own. Comparing their frames keeps the two definitions in step.
  EXPECT_EQ(vek::HeaderFrame(), HeaderFields::DefaultFrame());
  EXPECT_EQ(vek::VendorWidth(), f.vendor.size());
  EXPECT_EQ(vek::ToolWidth(), f.tool.size());
}

// Attributes of the Source element as an XML parser sees them.
std::map<std::string, std::string> ParseSource(const std::string& doc,
                                               std::string* error) {
  std::map<std::string, std::string> attrs;
  XML_Parser p = XML_ParserCreate(nullptr);
  XML_SetUserData(p, &attrs);
  // Expat takes a plain function pointer, so the lambda can't capture and reaches the map through
  // the user data. The attributes come as name, value, name, value up to a null pointer, and are
  // copied because expat owns them.
  XML_SetStartElementHandler(p, [](void* data, const XML_Char* name,
                                   const XML_Char** atts) {
    if (std::string(name) != "Source") return;
    auto* out = static_cast<std::map<std::string, std::string>*>(data);
    for (int i = 0; atts[i] != nullptr; i += 2) (*out)[atts[i]] = atts[i + 1];
  });
  // The last argument marks the end of the document, so an element left open is reported as an
  // error too.
  if (XML_Parse(p, doc.data(), static_cast<int>(doc.size()), 1) == XML_STATUS_ERROR)
    *error = XML_ErrorString(XML_GetErrorCode(p));
  XML_ParserFree(p);
  return attrs;
}

TEST_F(HeaderTest, CheckPrintsTheSourceElementFromAnyFirstBlock) {
  HeaderFields v1;
  v1.version = "1";
  HeaderFields letter;
  letter.version = "x";
  HeaderFields ten;
  ten.date_length = "0a";
  HeaderFields past_end;
  past_end.date_length = "ff";
  HeaderFields no_hex;
  no_hex.date_length = "zz";
  HeaderFields one_hex;
  one_hex.date_length = "5z";
  HeaderFields special;
  // Still exactly 17 bytes, so the fields behind the vendor keep their places. Byte 0xe9 must come
  // out as the UTF-8 pair c3 a9, and 0x01, which XML 1.0 forbids, as the replacement character ef
  // bf bd.
  special.vendor = "A<B&C\"D'E>\xe9\x01GHIJK";
  // The explicit size keeps the bytes after the NUL; the field stays 6 wide but prints as "RE".
  special.tool = std::string("RE\0ORD", 6);
  // Leaves 31 bytes: the length still promises 19 date characters, but 5 remain, so "05/03" is
  // printed.
  const std::string cut_date = vektest::EncodeHeader().substr(0, 17 + 6 + 1 + 2 + 5);

  struct Case {
    const char* name;
    std::string file;  // whole file
    std::string vendor, tool, version, date;  // as printed; date "-": absent
  };
  auto with_header = [](const std::string& block) {
    return RecordBuilder().HeaderBytes(block).Bytes();
  };
  const std::vector<Case> cases = {
      {"version 2", RecordBuilder().Header().Bytes(), "QUILVERANTHOMIXEL", "RECORD", "2",
       "05/03/2021 14:07:09"},
      {"version 1", RecordBuilder().Header(v1).Bytes(), "QUILVERANTHOMIXEL", "RECORD",
       "1", ""},
      {"version not a digit", RecordBuilder().Header(letter).Bytes(),
       "QUILVERANTHOMIXEL", "RECORD", "0", "05/03/2021 14:07:09"},
      {"date length 0a", RecordBuilder().Header(ten).Bytes(), "QUILVERANTHOMIXEL",
       "RECORD", "2", "05/03/2021"},
      {"date length past the end", RecordBuilder().Header(past_end).Bytes(),
       "QUILVERANTHOMIXEL", "RECORD", "2", "05/03/2021 14:07:09"},
      {"date length without hex digit", RecordBuilder().Header(no_hex).Bytes(),
       "QUILVERANTHOMIXEL", "RECORD", "2", ""},
      {"date length of one hex digit", RecordBuilder().Header(one_hex).Bytes(),
       "QUILVERANTHOMIXEL", "RECORD", "2", "05/03"},
      {"date cut by the end of the block", with_header(cut_date), "QUILVERANTHOMIXEL",
       "RECORD", "2", "05/03"},
      {"short header", with_header("QUILVER"), "QUILVER", "", "0", ""},
      {"header of one byte", with_header("Q"), "Q", "", "0", ""},
      {"no header block", vektest::FileHeader(), "", "", "0", ""},
      {"end marker as first block", with_header("FINQWZ  "), "", "", "0", ""},
      {"damaged first block", vektest::FileHeader() + "\x01\x61QUIL", "", "", "0", ""},
      {"texts needing escapes", RecordBuilder().Header(special).Bytes(),
       "A&lt;B&amp;C&quot;D&apos;E&gt;\xc3\xa9\xef\xbf\xbdGHIJK", "RE", "2",
       "05/03/2021 14:07:09"},
  };
  for (bool test_input : {false, true}) {
    run_.test_input = test_input;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (test_input ? " (test input)" : ""));
      const std::string out = ReplayOpen(c.file, 5);
      const std::string path = dir_ / "in.rec";
      std::string expected =
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
          "<Record Version=\"K7 1.0\">\n"
          "<Source\n"
          "  File=\"" + (test_input ? std::string() : path) + "\"\n"
          "  Vendor=\"" + c.vendor + "\"\n"
          "  Tool=\"" + c.tool + "\"\n"
          "  Version=\"" + c.version + "\"" + (test_input ? ">" : "") + "\n";
      // With test input there is neither a path nor a Date line, so the Version line has to close
      // the start tag itself.
      if (!test_input) expected += "  Date=\"" + c.date + "\">\n";
      expected += "</Source>\n";
      EXPECT_EQ(out, expected);

      std::string error;
      // The prologue leaves Record open for what follows it, so the end tag is added to make a
      // complete document.
      auto attrs = ParseSource(out + "</Record>\n", &error);
      EXPECT_EQ(error, "");
      EXPECT_EQ(attrs.count("Date"), test_input ? 0u : 1u);
      EXPECT_EQ(attrs["File"], test_input ? "" : path);
    }
  }
}

TEST_F(HeaderTest, OtherToolsPrintOneEmptyLine) {
  run_.test_input = true;
  // Mode 5 is left out because it is the one that prints the Source element. The others print the
  // same empty line with a header block and without one.
  for (int mode : {2, 3, 4, 6, 7, 8, 9, 10, 11}) {
    SCOPED_TRACE(mode);
    EXPECT_EQ(ReplayOpen(RecordBuilder().Header().Bytes(), mode), "\n");
    EXPECT_EQ(ReplayOpen(vektest::FileHeader(), mode), "\n");
  }
}

TEST_F(HeaderTest, FileNameIsEscapedInTheSourceElement) {
  const std::string path = dir_ / "a&b <c>.rec";
  vektest::WriteFile(path, RecordBuilder().Header().Bytes());
  run_.source_name = path;
  run_.tool_mode = 5;
  VEKRecordStream stream(2, run_);
  out_.text().clear();
  stream.Open(2);
  vek::PrintSourcePrologue(run_, stream);
  const std::string out = TakeOut();
  EXPECT_NE(out.find("  File=\"" + dir_.path() + "/a&amp;b &lt;c&gt;.rec\"\n"),
            std::string::npos)
      << out;
  std::string error;
  // The parser undoes the escapes, so getting the original path back shows that nothing was lost
  // or escaped twice.
  EXPECT_EQ(ParseSource(out + "</Record>\n", &error)["File"], path);
  EXPECT_EQ(error, "");
}

}  // namespace
