// Bad input texts: each gives one located error, exit status 2, and leaves
// no output file (nor anything else) behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/TestUtil.h"
#include "tests/support/Programs.h"
#include "tests/textform/TextFormRun.h"

namespace vektest {
namespace {

// One row of the table: a complete input text and the single message it must produce. The text is
// kept whole rather than as a fragment because the message carries a line and a column, which
// depend on everything before the error.
struct BadInput {
  // Ends up as the last part of the test's name, so it must be unique in the table and hold only
  // letters, digits and underscores, as GoogleTest demands. It is a bare pointer, so it has to
  // point at a string literal or something else that outlives the tests.
  const char* name;
  std::string document;
  // Starts with LINE:COLUMN, both counted from 1, and leaves out the final newline, which the test
  // adds.
  std::string error;  // what follows "vekrec build: FILE:"
};

// A document whose body starts on line 5, inside Interactions.
std::string Doc(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<Record Version=\"K7 1.0\">\n"
         "<Source Date=\"05/03/2021 14:07:09\"/>\n"
         "<Interactions>\n" +
         body + "</Interactions>\n</Record>\n";
}

// One interaction on line 5 whose data items, from line 6 on, are given.
std::string DataDoc(const std::string& items) {
  return Doc("  <Interaction ID=\"I1\" Path=\"P\" Event=\"E\"><Datas>\n" + items +
             "  </Datas></Interaction>\n");
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// BadInput. Without it, a failing test would show its parameter as a dump of the object's raw
// bytes.
void PrintTo(const BadInput& b, std::ostream* os) { *os << b.name; }

std::vector<BadInput> BadInputTable() {
  // Several rows sit just past a limit or depend on a computed size. IntOutOfRange is 2147483647
  // plus one, and DateTooLong is 255 plus one. In VendorLength, &amp; counts as the one byte it
  // stands for, so the name is 17 + 3 = 20 bytes. Two hexadecimal digits make a byte: 256 digits
  // give the block of 128 bytes, 400 give the header of 200. The Transaction's Bloc has 254
  // digits, which is 127 bytes, yet 131 are expected, because the transaction's length covers 4
  // bytes beyond that data.
  return {
      {"UnknownElement", Doc("  <Interactoin ID=\"I\" Path=\"P\" Event=\"E\"/>\n"),
       "5:3: unknown element <Interactoin>"},
      {"UnknownAttribute", Doc("  <Interaction ID=\"I\" Path=\"P\" Event=\"E\" Color=\"red\"/>\n"),
       "5:3: unknown attribute Color on <Interaction>"},
      // Names that are a known name's beginning, or a known name and more:
      // told apart from it whole, whatever their first letters.
      {"AttributeKnownNameLonger",
       Doc("  <Interaction ID=\"I\" Path=\"P\" Event=\"E\" PathHexa=\"41\"/>\n"),
       "5:3: unknown attribute PathHexa on <Interaction>"},
      {"AttributeKnownNameShorter",
       Doc("  <Interaction ID=\"I\" Path=\"P\" Event=\"E\" EventHe=\"41\"/>\n"),
       "5:3: unknown attribute EventHe on <Interaction>"},
      {"AttributeKnownNamePlusText",
       Doc("  <Interaction ID=\"I\" Path=\"P\" Event=\"E\" IDx=\"41\"/>\n"),
       "5:3: unknown attribute IDx on <Interaction>"},
      {"AttributeOneLetter", Doc("  <Interaction ID=\"I\" Path=\"P\" Event=\"E\" V=\"1\"/>\n"),
       "5:3: unknown attribute V on <Interaction>"},
      {"AttributeLikeVersion", "<Record Versio=\"K7 1.0\"/>\n",
       "1:1: unknown attribute Versio on <Record>"},
      {"AttributeOtherCase", DataDoc("    <Data type=\"CHAR\" Value=\"x\"/>\n"),
       "6:5: unknown attribute type on <Data>"},
      {"UnknownType", DataDoc("    <Data Num=\"1\" Type=\"STRING\" Value=\"x\"/>\n"),
       "6:5: unknown Type \"STRING\" (a type is CHAR, SHORT, INT, LONG, UNSIGNED, FLOAT, DOUBLE, "
       "UCHAR, USHORT or ULONG, or ??? for an item of another code)"},
      {"MistypedType", DataDoc("    <Data Num=\"1\" Type=\"SHRT\" Value=\"1\"/>\n"),
       "6:5: unknown Type \"SHRT\"; did you mean SHORT? (a type is CHAR, SHORT, INT, LONG, "
       "UNSIGNED, FLOAT, DOUBLE, UCHAR, USHORT or ULONG, or ??? for an item of another code)"},
      {"BadNumber", DataDoc("    <Data Num=\"1\" Type=\"INT\" Value=\"12x\"/>\n"),
       "6:5: Value=\"12x\" is not an INT (a whole number from -2147483648 to 2147483647)"},
      {"NumberWithBlank", DataDoc("    <Data Num=\"1\" Type=\"INT\" Value=\" 12\"/>\n"),
       "6:5: Value=\" 12\" is not an INT (a whole number from -2147483648 to 2147483647)"},
      {"IntOutOfRange", DataDoc("    <Data Num=\"1\" Type=\"INT\" Value=\"2147483648\"/>\n"),
       "6:5: Value=\"2147483648\" is not an INT (a whole number from -2147483648 to 2147483647)"},
      {"ShortOutOfRange", DataDoc("    <Data Type=\"SHORT\" Value=\"40000\"/>\n"),
       "6:5: Value=\"40000\" is not a SHORT (a whole number from -32768 to 32767)"},
      {"NegativeUnsigned", DataDoc("    <Data Type=\"UNSIGNED\" Value=\"-1\"/>\n"),
       "6:5: Value=\"-1\" is not an UNSIGNED (a whole number from 0 to 4294967295)"},
      {"FloatOutOfRange", DataDoc("    <Data Type=\"FLOAT\" Value=\"1e39\"/>\n"),
       "6:5: Value=\"1e39\" is not a FLOAT (a finite decimal number within the float range)"},
      {"BadDouble", DataDoc("    <Data Type=\"DOUBLE\" Value=\"1.2.3\"/>\n"),
       "6:5: Value=\"1.2.3\" is not a DOUBLE (a finite decimal number within the double range)"},
      {"OddHexDigits", DataDoc("    <Data Type=\"UCHAR\" Value=\"414\" Format=\"BIN\"/>\n"),
       "6:5: Value: odd number of hexadecimal digits"},
      {"NotHex", DataDoc("    <Data Type=\"UCHAR\" Value=\"4G\" Format=\"BIN\"/>\n"),
       "6:5: Value: 'G' is not a hexadecimal digit"},
      {"UCharAsText", DataDoc("    <Data Type=\"UCHAR\" Value=\"AB\"/>\n"),
       "6:5: a UCHAR Value is given in hexadecimal, with Format=\"BIN\""},
      {"UnknownFormat", DataDoc("    <Data Type=\"CHAR\" Value=\"41\" Format=\"HEX\"/>\n"),
       "6:5: Format=\"HEX\" is not a format (BIN is)"},
      {"NumOutOfSequence", DataDoc("    <Data Num=\"1\" Type=\"INT\" Value=\"1\"/>\n"
                                   "    <Data Num=\"3\" Type=\"INT\" Value=\"2\"/>\n"),
       "7:5: Num=\"3\" is out of sequence: this is item 2 of its interaction"},
      {"MissingValue", DataDoc("    <Data Type=\"INT\"/>\n"), "6:5: a Data needs a Value"},
      {"CheckUnknownType", DataDoc("    <Data Num=\"1\" Type=\"???\" Value=\"???\"/>\n"),
       "6:5: a Data of type ??? does not carry its code and bytes: give them as "
       "Code=\"N\" and a hexadecimal Value with Format=\"BIN\""},
      {"CodeOfAKnownType",
       DataDoc("    <Data Type=\"???\" Code=\"3\" Value=\"01000000\" Format=\"BIN\"/>\n"),
       "6:5: Code=\"3\" is the type INT: write Type=\"INT\""},
      {"CodeOutOfRange",
       DataDoc("    <Data Type=\"???\" Code=\"256\" Value=\"\" Format=\"BIN\"/>\n"),
       "6:5: Code=\"256\" is not a type code from 0 to 255"},
      {"CodeWithTypeName", DataDoc("    <Data Type=\"INT\" Code=\"3\" Value=\"1\"/>\n"),
       "6:5: Code goes with Type=\"???\" only"},
      {"DataOutsideDatas", Doc("  <Interaction ID=\"I\" Path=\"P\" Event=\"E\">\n"
                               "    <Data Type=\"INT\" Value=\"1\"/>\n"
                               "  </Interaction>\n"),
       "6:5: <Data> is not allowed in <Interaction>"},
      {"TwoDatas", Doc("  <Interaction ID=\"I\" Path=\"P\" Event=\"E\">\n"
                       "    <Datas/>\n    <Datas/>\n  </Interaction>\n"),
       "7:5: an Interaction has one <Datas>"},
      {"MissingEvent", Doc("  <Interaction ID=\"I\" Path=\"P\"/>\n"),
       "5:3: an Interaction needs Event"},
      {"IdTwice", Doc("  <Interaction ID=\"I\" IDHex=\"49\" Path=\"P\" Event=\"E\"/>\n"),
       "5:3: an Interaction has ID or IDHex, not both"},
      {"BadIdHex", Doc("  <Interaction IDHex=\"4\" Path=\"P\" Event=\"E\"/>\n"),
       "5:3: IDHex: odd number of hexadecimal digits"},
      {"BlocWithoutTransaction", Doc("  <Interaction ID=\"I2\" Path=\"P\" BLOC=\"I1\" Event=\"E\"/>\n"),
       "5:3: BLOC=\"I1\" continues a transaction, but none is open here (an Interaction "
       "without BLOC starts one)"},
      {"BlocNamesAnotherInteraction",
       Doc("  <Interaction ID=\"I1\" Path=\"P\" Event=\"E\"/>\n"
           "  <Interaction ID=\"I3\" Path=\"P\" BLOC=\"I2\" Event=\"E\"/>\n"),
       "6:3: BLOC=\"I2\" does not name the first interaction of its transaction, \"I1\""},
      {"BlocOnFirstOfTransaction",
       Doc("  <Transaction>\n"
           "    <Interaction ID=\"I2\" Path=\"P\" BLOC=\"I1\" Event=\"E\"/>\n"
           "  </Transaction>\n"),
       "6:5: the first Interaction of a Transaction has no BLOC"},
      {"EmptyTransaction", Doc("  <Transaction>\n  </Transaction>\n"),
       "6:3: a Transaction holds at least one Interaction, End or Bloc"},
      {"EndIsNotCeob", Doc("  <Transaction>\n    <End ID=\"END\"/>\n  </Transaction>\n"),
       "6:5: End ID=\"END\" does not begin with CEOB"},
      {"EmptyBlock", Doc("  <Block Hex=\"\"/>\n"), "5:3: a <Block> holds at least one byte"},
      {"BlockWithoutHex", Doc("  <Block/>\n"), "5:3: <Block> needs its bytes in Hex"},
      {"TextInElement", Doc("  hello\n"), "5:1: text is not allowed in <Interactions>"},
      {"Doctype",
       "<?xml version=\"1.0\"?>\n<!DOCTYPE Record [\n<!ENTITY lol \"lol\">\n]>\n<Record/>\n",
       "2:18: a DOCTYPE is not accepted: the text form has no document type"},
      {"UndefinedEntity", Doc("  <Interaction ID=\"&lol;\" Path=\"P\" Event=\"E\"/>\n"),
       "5:3: undefined entity"},
      {"NotWellFormed", Doc("  <Interaction ID=\"I\" Path=\"P\" Event=\"E\">\n"),
       "6:3: mismatched tag"},
      {"CutShort", "<Record>\n<Source/>\n<Interactions>\n", "4:1: no element found"},
      {"WrongRoot", "<Records/>\n", "1:1: unknown element <Records>"},
      {"OtherRoot", "<Interactions/>\n", "1:1: the document element is <Record>, not <Interactions>"},
      {"RecordVersion", "<Record Version=\"K8 2.0\"/>\n",
       "1:1: Record Version=\"K8 2.0\" is not a version this tool reads (K7 1.0)"},
      {"InteractionsWithoutSource", "<Record>\n  <Interactions/>\n</Record>\n",
       "2:3: the Interactions need a Source (or Header) before them"},
      {"SourceAfterInteractions",
       "<Record>\n<Source/>\n<Interactions/>\n<Header Hex=\"41\"/>\n</Record>\n",
       "4:1: a Record has one Source or Header"},
      {"VendorLength", "<Record>\n<Source Vendor=\"QUILVERANTHOMIXEL&amp;CO\"/>\n</Record>\n",
       "2:1: Vendor=\"QUILVERANTHOMIXEL&CO\" is 20 bytes long; the header holds 17"},
      {"ToolLength", "<Record>\n<Source Tool=\"RECORDER\"/>\n</Record>\n",
       "2:1: Tool=\"RECORDER\" is 8 bytes long; the header holds 6"},
      {"VersionNotADigit", "<Record>\n<Source Version=\"10\"/>\n</Record>\n",
       "2:1: Version=\"10\" is not a single digit"},
      {"Version1WithDate", "<Record>\n<Source Version=\"1\" Date=\"05/03/2021\"/>\n</Record>\n",
       "2:1: a version 1 header has no date: leave Date out or empty"},
      {"LengthSizeZero", Doc("  <Block LengthSize=\"0\" Hex=\"41\"/>\n"),
       "5:3: LengthSize=\"0\" is not a number of bytes from 1 to 5"},
      {"LengthSizeSix", Doc("  <Transaction LengthSize=\"6\">\n    <End ID=\"CEOB\"/>\n"
                            "  </Transaction>\n"),
       "5:3: LengthSize=\"6\" is not a number of bytes from 1 to 5"},
      {"LengthSizeNotANumber", "<Record>\n<Source LengthSize=\"two\"/>\n</Record>\n",
       "2:1: LengthSize=\"two\" is not a number of bytes from 1 to 5"},
      {"LengthSizeWithBlank", "<Record>\n<Header LengthSize=\" 2\" Hex=\"41\"/>\n</Record>\n",
       "2:1: LengthSize=\" 2\" is not a number of bytes from 1 to 5"},
      {"LengthSizeOnAnInteraction",
       Doc("  <Interaction ID=\"I\" Path=\"P\" Event=\"E\" LengthSize=\"2\"/>\n"),
       "5:3: unknown attribute LengthSize on <Interaction>"},
      {"LengthSizeOnABloc", Doc("  <Transaction>\n    <Bloc LengthSize=\"2\" Hex=\"41\"/>\n"
                                "  </Transaction>\n"),
       "6:5: unknown attribute LengthSize on <Bloc>"},
      {"BlockLengthSizeTooShort",
       Doc("  <Block LengthSize=\"1\" Hex=\"" + std::string(256, 'A') + "\"/>\n"),
       "5:3: LengthSize=\"1\" is too short: the length of a block of 128 bytes takes at least 2"},
      {"HeaderLengthSizeTooShort",
       "<Record>\n<Header LengthSize=\"1\" Hex=\"" + std::string(400, '0') + "\"/>\n</Record>\n",
       "2:1: LengthSize=\"1\" is too short: the length of a block of 200 bytes takes at least 2"},
      {"SourceLengthSizeTooShort",
       "<Record>\n<Source LengthSize=\"1\" Date=\"" + std::string(100, 'd') +
           "\"/>\n</Record>\n",
       "2:1: LengthSize=\"1\" is too short: the length of a block of 178 bytes takes at least 2"},
      // Found at the end of the Transaction, told at its start tag.
      {"TransactionLengthSizeTooShort",
       Doc("  <Transaction LengthSize=\"1\">\n"
           "    <Bloc Hex=\"" + std::string(254, 'A') + "\"/>\n"
           "  </Transaction>\n"),
       "5:3: LengthSize=\"1\" is too short: the length of a block of 131 bytes takes at least 2"},
      {"DateTooLong", "<Record>\n<Source Date=\"" + std::string(256, 'd') + "\"/>\n</Record>\n",
       "2:1: Date is 256 bytes long; a header holds at most 255"},
  };
}

// Carries the parameter and nothing else; the scratch directory is made inside the test body, so
// each row starts with an empty one.
class BadInputs : public ::testing::TestWithParam<BadInput> {};

// Runs the real program on one row's document and checks all that can be seen from outside: exit
// status, both output streams and the directory it was told to write into.
TEST_P(BadInputs, LocatedErrorStatus2AndNoOutput) {
  const BadInput& b = GetParam();
  ScratchDir dir;
  // Kept in a variable because the same path is written, passed to the program and expected at the
  // front of the message.
  const std::string xml = dir / "in.xml";
  WriteFile(xml, b.document);
  RunResult r = BuildRecordFile(xml, dir / "out.rec");
  EXPECT_EQ(r.status, 2);
  // Compared as a whole, not searched, so a second error line, a different position or a missing
  // newline fails the row too.
  EXPECT_EQ(r.err, "vekrec build: " + xml + ":" + b.error + "\n");
  EXPECT_EQ(r.out, "");
  // The input was the only file put there, so this catches a partly written out.rec as well as a
  // temporary file under some other name.
  EXPECT_EQ(ListDir(dir.path()), std::vector<std::string>{"in.xml"});
}

// The lambda turns the row's name into the test's suffix, giving names such as
// Table/BadInputs.LocatedErrorStatus2AndNoOutput/UnknownElement, by which one row can be run alone
// with a filter. Without it the rows would be numbered, and the numbers would shift when a row is
// inserted.
INSTANTIATE_TEST_SUITE_P(Table, BadInputs, ::testing::ValuesIn(BadInputTable()),
                         [](const auto& info) { return std::string(info.param.name); });

// With "-" as the input there is no path to report, so <stdin> takes its place while line and
// column work as for a file: Bogus opens the second line, hence 2:1.
TEST(BadCommands, StandardInputIsNamedInTheError) {
  ScratchDir dir;
  RunResult r = RunProgram({TextFormProgram(), "build", "-", dir / "out.rec"}, "", {},
                           "<Record>\n<Bogus/>\n</Record>\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "vekrec build: <stdin>:2:1: unknown element <Bogus>\n");
  // The document came through the pipe, so here the directory must be wholly empty, without even
  // an input file.
  EXPECT_TRUE(ListDir(dir.path()).empty());
}

// The program never writes over a file, and says why.
TEST(BadCommands, ExistingOutputIsLeftAlone) {
  ScratchDir dir;
  WriteFile(dir / "in.xml", "<Record/>\n");
  // Known content, so that the check below can tell an untouched file from one truncated or
  // rewritten.
  WriteFile(dir / "out.rec", "precious");
  RunResult r = BuildRecordFile(dir / "in.xml", dir / "out.rec");
  // Refused, with the same status as vekrecord gives an existing target.
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "vekrec build: " + (dir / "out.rec") +
                       ": it exists and is never overwritten\n");
  EXPECT_EQ(ReadFile(dir / "out.rec"), "precious");
  // The extra parentheses are needed: the preprocessor does not treat braces as grouping, so the
  // comma between the names would split the macro's argument.
  EXPECT_EQ(ListDir(dir.path()), (std::vector<std::string>{"in.xml", "out.rec"}));
  // A folder of that name too.
  RunResult folder = BuildRecordFile(dir / "in.xml", dir.path());
  // The output path is the scratch directory itself, which exists. Only the status is checked for
  // it, not the wording.
  EXPECT_EQ(folder.status, 2);
  // And "-" is not standard output here.
  RunResult dash = RunProgram({TextFormProgram(), "build", "in.xml", "-"}, dir.path());
  // The program runs inside the scratch directory, so the relative in.xml is found, and a file
  // actually named "-" would be created there, where the last listing would show it.
  EXPECT_EQ(dash.status, 2);
  // Only the telling part of the message is looked for; the whole of it is printed if the search
  // fails.
  EXPECT_NE(dash.err.find("cannot go to standard output"), std::string::npos) << dash.err;
  EXPECT_EQ(ListDir(dir.path()), (std::vector<std::string>{"in.xml", "out.rec"}));
}

// A source that exists but is not a record is named as such (status 1), as
// vekrecord names it.
TEST(BadCommands, DumpOfSomethingThatIsNotARecord) {
  // Covers a file with no bytes to show and one whose first bytes can be quoted.
  ScratchDir dir;
  WriteFile(dir / "empty.rec", "");
  WriteFile(dir / "page.xml", "<Record/>\n");
  // The message quotes eight bytes at most here: page.xml holds ten, "<Record/>" and a newline,
  // and the quotation stops after the slash, 2F.
  const struct {
    const char* name;
    const char* start;  // what the message says of its first bytes
  } files[] = {{"empty.rec", "it is empty"},
               {"page.xml", "it begins with 3C 52 65 63 6F 72 64 2F (<Record/)"}};
  for (const auto& f : files) {
    RunResult r = DumpRecordFile(dir / f.name);
    EXPECT_EQ(r.status, 1);
    // A dump goes to standard output, so a refused source must leave nothing there that a reader
    // could take for the start of one.
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "vekrec dump: " + (dir / f.name) + ": is not a record file (" + f.start +
                         "; a record begins with 56 45 4B 4D 53 48 01 4C (VEKMSH.L))\n");
  }
}

// Checks how the command line itself is judged: missing words, surplus words and the two ways of
// asking for help. A last case has a correct command line but an input that does not exist.
TEST(BadCommands, CommandLine) {
  ScratchDir dir;
  struct Row {
    std::vector<std::string> args;
    int status;
    const char* said;  // in the error, or in the help on standard output
  };
  // None of the named files exist in the scratch directory, yet the rows with wrong word counts
  // expect status 2 and a message about the words. The complaint about the command line must
  // therefore win over one about an unreadable file, which gives status 1 below.
  const Row rows[] = {
      {{"build", "in.xml"}, 2,
       "vekrec build: OUT.rec is missing: give it after the options (see 'vekrec help build')\n"},
      {{"dump"}, 2,
       "vekrec dump: IN.rec is missing: give it after the options (see 'vekrec help dump')\n"},
      {{"dump", "a", "b"}, 2, "vekrec dump: a word too many: b (see 'vekrec help dump')\n"},
      {{"build", "a", "b", "c"}, 2, "vekrec build: a word too many: c (see 'vekrec help build')\n"},
      {{"help", "build"}, 0, "Usage: vekrec build [OPTIONS] IN.xml OUT.rec\n"},
      {{"dump", "--help"}, 0, "Usage: vekrec dump [OPTIONS] IN.rec\n"},
  };
  for (const Row& row : rows) {
    // Adds the arguments to a failure's report; without it, a failure in this loop would not say
    // which row it came from.
    SCOPED_TRACE(testing::PrintToString(row.args));
    RunResult r = RunVekrec(row.args, dir.path());
    EXPECT_EQ(r.status, row.status);
    // Status 0 marks a help row, whose text belongs on standard output; the other rows speak on
    // standard error. It is a search because the help may go on after its usage line.
    EXPECT_NE((row.status == 0 ? r.out : r.err).find(row.said), std::string::npos)
        << r.out << r.err;
  }
  // Neither a rejected command nor a request for help may create a file.
  EXPECT_TRUE(ListDir(dir.path()).empty());
  RunResult missing = BuildRecordFile(dir / "missing.xml", dir / "out.rec");
  // Status 1, not 2: the input could not be read at all, as opposed to being read and found wrong.
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "vekrec build: " + (dir / "missing.xml") +
                             ": cannot be read: No such file or directory\n");
  // The output path was valid this time, so this shows that an unreadable input leaves no empty
  // out.rec behind.
  EXPECT_TRUE(ListDir(dir.path()).empty());
}

}  // namespace
}  // namespace vektest
