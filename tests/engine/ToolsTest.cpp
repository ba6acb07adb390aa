// Every tool end to end through vekrecord: which interactions it selects,
// its report lines in order, and what the target holds.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/engine/EngineTestSupport.h"

namespace enginetest {
namespace {

using vektest::CharItem;
using vektest::DoubleItem;
using vektest::FloatItem;
using vektest::IntItem;
using vektest::ShortItem;
using vektest::UCharItem;

// Two transactions of a small dialog session.
const Interaction kI1a{"I1", "Dlg/Name", "Activate", {CharItem("Smith"), IntItem(42)}};
// The path starts with the whole of Dlg/Name, so a tool that compares complete paths must pass
// over it, while one that looks for a text inside the path must take it.
const Interaction kI2{"I2", "Dlg/Name/Field", "Changed", {ShortItem(-2)}};
// Without items, a listing of this interaction ends at its Event line.
const Interaction kI3{"I3", "Dlg/OK", "Push", {}};
// Shares ident and path with kI1a, but not the event or the item types. Choosing by I1 or by
// Dlg/Name therefore hits both transactions, and position 2 is an INT in the first and a DOUBLE in
// the second.
const Interaction kI1b{"I1", "Dlg/Name", "Activate2", {UCharItem("AB"), DoubleItem(0.5)}};
// Main stands twice in the path and ab twice in the text, so a tool that replaced more than the
// first occurrence would give New/Dlg/New or XYcXY and fail its case.
const Interaction kI4{"I4", "Main/Dlg/Main", "Close", {FloatItem(1.5f), CharItem("abcab")}};
// Serves as the source of the tests here and also as the expected target wherever a run must leave
// the record as it was. Report lines are expected in this order, so moving an interaction means
// reordering the texts below.
const std::vector<Transaction> kSession = {{kI1a, kI2, kI3}, {kI1b, kI4}};

// Builds an expected interaction from one of the constants. The first parameter is a copy, so the
// shared constant stays as it is. An empty argument means "keep the old value", which is why this
// helper cannot express an emptied path, event or item list; the ident is not changeable here
// either.
Interaction With(Interaction i, const std::string& path, const std::string& event,
                 std::vector<vektest::Item> data) {
  if (!path.empty()) i.path = path;
  if (!event.empty()) i.event = event;
  // The list is replaced as a whole, so a caller that changes one item has to repeat the others,
  // as in {CharItem("Smith"), IntItem(7)}.
  if (!data.empty()) i.data = std::move(data);
  return i;
}

// Filled by position in the tables below, so the order of the fields matters. The status comes
// last and defaults to 0, which lets the successful cases leave it out.
struct ToolCase {
  const char* name;
  std::vector<std::string> args;  // the tool and its arguments
  // RunCases puts the empty line in front itself; an empty text here thus stands for an output of
  // just "\n".
  std::string out;                // standard output after the source's empty line
  // The target's transactions; none for the tools without a target.
  std::optional<std::vector<Transaction>> target;
  // 4 when no interaction met the tool's condition (the target is still
  // written).
  int status = 0;
};

// Runs the cases one after the other, independent of each other: the folder is new in each pass,
// so no target from an earlier case can be in the way or be compared by mistake.
void RunCases(const std::vector<ToolCase>& cases) {
  for (const ToolCase& c : cases) {
    SCOPED_TRACE(c.name);
    vektest::ScratchDir dir;
    WriteRecord(dir / "source.rec", kSession);
    // The tool option last, so that an optional argument left out stays
    // absent instead of taking the next word.
    std::vector<std::string> args = {"-s", dir / "source.rec"};
    // Without an expected target no -d is passed at all, so the tool has no file name to write to.
    if (c.target) args.insert(args.end(), {"-d", dir / "target.rec"});
    args.insert(args.end(), c.args.begin(), c.args.end());
    vektest::RunResult r = Vekrecord(args);
    EXPECT_EQ(r.status, c.status) << r.err;
    // Holds for the cases with status 4 too: finding no interaction is told by the status alone,
    // not by a message.
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "\n" + c.out);
    if (!c.target) {
      // The folder must still hold the source and nothing else, which would show a stray target or
      // a temporary file left behind.
      EXPECT_EQ(vektest::ListDir(dir.path()), std::vector<std::string>{"source.rec"});
      continue;
    }
    // The expected transactions go through the same writer as the source, and both files are then
    // compared as dumps. A case thus lists plain interactions instead of bytes. The file is
    // written after the run, so the program never sees it.
    WriteRecord(dir / "expected.rec", *c.target);
    EXPECT_EQ(DumpInteractions(dir / "target.rec"), DumpInteractions(dir / "expected.rec"));
  }
}

TEST(Tools, FindPathAndFindCmdListOnStandardOutputOnly) {
  // Dlg is part of all five paths but equal to none, hence the 4 from -FindPath. The -FindCmd
  // listings carry a Path line because the text may match different paths, as Name does with
  // Dlg/Name and Dlg/Name/Field.
  RunCases({
      {"-FindPath: whole paths only, no path line",
       {"-FindPath", "Dlg/Name"},
       "## Path found for interaction : \n   ID=I1\n   Event=Activate\n"
       "   Data Num=1 Type=CHAR Value=Smith\n   Data Num=2 Type=INT Value=42\n"
       "## Path found for interaction : \n   ID=I1\n   Event=Activate2\n"
       "   Data Num=1 Type=UCHAR Value=AB\n   Data Num=2 Type=DOUBLE Value=0.5\n",
       std::nullopt},
      {"-FindPath: nothing found", {"-FindPath", "Dlg"}, "", std::nullopt, 4},
      {"-FindCmd: nothing found", {"-FindCmd", "Nowhere"}, "", std::nullopt, 4},
      {"-FindCmd: paths that contain the text; the next one stays quiet",
       {"-FindCmd", "Name"},
       "   Path=Dlg/Name\n   ID=I1\n   Event=Activate\n"
       "   Data Num=1 Type=CHAR Value=Smith\n   Data Num=2 Type=INT Value=42\n"
       "   Path=Dlg/Name/Field\n   ID=I2\n   Event=Changed\n"
       "   Data Num=1 Type=SHORT Value=-2\n"
       "   Path=Dlg/Name\n   ID=I1\n   Event=Activate2\n"
       "   Data Num=1 Type=UCHAR Value=AB\n   Data Num=2 Type=DOUBLE Value=0.5\n",
       std::nullopt},
      {"-FindCmd: an empty text lists every interaction",
       {"-FindCmd", ""},
       "   Path=Dlg/Name\n   ID=I1\n   Event=Activate\n"
       "   Data Num=1 Type=CHAR Value=Smith\n   Data Num=2 Type=INT Value=42\n"
       "   Path=Dlg/Name/Field\n   ID=I2\n   Event=Changed\n"
       "   Data Num=1 Type=SHORT Value=-2\n"
       "   Path=Dlg/OK\n   ID=I3\n   Event=Push\n"
       "   Path=Dlg/Name\n   ID=I1\n   Event=Activate2\n"
       "   Data Num=1 Type=UCHAR Value=AB\n   Data Num=2 Type=DOUBLE Value=0.5\n"
       "   Path=Main/Dlg/Main\n   ID=I4\n   Event=Close\n"
       "   Data Num=1 Type=FLOAT Value=1.5\n   Data Num=2 Type=CHAR Value=abcab\n",
       std::nullopt},
  });
}

TEST(Tools, PathAndEventChanges) {
  // Expected twice in the first case, once for I1 in each transaction, since the report does not
  // mention the event that tells the two apart.
  const std::string change_i1 =
      "## Change path at interaction ID=I1\n  Old path = Dlg/Name\n"
      "  New path = New/Name\n";
  // In the targets the outer braces make the optional, the next ones the list of transactions and
  // the inner ones a transaction. With an ident, path and ident must both fit: Dlg/Name exists,
  // but not under I2, so that run ends with 4. Writing Dlg/OK over itself alters nothing, yet
  // reports and ends with 0.
  RunCases({
      {"-ChangePath: equal paths only, in every transaction",
       {"-ChangePath", "Dlg/Name", "New/Name"},
       change_i1 + change_i1,
       {{{With(kI1a, "New/Name", "", {}), kI2, kI3},
         {With(kI1b, "New/Name", "", {}), kI4}}}},
      {"-ChangePath with an ident",
       {"-ChangePath", "Dlg/OK", "Dlg/Done", "I3"},
       "## Change path at interaction ID=I3\n  Old path = Dlg/OK\n"
       "  New path = Dlg/Done\n",
       {{{kI1a, kI2, With(kI3, "Dlg/Done", "", {})}, {kI1b, kI4}}}},
      {"-ChangePath: the path under another ident stays",
       {"-ChangePath", "Dlg/Name", "X", "I2"}, "", kSession, 4},
      {"-ChangePath to the same path still counts as a change",
       {"-ChangePath", "Dlg/OK", "Dlg/OK"},
       "## Change path at interaction ID=I3\n  Old path = Dlg/OK\n"
       "  New path = Dlg/OK\n",
       kSession},
      {"-ChangeSubPath: the first occurrence of the text",
       {"-ChangeSubPath", "Main", "New"},
       "## Change subpath at interaction ID=I4\n  Old path = Main/Dlg/Main\n"
       "  New path = New/Dlg/Main\n",
       {{{kI1a, kI2, kI3}, {kI1b, With(kI4, "New/Dlg/Main", "", {})}}}},
      {"-ChangeSubPath: paths without the text stay, silently",
       {"-ChangeSubPath", "Nowhere", "X"}, "", kSession, 4},
      {"-ChangeEvent",
       {"-ChangeEvent", "I3", "Clicked"},
       "## Change event at interaction ID=I3\n   Old event = Push\n"
       "   New event = Clicked\n",
       {{{kI1a, kI2, With(kI3, "", "Clicked", {})}, {kI1b, kI4}}}},
      {"-ChangeEvent: an ident nobody has",
       {"-ChangeEvent", "I9", "X"}, "", kSession, 4},
  });
}

TEST(Tools, DataChanges) {
  // The strings with an explicit length, 6 for XYcab and 3 for ZB, count the closing NUL, which a
  // plain literal would lose. The searches respect case: ab does not hit the AB of I1, nor A the
  // abcab of I4. The value -32768 must be taken as data although it starts with a dash like an
  // option.
  RunCases({
      {"-ChangeData: the position among the ident's items, each type its own",
       {"-ChangeData", "I1", "2", "7"},
       "## Change data at interaction ID=I1\n   Position=2 Type=INT\n"
       "   New data value=7\n   Old data value=42\n"
       "## Change data at interaction ID=I1\n   Position=2 Type=DOUBLE\n"
       "   New data value=7\n   Old data value=0.5\n",
       {{{With(kI1a, "", "", {CharItem("Smith"), IntItem(7)}), kI2, kI3},
         {With(kI1b, "", "", {UCharItem("AB"), DoubleItem(7.0)}), kI4}}}},
      {"-ChangeData: CHAR and UCHAR take the text; UCHAR is labelled CHAR",
       {"-ChangeData", "I1", "1", "Jones"},
       "## Change data at interaction ID=I1\n   Position=1 Type=CHAR\n"
       "   New data value=Jones\n   Old data value=Smith\n"
       "## Change data at interaction ID=I1\n   Position=1 Type=CHAR\n"
       "   New data value=Jones\n   Old data value=A\n",
       {{{With(kI1a, "", "", {CharItem("Jones"), IntItem(42)}), kI2, kI3},
         {With(kI1b, "", "", {UCharItem("Jones"), DoubleItem(0.5)}), kI4}}}},
      {"-ChangeData: FLOAT shows the float",
       {"-ChangeData", "I4", "1", "0.1"},
       "## Change data at interaction ID=I4\n   Position=1 Type=FLOAT\n"
       "   New data value=0.1\n   Old data value=1.5\n",
       {{{kI1a, kI2, kI3},
         {kI1b, With(kI4, "", "", {FloatItem(0.1f), CharItem("abcab")})}}}},
      {"-ChangeData: SHORT takes the ends of its range, shows the text",
       {"-ChangeData", "I2", "1", "-32768"},
       "## Change data at interaction ID=I2\n   Position=1 Type=SHORT\n"
       "   New data value=-32768\n   Old data value=-2\n",
       {{{kI1a, With(kI2, "", "", {ShortItem(-32768)}), kI3}, {kI1b, kI4}}}},
      {"-ChangeData: past the last item", {"-ChangeData", "I1", "3", "5"}, "", kSession, 4},
      {"-ChangeData: an ident nobody has", {"-ChangeData", "I9", "1", "5"}, "", kSession, 4},
      {"-ChangeDataString: CHAR items, the first occurrence, a NUL behind",
       {"-ChangeDataString", "ab", "XY"},
       "## Change data at interaction ID=I4\n   Position=2 Type=CHAR\n"
       "   New data value=XYcab\n   Old data value=abcab\n",
       {{{kI1a, kI2, kI3},
         {kI1b, With(kI4, "", "", {FloatItem(1.5f), CharItem(std::string("XYcab\0", 6))})}}}},
      {"-ChangeDataString: UCHAR items",
       {"-ChangeDataString", "A", "Z"},
       "## Change data at interaction ID=I1\n   Position=1 Type=UNSIGNED CHAR\n"
       "   New data value=ZB\n   Old data value=A\n",
       {{{kI1a, kI2, kI3},
         {With(kI1b, "", "", {UCharItem(std::string("ZB\0", 3)), DoubleItem(0.5)}), kI4}}}},
      {"-ChangeDataString: a text no item holds",
       {"-ChangeDataString", "Nowhere", "Z"}, "", kSession, 4},
  });
}

TEST(Tools, Deletions) {
  // Deleting I1 takes one interaction out of each transaction, and the remaining ones must stay in
  // their own transaction instead of being merged. In the second case I2 goes as well, because
  // Name is also inside Dlg/Name/Field.
  RunCases({
      {"-Delete: every interaction of the ident, no data lines",
       {"-Delete", "I1"},
       "## Interaction deleted ID=I1\n   Path=Dlg/Name\n   Event=Activate\n"
       "## Interaction deleted ID=I1\n   Path=Dlg/Name\n   Event=Activate2\n",
       {{{kI2, kI3}, {kI4}}}},
      {"-DeleteSubPath: with data lines",
       {"-DeleteSubPath", "Name"},
       "## Interaction deleted ID=I1\n   Path=Dlg/Name\n   Event=Activate\n"
       "   Data Num=1 Type=CHAR Value=Smith\n   Data Num=2 Type=INT Value=42\n"
       "## Interaction deleted ID=I2\n   Path=Dlg/Name/Field\n   Event=Changed\n"
       "   Data Num=1 Type=SHORT Value=-2\n"
       "## Interaction deleted ID=I1\n   Path=Dlg/Name\n   Event=Activate2\n"
       "   Data Num=1 Type=UCHAR Value=AB\n   Data Num=2 Type=DOUBLE Value=0.5\n",
       {{{kI3}, {kI4}}}},
      {"-Delete: an ident nobody has", {"-Delete", "I9"}, "", kSession, 4},
      {"-DeleteSubPath: a text no path holds", {"-DeleteSubPath", "Nowhere"}, "",
       kSession, 4},
  });
}

// -DeleteSubPath with an empty text removes everything: a target without
// any transaction block.
TEST(Tools, DeleteSubPathWithEmptyTextLeavesNoTransaction) {
  vektest::ScratchDir dir;
  WriteRecord(dir / "source.rec", kSession);
  // Called directly, not through RunCases, with the tool in front. That order works since
  // -DeleteSubPath has its argument, even though it is empty.
  vektest::RunResult r =
      Vekrecord({"-DeleteSubPath", "", "-s", dir / "source.rec", "-d", dir / "t.rec"});
  // An empty text is found in any path, so the condition was met and the status is 0, not 4,
  // although no interaction is left.
  EXPECT_EQ(r.status, 0) << r.err;
  // Compared with literal text, so the result does not depend on how WriteRecord treats an empty
  // list of transactions.
  EXPECT_EQ(DumpInteractions(dir / "t.rec"), "<Interactions>\n</Interactions>\n</Record>\n");
}

}  // namespace
}  // namespace enginetest
