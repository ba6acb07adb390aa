// The build of a text form cut into parts compiled on worker threads: the
// places it cuts at, and that a build in parts gives, byte for byte, the
// record, the status and the message of one parser over the whole input,
// wherever the cuts fall: on inputs that build, inputs where a place to
// cut lies in a comment or inside a Transaction, inputs in another
// encoding, and inputs with errors before, at and after the cuts.
#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/RecordFixture.h"
#include "tests/support/TestUtil.h"
#include "tests/textform/TextFormRun.h"
#include "textform/RecordCompiler.h"
#include "textform/TextFormParts.h"

namespace vektest {
namespace {

using vek::textform::CompileRecordInParts;
using vek::textform::CompileResult;
using vek::textform::FindPartStart;

constexpr std::size_t kNone = std::string_view::npos;

TEST(FindPartStart, FindsTheElementsThatOpenATransaction) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t from;
    const char* want;  // where the cut falls: the text from there on; null for none
  };
  const std::string head = "<Interactions>\n  <Datas/>";
  const std::string two = "\n  <Block Hex=\"01\"/>\n  <Block Hex=\"02\"/>";
  const std::vector<Case> cases = {
      {"Interaction", head + "\n  <Interaction\n    ID=\"I1\">", 0, "<Interaction\n"},
      {"TransactionBare", head + "\n  <Transaction>x", 0, "<Transaction>x"},
      {"TransactionLengthSize", head + "\n  <Transaction LengthSize=\"5\">", 0, "<Transaction "},
      {"Block", head + "\n  <Block Hex=\"01\"/>", 0, "<Block"},
      {"WithBlocSkipped", "\n  <Interaction ID=\"I2\" BLOC=\"I1\">\n  <Interaction ID=\"I3\">", 0,
       "<Interaction ID=\"I3\">"},
      {"TagNotWholeYet", "\n  <Interaction ID=\"I1\" Path=\"abc", 0, nullptr},
      {"DeeperIndent", "\n    <Interaction ID=\"I1\">\n   <Block Hex=\"01\"/>", 0, nullptr},
      {"OtherNames", "\n  <Interactions>\n  <InteractionX ID=\"1\">\n  <Blocks >", 0, nullptr},
      {"BeforeFromSkipped", two, 4, "<Block Hex=\"02\"/>"},
      {"AtFrom", two, two.rfind('<'), "<Block Hex=\"02\"/>"},
      {"PastFrom", two, two.rfind('<') + 1, nullptr},
      {"NearTheEnd", "\n  <Block", 0, nullptr},
      {"Empty", "", 0, nullptr},
  };
  for (const Case& c : cases) {
    const std::size_t at = FindPartStart(c.text, c.from);
    if (c.want == nullptr) {
      EXPECT_EQ(at, kNone) << c.name;
    } else {
      ASSERT_NE(at, kNone) << c.name;
      EXPECT_TRUE(c.text.substr(at).starts_with(c.want)) << c.name << ": " << c.text.substr(at);
    }
  }
}

// A record of many transactions of different shapes: plain ones, one that
// the dump writes as a Transaction element (its end bloc's ident is not
// the plain one), a block that is no transaction, texts that hold what a
// cut looks for.
RecordBuilder Shapes() {
  RecordBuilder rec;
  rec.Header();
  for (int t = 0; t < 60; ++t) {
    std::vector<Interaction> interactions;
    for (int i = 0; i <= t % 4; ++i)
      interactions.push_back({"T" + std::to_string(t) + "." + std::to_string(i),
                              "Win/Field" + std::to_string(i), "Changed",
                              {IntItem(t), CharItem("\n  <Interaction ID=\"x\" BLOC=")}});
    if (t % 17 == 5)
      rec.Transaction(interactions, "CEOB_" + std::to_string(t));
    else
      rec.Transaction(interactions);
    if (t % 23 == 11) rec.Block(std::string("\x05\x01\x02", 3));
  }
  return rec;
}

struct Built {
  CompileResult result;
  bool in_parts = false;
  bool exists = false;
  std::string bytes;
};

Built Build(const std::string& xml, const std::string& out, std::size_t part_bytes,
            std::size_t workers) {
  std::ifstream in(xml, std::ios::binary);
  Built b;
  b.result = CompileRecordInParts(in, "in.xml", out.c_str(), part_bytes, workers, &b.in_parts);
  std::ifstream made(out, std::ios::binary);
  b.exists = static_cast<bool>(made);
  if (b.exists) b.bytes = ReadFile(out);
  return b;
}

// The build in parts of every size and with and without threads against
// the build whole, of the text xml.
void ExpectAsWhole(const std::string& name, const std::string& xml) {
  ScratchDir dir;
  WriteFile(dir / "in.xml", xml);
  const Built whole = Build(dir / "in.xml", dir / "whole.rec", 0, 0);
  for (std::size_t part : {std::size_t{1}, std::size_t{200}, std::size_t{1500},
                           std::size_t{1} << 20}) {
    for (std::size_t workers : {std::size_t{0}, std::size_t{3}}) {
      const std::string out = dir / ("p" + std::to_string(part) + "w" + std::to_string(workers));
      const Built parts = Build(dir / "in.xml", out, part, workers);
      const std::string where = name + ", parts of " + std::to_string(part) + ", " +
                                std::to_string(workers) + " workers";
      EXPECT_EQ(parts.result.status, whole.result.status) << where;
      EXPECT_EQ(parts.result.message, whole.result.message) << where;
      EXPECT_EQ(parts.exists, whole.exists) << where;
      EXPECT_TRUE(parts.bytes == whole.bytes) << where;
    }
  }
}

class BuildInParts : public ::testing::Test {
 protected:
  void SetUp() override {
    const RecordBuilder rec = Shapes();
    rec.WriteTo(dir_ / "source.rec");
    source_ = rec.Bytes();
    const RunResult dump = DumpRecordFile(dir_ / "source.rec");
    ASSERT_EQ(dump.status, 0) << dump.err;
    dump_ = dump.out;
    ASSERT_NE(dump_.find("  <Transaction"), std::string::npos);
    ASSERT_NE(dump_.find("  <Block"), std::string::npos);
  }
  // The dump with the nth "\n  <Interaction\n" (from 0) given before it.
  std::string InsertBefore(int nth, const std::string& text) const {
    std::size_t at = 0;
    for (int i = 0; i <= nth; ++i) at = dump_.find("\n  <Interaction\n", at + 1);
    std::string s = dump_;
    return s.insert(at + 1, text);
  }
  ScratchDir dir_;
  std::string source_;
  std::string dump_;
};

TEST_F(BuildInParts, GivesTheRecordOfTheWholeInput) {
  ExpectAsWhole("dump", dump_);
  ScratchDir dir;
  WriteFile(dir / "in.xml", dump_);
  for (std::size_t part : {std::size_t{1}, std::size_t{200}, std::size_t{1} << 20}) {
    const Built b = Build(dir / "in.xml", dir / ("out" + std::to_string(part)), part, 3);
    EXPECT_TRUE(b.in_parts) << part;
    EXPECT_TRUE(b.bytes == source_) << part;
  }
}

TEST_F(BuildInParts, GivesWhatTheWholeInputGivesWhereTheCutsFail) {
  const std::string utf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
  std::string latin1 = dump_;
  latin1.replace(0, utf8.size(), "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>");
  const std::size_t late = latin1.rfind("Event=\"Changed\"");
  latin1.replace(late, 15, "Event=\"Chang\xC3\xA9\"");  // two characters in Latin-1
  std::string bom = "\xEF\xBB\xBF" + dump_;
  std::string reindented = dump_;  // a Transaction's interactions at the indent of others
  for (std::size_t at = reindented.find("  <Transaction");
       (at = reindented.find("\n    <Interaction", at)) != std::string::npos &&
       at < reindented.find("  </Transaction>");)
    reindented.erase(at + 1, 2);
  std::string truncated = dump_.substr(0, dump_.size() * 2 / 3);
  std::string bad_late = dump_;
  bad_late.replace(bad_late.rfind("Type=\"INT\""), 10, "Type=\"NOPE\"");
  std::string bad_utf8_late = dump_;
  bad_utf8_late.replace(bad_utf8_late.rfind("Event=\"Changed\""), 15, "Event=\"Chang\xE9\"");
  std::string tag_broken = dump_;
  tag_broken.erase(tag_broken.rfind("/>"), 1);
  struct Case {
    const char* name;
    std::string xml;
  };
  const std::vector<Case> cases = {
      {"UnclosedComment", InsertBefore(30, "<!--\n")},
      {"CdataOverCuts", InsertBefore(10, "<![CDATA[")},
      {"ProcessingInstruction", InsertBefore(12, "<?keep\n  <Interaction\n?>")},
      {"Latin1", latin1},
      {"ByteOrderMark", bom},
      {"TransactionReindented", reindented},
      {"Truncated", truncated},
      {"UnknownTypeLate", bad_late},
      {"NotUtf8Late", bad_utf8_late},
      {"TagBrokenLate", tag_broken},
      {"JunkAfterTheRecord", dump_ + "<Record/>\n"},
      {"SecondInteractions", InsertBefore(40, "</Interactions>\n<Interactions>\n")},
      {"InteractionsClosedEarly", InsertBefore(40, "</Interactions>\n")},
      {"TextBetween", InsertBefore(20, "hello\n")},
      {"Doctype", std::string(dump_).insert(utf8.size() + 1, "<!DOCTYPE Record>\n")},
      {"ContinuingWithoutTransaction",
       InsertBefore(25, "<Interaction ID=\"X\" Path=\"P\" BLOC=\"Y\" Event=\"E\"/>\n  ")},
  };
  // A comment that closes again builds.
  std::string closed = InsertBefore(30, "<!--\n");
  closed.insert(closed.find("\n  <Interaction\n", closed.find("<!--") + 2000) + 1, "-->");
  ExpectAsWhole("CommentClosed", closed);
  for (const Case& c : cases) ExpectAsWhole(c.name, c.xml);
}

// Through the program, on a text of many parts of the default size: a file
// (built in parts) gives the record, and on errors late in the text the
// status, message and line of the same text on a pipe (which one parser
// builds whole).
TEST(BuildInPartsProgram, FileGivesWhatAPipeGives) {
  ScratchDir dir;
  RecordBuilder rec;
  rec.Header();
  for (int t = 0; t < 4000; ++t)
    rec.Transaction({{"T" + std::to_string(t), "Win/Field" + std::to_string(t % 9), "Changed",
                      {IntItem(t), CharItem("value of " + std::to_string(t))}},
                     {"T" + std::to_string(t) + ".1", "Win/Other", "Click", {}}});
  rec.WriteTo(dir / "source.rec");
  const RunResult dump = DumpRecordFile(dir / "source.rec");
  ASSERT_EQ(dump.status, 0) << dump.err;
  ASSERT_GT(dump.out.size(), 4 * vek::textform::kPartBytes);
  std::string late_type = dump.out;
  late_type.replace(late_type.rfind("Type=\"INT\""), 10, "Type=\"NOPE\"");
  std::string late_text = dump.out;
  late_text.insert(late_text.rfind("\n  <Interaction\n") + 1, "oops\n");
  std::string late_cut = dump.out.substr(0, dump.out.size() - 3000);
  const struct {
    const char* name;
    const std::string& xml;
  } cases[] = {{"dump", dump.out}, {"late_type", late_type}, {"late_text", late_text},
               {"late_cut", late_cut}};
  for (const auto& c : cases) {
    WriteFile(dir / "in.xml", c.xml);
    const std::string from_file = dir / (std::string(c.name) + ".rec");
    const std::string from_pipe = dir / (std::string(c.name) + "-pipe.rec");
    const RunResult file = BuildRecordFile(dir / "in.xml", from_file);
    const RunResult pipe =
        RunProgram({TextFormProgram(), "build", "-", from_pipe}, "", {}, c.xml);
    EXPECT_EQ(file.status, pipe.status) << c.name;
    std::string pipe_err = pipe.err;
    if (const std::size_t at = pipe_err.find("<stdin>"); at != std::string::npos)
      pipe_err.replace(at, 7, dir / "in.xml");
    EXPECT_EQ(file.err, pipe_err) << c.name;
    EXPECT_EQ(PathExists(from_file), file.status == 0) << c.name;
    if (file.status == 0) {
      EXPECT_TRUE(ReadFile(from_file) == rec.Bytes()) << c.name;
    }
    EXPECT_EQ(file.status, c.xml == dump.out ? 0 : 2) << c.name << ": " << file.err;
  }
}

// A target that exists is refused before any part is read.
TEST(BuildInPartsRefusal, TargetExists) {
  ScratchDir dir;
  WriteFile(dir / "in.xml", "<Record/>");
  WriteFile(dir / "out.rec", "keep");
  std::ifstream in(dir / "in.xml", std::ios::binary);
  const CompileResult r = CompileRecordInParts(in, "in.xml", (dir / "out.rec").c_str(), 1, 3);
  EXPECT_EQ(r.status, CompileResult::kTargetExists);
  EXPECT_EQ(ReadFile(dir / "out.rec"), "keep");
}

}  // namespace
}  // namespace vektest
