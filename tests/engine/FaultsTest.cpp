// Structural defects of a source, and the places where the walk does more
// than pass bytes on: no hang on a malformed bloc, nothing lost in a copy,
// no silent wrong value, no target that the tools could not read again.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "tests/engine/EngineTestSupport.h"
#include "tests/engine/Fixtures.h"
#include "tests/support/Programs.h"

namespace enginetest {
namespace {

using namespace vektest;  // the fixture API

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// A source with a defect, or an odd item, through -Check and one edit: what
// each shows, says and keeps. The edit's target must hold exactly the
// expected transactions (none expected: no target may appear).
struct Scenario {
  const char* name;
  std::string source;  // the record file
  int check_status;
  std::vector<std::string> check_err;  // parts of -Check's standard error
  std::vector<std::string> check_out;  // parts of its dump
  std::vector<std::string> check_not;  // what the dump must not hold
  std::vector<std::string> edit;       // the edit's tool and arguments
  int edit_status;
  std::vector<std::string> edit_err;
  std::optional<std::vector<Transaction>> expected;  // the target's transactions
};

std::string Bytes(RecordBuilder& rec) { return rec.Bytes(); }

std::vector<Scenario> Scenarios() {
  std::vector<Scenario> s;
  {
    // A data item that runs over the end marker leaves the bloc reader at the
    // end of its buffer: the item loop ends there, the run goes on with the
    // next bloc.
    RecordBuilder rec;
    rec.Header()
        .Block(EncodeBlocks({EncodeBloc({"I1", "P", "E", {IntItem(1)}}), OverrunBloc(),
                             EncodeBloc({"I3", "Q", "F", {IntItem(3)}}), EncodeEndBloc()}))
        .Transaction({{"I4", "R", "G", {}}});
    s.push_back({"malformed bloc ends its item loop", Bytes(rec), 3,
                 {"Explanation : \n Invalid data item or end of bloc buffer \n", "ID=I2"},
                 {"ID=\"I1\"", "ID=\"I2\"", "ID=\"I3\"", "ID=\"I4\""},
                 {},
                 {"-ChangeEvent", "I3", "H"},
                 3,
                 {},
                 {{{{"I1", "P", "E", {IntItem(1)}},
                    {"I2", "Dlg/Bad", "Push", {IntItem(5)}},
                    {"I3", "Q", "H", {IntItem(3)}}},
                   {{"I4", "R", "G", {}}}}}});
  }
  {
    // The item that runs over the end of its bloc is neither shown nor
    // copied: it would hold the bytes the walk places behind the bloc.
    RecordBuilder rec;
    rec.Header().Block(EncodeBlocks({OverrunBloc(), EncodeEndBloc()}));
    s.push_back({"item overrunning its bloc is not copied", Bytes(rec), 3,
                 {" Invalid data item or end of bloc buffer "},
                 {"<Data Num=\"1\" Type=\"INT\" Value=\"5\"/>\n    </Datas>\n"},
                 {"Num=\"2\""},
                 {"-ChangeEvent", "-", "-"},
                 3,
                 {},
                 {{{{"I2", "Dlg/Bad", "Push", {IntItem(5)}}}}}});
  }
  {
    // An event that runs over the end of its bloc is a bad event length.
    RecordBuilder rec;
    rec.Header().Block(EncodeBlocks(
        {EncodeMemory(EncodeItem(1, "I1") + EncodeItem(1, "P") + std::string("\x01\x05" "ab", 4))}));
    s.push_back({"event overrunning its bloc", Bytes(rec), 1,
                 {" Invalid notification length or end of file = 5\n"},
                 {},
                 {},
                 {"-ChangeEvent", "-", "-"},
                 1,
                 {" Invalid notification length or end of file = 5\n"},
                 std::nullopt});
  }
  {
    // A MARK item that holds the end marker's text inside a bloc is data:
    // the items behind it are still read, and the copy keeps all of them.
    RecordBuilder rec;
    rec.Header().Transaction(
        {{"I1", "P", "E", {IntItem(1), RawItem(0x36, "FINQWZ  "), IntItem(7)}}});
    s.push_back({"mark item inside a bloc is data", Bytes(rec), 0,
                 {},
                 {"<Data Num=\"2\" Type=\"???\" Value=\"???\"/>\n"
                  "      <Data Num=\"3\" Type=\"INT\" Value=\"7\"/>\n"},
                 {},
                 {"-ChangeData", "I1", "3", "8"},
                 0,
                 {},
                 {{{{"I1", "P", "E", {IntItem(1), RawItem(0x36, "FINQWZ  "), IntItem(8)}}}}}});
  }
  {
    // Blocs behind the end-of-transaction bloc are not copied; the run
    // reports them, and the next transaction is read as usual.
    RecordBuilder rec;
    rec.Header()
        .Block(EncodeBlocks({EncodeBloc({"I1", "P", "E", {}}), EncodeEndBloc(),
                             EncodeBloc({"I2", "Q", "F", {}})}))
        .Transaction({{"I3", "R", "G", {}}});
    s.push_back({"blocs after the end of transaction", Bytes(rec), 3,
                 {"Explanation : \n Blocs after the end of transaction \n"
                  "Source : \n Transaction 1 goes on behind its"},
                 {"ID=\"I3\""},
                 {"ID=\"I2\""},
                 {"-ChangeEvent", "-", "-"},
                 3,
                 {},
                 {{{{"I1", "P", "E", {}}}, {{"I3", "R", "G", {}}}}}});
  }
  {
    // A record whose first block is a transaction has no header: the tools
    // say so and read that block as the first transaction, so that no
    // interaction is lost; a target gets a header of its own.
    RecordBuilder rec;
    rec.Transaction({{"I1", "Win/OK", "Activate", {IntItem(1)}}})
        .Transaction({{"I2", "Win/Cancel", "Activate", {}}});
    s.push_back({"first block that is a transaction", Bytes(rec), 3,
                 {" Record without a header: "},
                 {"<Source\n  File=\"\"\n  Vendor=\"\"\n  Tool=\"\"\n"
                  "  Version=\"0\">\n</Source>\n<Interactions>\n  <Interaction\n    ID=\"I1\"\n",
                  "ID=\"I2\""},
                 {},
                 {"-ChangeEvent", "I2", "Click"},
                 3,
                 {},
                 {{{{"I1", "Win/OK", "Activate", {IntItem(1)}}},
                   {{"I2", "Win/Cancel", "Click", {}}}}}});
  }
  return s;
}

TEST(Faults, Scenarios) {
  for (const Scenario& c : Scenarios()) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    WriteFile(dir / "r.rec", c.source);

    RunResult check = Vekrecord({"-Check", "-s", dir / "r.rec"});
    EXPECT_EQ(check.status, c.check_status) << check.err;
    for (const std::string& part : c.check_err) EXPECT_TRUE(Contains(check.err, part)) << check.err;
    for (const std::string& part : c.check_out) EXPECT_TRUE(Contains(check.out, part)) << check.out;
    for (const std::string& part : c.check_not) EXPECT_FALSE(Contains(check.out, part)) << part;
    if (c.check_status != 1) {
      EXPECT_EQ(XmlProblems(check.out), "") << check.out;
    }

    std::vector<std::string> args = {"-s", dir / "r.rec", "-d", dir / "t.rec"};
    args.insert(args.end(), c.edit.begin(), c.edit.end());
    RunResult edit = Vekrecord(args);
    EXPECT_EQ(edit.status, c.edit_status) << edit.err;
    for (const std::string& part : c.edit_err) EXPECT_TRUE(Contains(edit.err, part)) << edit.err;
    if (!c.expected) {
      EXPECT_FALSE(PathExists(dir / "t.rec"));
      continue;
    }
    WriteRecord(dir / "expected.rec", *c.expected);
    EXPECT_EQ(DumpInteractions(dir / "t.rec"), DumpInteractions(dir / "expected.rec"));
    // What an edit writes reads clean.
    RunResult again = Vekrecord({"-Check", "-s", dir / "t.rec"});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.err, "");
  }
}

// Defects the walk goes through, each with its message; an unknown type
// code is not one.
TEST(Faults, StructuralDefectsEndWithStatus3) {
  const struct {
    const char* name;
    std::string block;
    int status;
    std::string message;
  } cases[] = {
      {"transaction without end-of-transaction bloc",
       EncodeBlocks({EncodeBloc({"I1", "P", "E", {}})}), 3,
       "Explanation : \n Invalid ident length or end of transaction buffer \n"
       "Source : \n You have reached the end of file \n"},
      {"end marker as a bloc", EncodeBlocks({"FINQWZ  "}), 3,
       "Explanation : \n End of Transaction buffer \n"},
      {"block that is not in memory form", std::string("xyz"), 3,
       " Invalid ident length or end of transaction buffer "},
      {"data item of length 0",
       EncodeTransaction({{"I1", "P", "E", {RawItem(3, "")}}}), 3,
       " Warning I1 : The length of data is NULL \n"},
      {"unknown type code", EncodeTransaction({{"I1", "P", "E", {RawItem(99, "x")}}}), 0, ""},
      {"ident of length 0",
       EncodeBlocks({EncodeMemory(EncodeItem(1, "") + EncodeItem(1, "P") + EncodeItem(1, "E"))}), 1,
       " Invalid ident length or end of file \n"},
      {"path of length 0",
       EncodeBlocks({EncodeMemory(EncodeItem(1, "I1") + EncodeItem(1, "") + EncodeItem(1, "E"))}),
       1, "## Invalid path length or end of file \n"},
      {"event of length 0",
       EncodeBlocks({EncodeMemory(EncodeItem(1, "I1") + EncodeItem(1, "P") + EncodeItem(1, ""))}),
       1, " Invalid notification length or end of file = 0\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    RecordBuilder rec;
    rec.Header().Block(c.block).Transaction({{"I9", "Z", "Y", {}}});
    rec.WriteTo(dir / "r.rec");
    RunResult r = Vekrecord({"-Check", "-s", dir / "r.rec"});
    EXPECT_EQ(r.status, c.status) << r.err;
    if (c.message.empty())
      EXPECT_EQ(r.err, "");
    else
      EXPECT_TRUE(Contains(r.err, c.message)) << r.err;
    if (c.status != 1) {
      EXPECT_EQ(XmlProblems(r.out), "") << r.out;
      EXPECT_TRUE(Contains(r.out, "ID=\"I9\"")) << "the next transaction is read";
    }
  }
}

TEST(Faults, EndOfTransactionRules) {
  ScratchDir dir;
  RecordBuilder rec;
  rec.Header()
      .Transaction({})                                         // only its end bloc
      .Transaction({{"I1", "P", "E", {}}})                    // all deleted below
      .Transaction({{"CEO", "P", "E", {}}, {"I2", "Q", "F", {}}}, "CEOBX");
  rec.WriteTo(dir / "r.rec");

  RunResult keep = Vekrecord({"-s", dir / "r.rec", "-d", dir / "keep.rec", "-ChangeEvent", "-", "-"});
  EXPECT_EQ(keep.status, 4) << keep.err;  // no ident "-": the answer is no
  EXPECT_EQ(DumpInteractions(dir / "keep.rec"), DumpInteractions(dir / "r.rec"));

  RunResult del = Vekrecord({"-s", dir / "r.rec", "-d", dir / "del.rec", "-Delete", "I1"});
  EXPECT_EQ(del.status, 0) << del.err;
  RecordBuilder expected;
  expected.Header().Transaction({{"CEO", "P", "E", {}}, {"I2", "Q", "F", {}}}, "CEOBX");
  expected.WriteTo(dir / "expected.rec");
  EXPECT_EQ(DumpInteractions(dir / "del.rec"), DumpInteractions(dir / "expected.rec"));
}

// Items no tool changes keep their code and every byte; only the changed
// item is new.
TEST(Faults, CopyKeepsOddItemsWhole) {
  ScratchDir dir;
  const std::vector<Item> odd = {
      UCharItem(std::string("\0\x01\xFF" "AB\0", 6)), CharItem(std::string("a\0b", 3)),
      RawItem(3, "\x01\x02\x03"), RawItem(4, std::string("\x01\0\0\0\x02\0\0\0", 8)),
      RawItem(10, "\x05"), RawItem(2, std::string(5, '\x01')), RawItem(42, "raw\0bytes"),
      CharItem("FINQWZ  "), IntItem(9)};
  std::vector<Item> changed = odd;
  changed.back() = IntItem(10);
  WriteRecord(dir / "r.rec", {{{"I1", "P", "E", odd}}});
  WriteRecord(dir / "expected.rec", {{{"I1", "P", "E", changed}}});
  RunResult r = Vekrecord({"-s", dir / "r.rec", "-d", dir / "t.rec", "-ChangeData", "I1", "9", "10"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(Contains(r.out, "   Position=9 Type=INT\n   New data value=10\n")) << r.out;
  EXPECT_EQ(DumpInteractions(dir / "t.rec"), DumpInteractions(dir / "expected.rec"));
}

// One rule for what converts, in both programs: each text below is refused
// by -ChangeData (the framed error, status 1, no target) and by the text
// form's build (status 2, no record), or accepted by both, which then store
// the same bytes.
struct ValueCase {
  const char* type;  // the Type of the item
  const char* text;
  bool converts;
};
const ValueCase kValueCases[] = {
    {"SHORT", "32767", true},       {"SHORT", "-32768", true},
    {"SHORT", "+12", true},         {"SHORT", "32768", false},
    {"SHORT", "-32769", false},     {"SHORT", "99999", false},
    {"SHORT", "99999999999", false}, {"USHORT", "65535", true},
    {"USHORT", "65536", false},     {"USHORT", "-1", false},
    {"INT", "-2147483648", true},   {"INT", "2147483648", false},
    {"INT", "abc", false},          {"INT", "12x", false},
    {"INT", "", false},             {"INT", " 1", false},
    {"INT", "1 ", false},           {"INT", "0x10", false},
    {"INT", "1e3", false},          {"LONG", "2147483647", true},
    {"LONG", "-2147483649", false}, {"UNSIGNED", "4294967295", true},
    {"UNSIGNED", "4294967296", false}, {"UNSIGNED", "-1", false},
    {"ULONG", "0", true},           {"ULONG", "-1", false},
    {"ULONG", "0x", false},         {"FLOAT", "0.1", true},
    {"FLOAT", "-1.5e3", true},      {"FLOAT", "3.4e38", true},
    {"FLOAT", "1e39", false},       {"FLOAT", "-3.5e38", false},
    {"FLOAT", "1e300", false},      {"FLOAT", "inf", false},
    {"FLOAT", "nan", false},        {"FLOAT", "1e", false},
    {"FLOAT", "0x1p3", false},      {"DOUBLE", "1e308", true},
    {"DOUBLE", ".5", true},         {"DOUBLE", "1e400", false},
    {"DOUBLE", "-inf", false},      {"DOUBLE", "1.2.3", false},
    {"DOUBLE", " 2", false},
};

// A record of one interaction "I1" with one item of the type, in the text
// form and compiled.
std::string OneItemXml(const std::string& type, const std::string& value) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Record Version=\"K7 1.0\">\n"
         "<Source Vendor=\"QUILVERANTHOMIXEL\" Tool=\"RECORD\" Version=\"2\" "
         "Date=\"05/03/2021 14:07:09\"></Source>\n<Interactions>\n"
         "  <Interaction ID=\"I1\" Path=\"P\" Event=\"E\"><Datas>\n"
         "    <Data Num=\"1\" Type=\"" + type + "\" Value=\"" + value + "\"/>\n"
         "  </Datas></Interaction>\n</Interactions>\n</Record>\n";
}

TEST(Faults, BothProgramsConvertTheSameTexts) {
  for (const ValueCase& c : kValueCases) {
    SCOPED_TRACE(std::string(c.type) + " \"" + c.text + "\"");
    ScratchDir dir;
    // Any value of the type will do for the source; "0" is one of each.
    WriteFile(dir / "zero.xml", OneItemXml(c.type, "0"));
    BuildFromXml(dir / "zero.xml", dir / "r.rec");

    RunResult edit = Vekrecord({"-s", dir / "r.rec", "-d", dir / "t.rec", "-ChangeData",
                                "I1", "1", c.text});
    WriteFile(dir / "value.xml", OneItemXml(c.type, c.text));
    RunResult build = RunVekrec({"build", dir / "value.xml", dir / "b.rec"});
    if (c.converts) {
      EXPECT_EQ(edit.status, 0) << edit.err;
      EXPECT_EQ(build.status, 0) << build.err;
      EXPECT_TRUE(Contains(edit.out, std::string("   New data value=")));
      EXPECT_EQ(DumpInteractions(dir / "t.rec"), DumpInteractions(dir / "b.rec"));
    } else {
      EXPECT_EQ(edit.status, 1);
      EXPECT_FALSE(Contains(edit.out, "## Change data")) << edit.out;
      EXPECT_TRUE(Contains(edit.err, " Invalid new data value ")) << edit.err;
      EXPECT_TRUE(Contains(edit.err, std::string("ID=I1 Position=1 Type=") + c.type +
                                         " : the value \"" + c.text + "\" is not "))
          << edit.err;
      EXPECT_EQ(build.status, 2) << build.err;
      EXPECT_EQ(ListDir(dir.path()),
                (std::vector<std::string>{"r.rec", "value.xml", "zero.xml"}));
    }
  }
}

TEST(Faults, ChangeDataStoresValuesThatConvert) {
  ScratchDir dir;
  WriteRecord(dir / "r.rec",
              {{{"I1", "P", "E", {UShortItem(1), UnsignedItem(2), ShortItem(3)}}}});
  const struct {
    const char* position;
    const char* value;
    Item stored;
    const char* report;
  } cases[] = {
      {"1", "65535", UShortItem(65535), "   Position=1\n   New data value=65535\n"},
      {"2", "4294967295", UnsignedItem(4294967295u),
       "   Position=2 Type=UNSIGNED\n   New data value=4294967295\n"},
      {"3", "-32768", ShortItem(-32768), "   Position=3 Type=SHORT\n   New data value=-32768\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.position) + " " + c.value);
    std::remove((dir / "t.rec").c_str());
    RunResult r = Vekrecord(
        {"-s", dir / "r.rec", "-d", dir / "t.rec", "-ChangeData", "I1", c.position, c.value});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(r.out, c.report)) << r.out;
    std::vector<Item> items = {UShortItem(1), UnsignedItem(2), ShortItem(3)};
    items[static_cast<std::size_t>(c.position[0] - '1')] = c.stored;
    std::remove((dir / "expected.rec").c_str());
    WriteRecord(dir / "expected.rec", {{{"I1", "P", "E", items}}});
    EXPECT_EQ(DumpInteractions(dir / "t.rec"), DumpInteractions(dir / "expected.rec"));
  }
}

// -ChangeDataString changes the text before an item's first NUL and keeps
// the bytes from the NUL on.
TEST(Faults, ChangeDataStringKeepsBytesBehindTheText) {
  ScratchDir dir;
  WriteRecord(dir / "r.rec",
              {{{"I1", "P", "E",
                 {CharItem(std::string("ab\0cd", 5)), UCharItem(std::string("a\0\xFF", 3)),
                  CharItem("aaa")}}}});
  RunResult r = Vekrecord({"-s", dir / "r.rec", "-d", dir / "t.rec", "-ChangeDataString", "a", "X"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "\n## Change data at interaction ID=I1\n   Position=1 Type=CHAR\n"
            "   New data value=Xb\n   Old data value=ab\n"
            "## Change data at interaction ID=I1\n   Position=2 Type=UNSIGNED CHAR\n"
            "   New data value=X\n   Old data value=a\n"
            "## Change data at interaction ID=I1\n   Position=3 Type=CHAR\n"
            "   New data value=Xaa\n   Old data value=aaa\n");
  WriteRecord(dir / "expected.rec",
              {{{"I1", "P", "E",
                 {CharItem(std::string("Xb\0cd", 5)), UCharItem(std::string("X\0\xFF", 3)),
                  CharItem(std::string("Xaa\0", 4))}}}});
  EXPECT_EQ(DumpInteractions(dir / "t.rec"), DumpInteractions(dir / "expected.rec"));
}

// A record's paths and events are never empty: a change that would empty
// one fails the run instead of writing a target no tool can read.
TEST(Faults, ChangesThatWouldEmptyAPathOrEventFail) {
  const std::vector<std::vector<std::string>> cases = {
      {"-ChangePath", "Dlg/OK", ""},
      {"-ChangeSubPath", "Dlg/OK", ""},
      {"-ChangeEvent", "I1", ""},
  };
  for (const auto& tool : cases) {
    SCOPED_TRACE(tool[0]);
    ScratchDir dir;
    WriteRecord(dir / "r.rec", {{{"I1", "Dlg/OK", "Push", {}}}});
    std::vector<std::string> args = {"-s", dir / "r.rec", "-d", dir / "t.rec"};
    args.insert(args.end(), tool.begin(), tool.end());
    RunResult r = Vekrecord(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Contains(r.err, "ID=I1 is empty")) << r.err;
    EXPECT_EQ(ListDir(dir.path()), std::vector<std::string>{"r.rec"});
  }
}

}  // namespace
}  // namespace enginetest

