// Round trips through the real program: for every fixture record r,
// build(dump(r)) is r byte for byte, dump(build(dump(r))) is dump(r), and
// every dump is well-formed XML that validates against the schema.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "tests/support/Golden.h"
#include "tests/support/RecordFixture.h"
#include "tests/support/TestUtil.h"
#include "tests/textform/TextFormRun.h"
#include "tests/support/Fixtures.h"

namespace vektest {
namespace {

// Takes record files through vekrec's dump and build in a scratch directory and compares what
// comes back. The parameterized test chains the steps: the dump's text is written out, checked
// against the schema, built into a second record, and that record is dumped again. A step whose
// output feeds the next asserts its exit status, so a failure stops the test there. The Dump tests
// pin the exact text instead, since a round trip alone would accept any form that both commands
// agree on.
class RoundTrip : public ::testing::TestWithParam<Fixture> {};

TEST_P(RoundTrip, BuildOfDumpGivesBackTheFile) {
  const Fixture& fx = GetParam();
  ScratchDir dir;
  const std::string rec = dir / "source.rec";
  WriteFile(rec, fx.bytes);

  RunResult dump = DumpRecordFile(rec);
  ASSERT_EQ(dump.status, 0) << dump.err;
  // Status 0 is not enough: a dump that succeeds but prints a message on stderr fails here too.
  EXPECT_EQ(dump.err, "");
  const std::string xml = dir / "dump.xml";
  WriteFile(xml, dump.out);

  RunResult lint = XmllintFile(xml, TextFormSchema());
  EXPECT_EQ(lint.status, 0) << lint.err << dump.out;

  RunResult build = BuildRecordFile(xml, dir / "rebuilt.rec");
  ASSERT_EQ(build.status, 0) << build.err << dump.out;
  EXPECT_EQ(ReadFile(dir / "rebuilt.rec"), fx.bytes) << dump.out;

  // The byte comparison above does not stop the test, so this still runs when the bytes differ.
  // Equal text here would then mean that the dump shows two different records alike.
  RunResult again = DumpRecordFile(dir / "rebuilt.rec");
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out, dump.out);

  // Each fixture names pieces its dump must contain, which ties it to the form it is there to
  // exercise. Without this, a dump that fell back to hexadecimal everywhere could still round
  // trip.
  for (const std::string& needle : fx.dump_holds)
    EXPECT_NE(dump.out.find(needle), std::string::npos)
        << "missing: " << needle << "\n" << dump.out;
}

// The fixture's name becomes part of the test's name, so names must be unique and hold only
// characters googletest accepts.
INSTANTIATE_TEST_SUITE_P(Fixtures, RoundTrip, ::testing::ValuesIn(FixtureRecords()),
                         [](const auto& info) { return std::string(info.param.name); });

// The dump of a record that the system writes is the -Check document, line
// for line, without the File attribute.
TEST(Dump, WellMadeRecordIsTheCheckDocument) {
  ScratchDir dir;
  // I2 comes second in its transaction, so it carries BLOC="I1", the ident of the first; I1 and I3
  // each open a transaction and have none. The float 0.1f must print as 0.1, not as the digits of
  // its double value, and the bytes of "AB" as 4142. I3 has no data but keeps an empty Datas
  // element.
  RecordBuilder()
      .Header()
      .Transaction({{"I1", "Win/OK", "Activate", {IntItem(42)}},
                    {"I2", "a<b", "Push", {CharItem("a<b\""), UCharItem("AB"),
                                           FloatItem(0.1f), DoubleItem(0.1)}}})
      .Transaction({{"I3", "Win", "Close", {}}})
      .WriteTo(dir / "r.rec");
  RunResult dump = DumpRecordFile(dir / "r.rec");
  ASSERT_EQ(dump.status, 0) << dump.err;
  EXPECT_EQ(dump.out,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<Record Version=\"K7 1.0\">\n"
            "<Source\n"
            "  Vendor=\"QUILVERANTHOMIXEL\"\n"
            "  Tool=\"RECORD\"\n"
            "  Version=\"2\"\n"
            "  Date=\"05/03/2021 14:07:09\">\n"
            "</Source>\n"
            "<Interactions>\n"
            "  <Interaction\n"
            "    ID=\"I1\"\n"
            "    Path=\"Win/OK\"\n"
            "    Event=\"Activate\">\n"
            "    <Datas>\n"
            "      <Data Num=\"1\" Type=\"INT\" Value=\"42\"/>\n"
            "    </Datas>\n"
            "  </Interaction>\n"
            "  <Interaction\n"
            "    ID=\"I2\"\n"
            "    Path=\"a&lt;b\"\n"
            "    BLOC=\"I1\"\n"
            "    Event=\"Push\">\n"
            "    <Datas>\n"
            "      <Data Num=\"1\" Type=\"CHAR\" Value=\"a&lt;b&quot;\"/>\n"
            "      <Data Num=\"2\" Type=\"UCHAR\" Value=\"4142\" Format=\"BIN\"/>\n"
            "      <Data Num=\"3\" Type=\"FLOAT\" Value=\"0.1\"/>\n"
            "      <Data Num=\"4\" Type=\"DOUBLE\" Value=\"0.1\"/>\n"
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
            "</Record>\n");
}

// The golden record dumps as the golden document, byte for byte, and the
// document builds back into the record.
TEST(Dump, GoldenRecordIsTheGoldenDocument) {
  ScratchDir dir;
  WriteFile(dir / "golden.rec", GoldenRecord());
  RunResult dump = DumpRecordFile(dir / "golden.rec");
  ASSERT_EQ(dump.status, 0) << dump.err;
  EXPECT_EQ(dump.out, GoldenDocument());
  WriteFile(dir / "golden.xml", dump.out);
  EXPECT_EQ(XmllintFile(dir / "golden.xml", TextFormSchema()).status, 0);
  // The build reads the dump's own text, not GoldenDocument(), so this half still tests the round
  // trip if the comparison above fails.
  RunResult build = BuildRecordFile(dir / "golden.xml", dir / "again.rec");
  ASSERT_EQ(build.status, 0) << build.err;
  EXPECT_EQ(ReadFile(dir / "again.rec"), GoldenRecord());
}

// The forms a dump falls back to, each shown exactly.
TEST(Dump, ExactFormsOfWhatTheCheckDocumentCannotShow) {
  ScratchDir dir;
  // E9 opens a multi-byte UTF-8 sequence that "t" cannot continue, so the ident becomes IDHex
  // E974E9. The tab is written as &#9; because an XML parser turns a literal tab in an attribute
  // into a space. The second block has no end bloc, so its Transaction has no End; "hello" does
  // not show as a transaction and becomes the bytes 68656C6C6F.
  RecordBuilder()
      .Header()
      .Block(EncodeBlocks({EncodeBloc({"\xE9t\xE9", "a\tb", "E", {RawItem(3, "\x2A")}}),
                           EncodeEndBloc("CEOBX")}))
      .Block(EncodeBlocks({EncodeBloc({"I", "P", "E", {}})}))
      .Block("hello")
      .WriteTo(dir / "r.rec");
  RunResult dump = DumpRecordFile(dir / "r.rec");
  ASSERT_EQ(dump.status, 0) << dump.err;
  // Compares from <Interactions> on, leaving out the header. If the tag is absent, find gives npos
  // and substr throws, which fails the test.
  EXPECT_EQ(dump.out.substr(dump.out.find("<Interactions>")),
            "<Interactions>\n"
            "  <Transaction>\n"
            "    <Interaction\n"
            "      IDHex=\"E974E9\"\n"
            "      Path=\"a&#9;b\"\n"
            "      Event=\"E\">\n"
            "      <Datas>\n"
            "        <Data Num=\"1\" Type=\"INT\" Value=\"2A\" Format=\"BIN\"/>\n"
            "      </Datas>\n"
            "    </Interaction>\n"
            "    <End ID=\"CEOBX\"/>\n"
            "  </Transaction>\n"
            "  <Transaction>\n"
            "    <Interaction\n"
            "      ID=\"I\"\n"
            "      Path=\"P\"\n"
            "      Event=\"E\">\n"
            "      <Datas>\n"
            "      </Datas>\n"
            "    </Interaction>\n"
            "  </Transaction>\n"
            "  <Block Hex=\"68656C6C6F\"/>\n"
            "</Interactions>\n"
            "</Record>\n");
}

// An end bloc is an End element when its ident is plain text, and its
// bytes otherwise: the End element has no other form of the ident.
TEST(Dump, EndBlocWhoseIdentIsNotPlainTextShowsAsItsBytes) {
  ScratchDir dir;
  // XML 1.0 cannot hold the character 01 even as a reference, and FF never occurs in UTF-8, so
  // both blocs show as bytes, with 43454F42 for CEOB. C3 A9 is valid UTF-8 and stays an End. All
  // three share one block, which shows that the fallback is made bloc by bloc.
  RecordBuilder()
      .Header()
      .Block(EncodeBlocks({EncodeEndBloc("CEOB\x01"), EncodeEndBloc("CEOB\xFF"),
                           EncodeEndBloc("CEOB\xC3\xA9")}))
      .WriteTo(dir / "r.rec");
  RunResult dump = DumpRecordFile(dir / "r.rec");
  ASSERT_EQ(dump.status, 0) << dump.err;
  EXPECT_EQ(dump.out.substr(dump.out.find("<Interactions>")),
            "<Interactions>\n"
            "  <Transaction>\n"
            "    <Bloc Hex=\"4D01010543454F4201\"/>\n"
            "    <Bloc Hex=\"4D01010543454F42FF\"/>\n"
            "    <End ID=\"CEOB\xC3\xA9\"/>\n"
            "  </Transaction>\n"
            "</Interactions>\n"
            "</Record>\n");
}

}  // namespace
}  // namespace vektest
