// vekrec migrate through the program on small trees: each rule and each
// refusal with its edit list exactly, renames learned from re-recordings
// (agreeing, disagreeing, folders paired), the statuses, and the names the
// rules take for close.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "api/CloseNames.h"
#include "tests/suite/SuiteRun.h"
#include "tests/support/RecordFixture.h"

namespace vektest {
namespace {

using Paths = std::vector<std::string>;

// A record of one transaction, an interaction a path, each raising Click
// with its position as its one data item.
void WriteRecord(const std::string& file, const Paths& paths) {
  // Idents count from 1 and data from 0: the second path of a record becomes I2 with data item 1.
  // The data lets two interactions of one path be told apart, which the learning tests need when a
  // path occurs twice in a recording.
  std::vector<Interaction> interactions;
  for (std::size_t k = 0; k < paths.size(); ++k)
    interactions.push_back(
        {"I" + std::to_string(k + 1), paths[k], "Click", {IntItem(static_cast<int>(k))}});
  RecordBuilder r;
  r.Header().Transaction(interactions);
  r.WriteTo(file);
}

// Every list opens with a # line, so each migrate run also shows that such a line is not taken for
// a path: no expected edit list names it as a candidate.
std::string KnownFile(const Paths& paths) {
  std::string text = "# known\n";
  for (const std::string& p : paths) text += p + "\n";
  return text;
}

// One small tree before and after: records hold the paths that were recorded, known the paths of
// the application now. A path in records that known lacks is stale, and a known path that no
// record uses is new.
struct RuleCase {
  // Also becomes the test's name in gtest, so it must be unique in the table and made of letters
  // and digits only.
  const char* name;
  std::vector<Paths> records;  // suite/r1.rec, suite/r2.rec, ...
  Paths known;
  // The whole of standard output, # lines included, compared as one string. Wording, counts and
  // the order of edits are thus all fixed; the edits come in byte order of the old path, capitals
  // first, as Code, Item, Save, ok show.
  std::string edits;  // what migrate writes
  // In this table 0 means that every stale path got an edit, 3 that at least one is unresolved,
  // and 4 that no path was stale at all.
  int status;
};

// gtest finds this by argument lookup when it prints a parameter; without it a failure would show
// the struct as raw bytes.
void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }

// The fixture holds no state: each case builds its own scratch folder in the test body, so cases
// can run alone and in any order.
class MigrateRule : public testing::TestWithParam<RuleCase> {};

// Runs one row in two stages. The text that migrate writes is compared first; then, for a row of
// status 0, that same text is fed to apply and the result to check, so that an edit list which
// merely reads well but does not mend the records fails.
TEST_P(MigrateRule, WritesTheEditListExactly) {
  const RuleCase& c = GetParam();
  ScratchDir dir;
  std::filesystem::create_directories(dir / "suite");
  for (std::size_t k = 0; k < c.records.size(); ++k)
    WriteRecord(dir / ("suite/r" + std::to_string(k + 1) + ".rec"), c.records[k]);
  WriteFile(dir / "known.txt", KnownFile(c.known));
  // The program runs inside the scratch folder and gets relative names, so nothing it prints
  // depends on where that folder lies.
  const RunResult r = RunVekrec({"migrate", "--known-paths", "known.txt", "suite"}, dir.path());
  EXPECT_EQ(r.status, c.status) << r.err;
  // Unresolved paths are told in the # lines of standard output; even a run of status 3 leaves
  // standard error empty.
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, c.edits);
  // Status 3 leaves stale paths behind and status 4 gives no edit to apply, so the round trip
  // below would have nothing to prove for either.
  if (c.status != 0) return;
  // Every stale path had its counterpart: the list applied, nothing is stale.
  const RunResult applied =
      RunVekrec({"apply", "-f", "-", "--out", "migrated", "suite"}, dir.path(), r.out);
  // The list goes in on standard input exactly as migrate wrote it, so apply has to accept the #
  // lines between the edits as well.
  EXPECT_EQ(applied.status, 0) << applied.err;
  const RunResult check =
      RunVekrec({"check", "--known-paths", "known.txt", "migrated"}, dir.path());
  EXPECT_EQ(check.status, 0) << check.out;
  // The summary is the last line of check. For FolderRenamed, with two records, it must read
  // records 2, ok 2 and zeros after that, which also shows that the output folder received every
  // record of the suite.
  EXPECT_EQ(Lines(check.out).back(),
            "# records " + std::to_string(c.records.size()) + "\tok " +
                std::to_string(c.records.size()) +
                "\tdamaged 0\tdefects 0\tnot-a-record 0\tstale 0");
}

// FolderRenamed shows the counting: Colors occurs in both records and Fonts in one, so 2 stale
// paths make 3 interactions in 2 records. Main/Other/Colors is known too, but Main/Other has no
// Fonts, so only Main/Settings holds counterparts for both. Refusals keep their stale paths in the
// counts and give 0 edits. When adding a row, check the other rules against its known paths: one
// extra name can turn a proposal into a refusal, as Main/File/Save does in
// RefusedRulesThatDisagree.
const RuleCase kRuleCases[] = {
    {"FolderRenamed",
     {{"Main/Options/Colors", "Main/Options/Fonts", "Main/Other/X"}, {"Main/Options/Colors"}},
     {"Main/Settings/Colors", "Main/Settings/Fonts", "Main/Other/X", "Main/Other/Colors"},
     "# 2 stale paths in 3 interactions of 2 records: 1 edit fixes 3 interactions; 0 paths "
     "unresolved\n"
     "# Main/Options -> Main/Settings: fixes 3 interactions in 2 records; folder renamed: its 2 "
     "stale paths all have their counterparts under Main/Settings\n"
     "--path-prefix Main/Options replace-prefix Main/Options Main/Settings\n",
     0},
    // The edit is anchored: Main/Options/B holds Main/Opt's text and stays.
    {"FolderRenamedNotAPathThatHoldsItsText",
     {{"Main/Opt/A", "Main/Options/B", "Main/Opt"}},
     {"Main/Choice", "Main/Choice/A", "Main/Options/B"},
     "# 2 stale paths in 2 interactions of 1 record: 1 edit fixes 2 interactions; 0 paths "
     "unresolved\n"
     "# Main/Opt -> Main/Choice: fixes 2 interactions in 1 record; folder renamed: its 2 stale "
     "paths all have their counterparts under Main/Choice\n"
     "--path-prefix Main/Opt replace-prefix Main/Opt Main/Choice\n",
     0},
    // The folder itself is used too: its counterpart must be known as well.
    {"FolderMoved",
     {{"Main/Options/Colors", "Main/Options/Colors/Red", "Main/Options/Colors/Blue",
       "Main/Options/Size"}},
     {"Main/Options/Size", "Main/View/Colors", "Main/View/Colors/Red", "Main/View/Colors/Blue",
      "Main/Tint/Red", "Main/Tint/Blue"},
     "# 3 stale paths in 3 interactions of 1 record: 1 edit fixes 3 interactions; 0 paths "
     "unresolved\n"
     "# Main/Options/Colors -> Main/View/Colors: fixes 3 interactions in 1 record; folder moved: "
     "its 3 stale paths all have their counterparts under Main/View/Colors\n"
     "--path-prefix Main/Options/Colors replace-prefix Main/Options/Colors Main/View/Colors\n",
     0},
    {"LeafRenamedToACloseName",
     {{"Main/Dialog/Save", "Main/Dialog/ok", "Main/Dialog/Code", "Main/Dialog/Item",
       "Main/Dialog/Cancel"}},
     {"Main/Dialog/SaveButton", "Main/Dialog/OK", "Main/Dialog/PostCode", "Main/Dialog/Items",
      "Main/Dialog/Cancel"},
     "# 4 stale paths in 4 interactions of 1 record: 4 edits fix 4 interactions; 0 paths "
     "unresolved\n"
     "# Main/Dialog/Code -> Main/Dialog/PostCode: fixes 1 interaction in 1 record; leaf "
     "renamed: Main/Dialog holds one new sibling whose name is close (suffix)\n"
     "--path Main/Dialog/Code set-path Main/Dialog/PostCode\n"
     "# Main/Dialog/Item -> Main/Dialog/Items: fixes 1 interaction in 1 record; leaf renamed: "
     "Main/Dialog holds one new sibling whose name is close (singular and plural)\n"
     "--path Main/Dialog/Item set-path Main/Dialog/Items\n"
     "# Main/Dialog/Save -> Main/Dialog/SaveButton: fixes 1 interaction in 1 record; leaf "
     "renamed: Main/Dialog holds one new sibling whose name is close (prefix)\n"
     "--path Main/Dialog/Save set-path Main/Dialog/SaveButton\n"
     "# Main/Dialog/ok -> Main/Dialog/OK: fixes 1 interaction in 1 record; leaf renamed: "
     "Main/Dialog holds one new sibling whose name is close (letter case)\n"
     "--path Main/Dialog/ok set-path Main/Dialog/OK\n",
     0},
    {"LeafMoved",
     {{"Main/Toolbar/Print", "Main/Toolbar/Open"}},
     {"Main/Toolbar/Open", "Main/File/Print", "Main/File/Quit"},
     "# 1 stale path in 1 interaction of 1 record: 1 edit fixes 1 interaction; 0 paths "
     "unresolved\n"
     "# Main/Toolbar/Print -> Main/File/Print: fixes 1 interaction in 1 record; leaf moved: its "
     "name is known under one other folder only\n"
     "--path Main/Toolbar/Print set-path Main/File/Print\n",
     0},
    {"RefusedTwoCandidates",
     {{"Main/Dialog/Name", "Main/Dialog/OK"}},
     {"Main/Dialog/FirstName", "Main/Dialog/LastName", "Main/Dialog/OK"},
     "# 1 stale path in 1 interaction of 1 record: 0 edits fix 0 interactions; 1 path "
     "unresolved\n"
     "# unresolved Main/Dialog/Name (1 interaction in 1 record): 2 new siblings have close "
     "names: Main/Dialog/FirstName, Main/Dialog/LastName\n",
     3},
    // SaveButton was there before: Save was removed, not renamed.
    {"RefusedACandidateRecordingsUse",
     {{"Main/Dialog/Save"}, {"Main/Dialog/SaveButton"}},
     {"Main/Dialog/SaveButton", "Main/Dialog/OK"},
     "# 1 stale path in 1 interaction of 1 record: 0 edits fix 0 interactions; 1 path "
     "unresolved\n"
     "# unresolved Main/Dialog/Save (1 interaction in 1 record): the sibling with a close name "
     "is in use already: Main/Dialog/SaveButton\n",
     3},
    // Main/Box/OK is what Main/Dlg/OK becomes: Main/Win/OK did not move
    // there; it was renamed in its folder.
    {"LeafMovedNotOntoAFolderRenamed",
     {{"Main/Dlg/OK", "Main/Dlg/Name", "Main/Win/OK", "Main/Win/Cancel"}},
     {"Main/Box/OK", "Main/Box/Name", "Main/Win/OKButton", "Main/Win/Cancel"},
     "# 3 stale paths in 3 interactions of 1 record: 2 edits fix 3 interactions; 0 paths "
     "unresolved\n"
     "# Main/Dlg -> Main/Box: fixes 2 interactions in 1 record; folder renamed: its 2 stale "
     "paths all have their counterparts under Main/Box\n"
     "--path-prefix Main/Dlg replace-prefix Main/Dlg Main/Box\n"
     "# Main/Win/OK -> Main/Win/OKButton: fixes 1 interaction in 1 record; leaf renamed: "
     "Main/Win holds one new sibling whose name is close (prefix)\n"
     "--path Main/Win/OK set-path Main/Win/OKButton\n",
     0},
    {"RefusedARemovedWidget",
     {{"Main/Dialog/Help", "Main/Dialog/OK"}},
     {"Main/Dialog/OK", "Main/Dialog/Cancel"},
     "# 1 stale path in 1 interaction of 1 record: 0 edits fix 0 interactions; 1 path "
     "unresolved\n"
     "# unresolved Main/Dialog/Help (1 interaction in 1 record): no known path takes its "
     "place\n",
     3},
    {"RefusedRulesThatDisagree",
     {{"Main/Dialog/Save"}},
     {"Main/Dialog/SaveButton", "Main/File/Save"},
     "# 1 stale path in 1 interaction of 1 record: 0 edits fix 0 interactions; 1 path "
     "unresolved\n"
     "# unresolved Main/Dialog/Save (1 interaction in 1 record): the rules disagree: leaf "
     "renamed gives Main/Dialog/SaveButton; leaf moved gives Main/File/Save\n",
     3},
    {"RefusedTwoPathsOntoOne",
     {{"Main/Dialog/Item", "Main/Dialog/item"}},
     {"Main/Dialog/Items"},
     "# 2 stale paths in 2 interactions of 1 record: 0 edits fix 0 interactions; 2 paths "
     "unresolved\n"
     "# unresolved Main/Dialog/Item (1 interaction in 1 record): the rules make "
     "Main/Dialog/Item, Main/Dialog/item all Main/Dialog/Items\n"
     "# unresolved Main/Dialog/item (1 interaction in 1 record): the rules make "
     "Main/Dialog/Item, Main/Dialog/item all Main/Dialog/Items\n",
     3},
    {"RefusedTwoFolders",
     {{"Main/Old/A", "Main/Old/B"}},
     {"Main/New1/A", "Main/New1/B", "Main/New2/A", "Main/New2/B"},
     "# 2 stale paths in 2 interactions of 1 record: 0 edits fix 0 interactions; 2 paths "
     "unresolved\n"
     "# unresolved Main/Old/A (1 interaction in 1 record): 2 folders hold the counterpart of "
     "every stale path below Main/Old: Main/New1, Main/New2\n"
     "# unresolved Main/Old/B (1 interaction in 1 record): 2 folders hold the counterpart of "
     "every stale path below Main/Old: Main/New1, Main/New2\n",
     3},
    // Main/Dlg is gone, and Main/Box holds an OK too, but recordings use
    // it: Main/Box existed before, so it is not what Main/Dlg became.
    {"RefusedAFolderRecordingsUse",
     {{"Main/Dlg/OK", "Main/Box/Cancel"}},
     {"Main/Box/OK", "Main/Box/Cancel"},
     "# 1 stale path in 1 interaction of 1 record: 0 edits fix 0 interactions; 1 path "
     "unresolved\n"
     "# unresolved Main/Dlg/OK (1 interaction in 1 record): the one folder that holds the "
     "counterpart of every stale path below Main/Dlg, Main/Box, is used by recordings "
     "already\n",
     3},
    {"NothingStale",
     {{"Main/Dialog/OK"}, {"Main/Dialog/OK", "Main/Dialog/Cancel"}},
     {"Main/Dialog/OK", "Main/Dialog/Cancel"},
     "# no stale path: the 3 interactions of 2 records use only known paths\n",
     4},
};

// Without the name function gtest would number the cases, and inserting a row would shift the
// names of all rows after it.
INSTANTIATE_TEST_SUITE_P(Rules, MigrateRule, testing::ValuesIn(kRuleCases),
                         [](const testing::TestParamInfo<RuleCase>& info) {
                           return std::string(info.param.name);
                         });

// A scenario on the old application and again on the new one: the suite's
// record and the two recordings of it.
struct Scenario {
  ScratchDir dir;
  // Makes the three folders but writes only the suite's record and the known paths. A test writes
  // its recordings into old and new itself, and must do so before it runs migrate with --learn.
  explicit Scenario(const Paths& suite, const Paths& known) {
    std::filesystem::create_directories(dir / "suite");
    std::filesystem::create_directories(dir / "old");
    std::filesystem::create_directories(dir / "new");
    WriteRecord(dir / "suite/r1.rec", suite);
    WriteFile(dir / "known.txt", KnownFile(known));
  }
};

// Go and Submit share neither beginning nor end, so no rule about names can link them; only the
// two recordings can. The test goes from the plain refusal to learning from two files, then from
// two folders, and ends by applying the learned edit.
TEST(MigrateLearn, ARenameToAnUnrelatedName) {
  // The suite uses Go twice while each recording below holds one such step. That is why the
  // expected text speaks of 2 interactions fixed but of 1 aligned pair: the first number comes
  // from the suite, the second from the recordings.
  Scenario s({"Main/Start", "Main/Dialog/Go", "Main/Dialog/Go", "Main/End"},
             {"Main/Start", "Main/Dialog/Submit", "Main/End", "Main/Dialog/Help"});
  WriteRecord(s.dir / "old/a.rec", {"Main/Start", "Main/Dialog/Go", "Main/End"});
  WriteRecord(s.dir / "new/a.rec", {"Main/Start", "Main/Dialog/Submit", "Main/End"});
  // The control run: status 3 without --learn shows that the edit found below comes from the
  // recordings and not from a rule.
  const RunResult without =
      RunVekrec({"migrate", "--known-paths", "known.txt", "suite"}, s.dir.path());
  EXPECT_EQ(without.status, 3);
  // --learn takes two operands, the old recording first and the new one second; the suite to be
  // mended follows them.
  const RunResult r = RunVekrec({"migrate", "--known-paths", "known.txt", "--learn", "old/a.rec",
                                 "new/a.rec", "suite"},
                                s.dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "# 1 stale path in 2 interactions of 1 record: 1 edit fixes 2 interactions; 0 "
            "paths unresolved\n"
            "# Main/Dialog/Go -> Main/Dialog/Submit: fixes 2 interactions in 1 record; learned "
            "from recordings: 1 aligned pair agrees\n"
            "--path Main/Dialog/Go set-path Main/Dialog/Submit\n");

  // The folders, paired by the records' paths below them, teach the same;
  // a record with no counterpart is said and passed over.
  WriteRecord(s.dir / "old/only.rec", {"Main/Start"});
  // old/a.rec pairs with new/a.rec because both have the path a.rec below their folders; only.rec
  // exists under old alone.
  const RunResult folders =
      RunVekrec({"migrate", "--known-paths", "known.txt", "--learn", "old", "new", "suite"},
                s.dir.path());
  EXPECT_EQ(folders.status, 0) << folders.err;
  // The same text as from the two files: a folder run teaches one pair here, and the skipped
  // recording leaves no trace on standard output.
  EXPECT_EQ(folders.out, r.out);
  const RunResult applied =
      RunVekrec({"apply", "-f", "-", "--out", "migrated", "suite"}, s.dir.path(), r.out);
  EXPECT_EQ(applied.status, 0) << applied.err;
  const RunResult check =
      RunVekrec({"check", "--known-paths", "known.txt", "migrated"}, s.dir.path());
  // Status 0 from check means that both Go interactions now carry a path that the known list
  // holds.
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_EQ(folders.err,
            "vekrec migrate: old/only.rec: no record new/only.rec to learn from; passed over\n");
}

// Suite and known paths stay the same for all cases and only the recordings differ, so each
// refusal is caused by what was learned. Main/Dialog/Go must stay unresolved with exactly one
// reason given.
TEST(MigrateLearn, DisagreeingPairsProposeNothing) {
  struct Case {
    const char* name;
    Paths old_record, new_record;
    // Only the reason; the summary and the beginning of the unresolved line are the same for every
    // case and are added at the comparison.
    std::string unresolved;
  };
  // The data items are positions, which explains the pairs. In TwoTargets, Go with 1 meets Submit
  // with 1, and Go with 2 meets Send with 2. In OntoAPathRecordingsUse, Go stands at position 2 of
  // the old recording, and so does End in the shorter new one. GoNow is known throughout, so the
  // rule of close names has a candidate each time, yet it is mentioned only where the learned pair
  // itself holds up.
  const Case cases[] = {
      // The same old path becomes two new ones (aligned by their data).
      {"TwoTargets",
       {"Main/Start", "Main/Dialog/Go", "Main/Dialog/Go", "Main/End"},
       {"Main/Start", "Main/Dialog/Submit", "Main/Dialog/Send", "Main/End"},
       "learned pairs disagree: Main/Dialog/Send (1 pair), Main/Dialog/Submit (1 pair)"},
      // A learned rename against the rule of close names.
      {"AgainstARule",
       {"Main/Start", "Main/Dialog/Go", "Main/End"},
       {"Main/Start", "Main/Dialog/Submit", "Main/End"},
       "the rules disagree: leaf renamed gives Main/Dialog/GoNow; learned from "
       "recordings gives Main/Dialog/Submit"},
      // Gone was removed, and End, there before, did what Go did: the
      // pair that the alignment makes of Go and End is no rename.
      {"OntoAPathRecordingsUse",
       {"Main/Start", "Main/Dialog/Gone", "Main/Dialog/Go", "Main/End"},
       {"Main/Start", "Main/Dialog/Submit", "Main/End"},
       "learned Main/End, which recordings use already"},
      // Learned onto a path the known paths lack.
      {"OntoAnUnknownPath",
       {"Main/Start", "Main/Dialog/Go", "Main/End"},
       {"Main/Start", "Main/Dialog/Went", "Main/End"},
       "learned Main/Dialog/Went, which the known paths do not hold"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Went is left out of the known paths on purpose, since the last case needs a learned target
    // that they lack. Send must be in, or TwoTargets would mix two reasons for refusing.
    Scenario s({"Main/Start", "Main/Dialog/Go", "Main/End"},
               {"Main/Start", "Main/Dialog/Submit", "Main/Dialog/Send", "Main/Dialog/GoNow",
                "Main/End"});
    WriteRecord(s.dir / "old/a.rec", c.old_record);
    WriteRecord(s.dir / "new/a.rec", c.new_record);
    const RunResult r = RunVekrec({"migrate", "--known-paths", "known.txt", "--learn",
                                   "old/a.rec", "new/a.rec", "suite"},
                                  s.dir.path());
    // Recordings that cannot be used are no error of the run: it ends with 3, as any run does that
    // leaves a path unresolved.
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_EQ(r.out,
              "# 1 stale path in 1 interaction of 1 record: 0 edits fix 0 interactions; 1 path "
              "unresolved\n"
              "# unresolved Main/Dialog/Go (1 interaction in 1 record): " +
                  c.unresolved + "\n");
  }
}

// Two kinds of failure are kept apart: 2 for a command line that cannot be carried out as given, 1
// for a named file that cannot be read.
TEST(Migrate, RefusesWhatItCannotRead) {
  ScratchDir dir;
  std::filesystem::create_directories(dir / "suite");
  WriteRecord(dir / "suite/r1.rec", {"Main/OK"});
  WriteFile(dir / "known.txt", "Main/OK\n");
  struct Case {
    std::vector<std::string> args;
    int status;
    // Left empty where only the status is checked and the message is free to change.
    std::string err;
  };
  // The first case lacks --known-paths altogether. The last two name standard input twice, once
  // through --files-from and once as a record; whichever reader came first would leave nothing for
  // the other, so the run is refused.
  const Case cases[] = {
      {{"migrate", "suite"}, 2, ""},
      {{"migrate", "--known-paths", "none.txt", "suite"}, 1,
       "vekrec migrate: --known-paths none.txt: cannot be read\n"},
      {{"migrate", "--known-paths", "known.txt", "--learn", "suite/r1.rec", "missing.rec",
        "suite"},
       1, ""},
      {{"migrate", "--known-paths", "-", "--files-from", "-"}, 2,
       "vekrec migrate: --known-paths - and a - among the inputs both read standard input\n"},
      {{"migrate", "--known-paths", "-", "-"}, 2,
       "vekrec migrate: --known-paths - and a - among the inputs both read standard input\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    const RunResult r = RunVekrec(c.args, dir.path());
    EXPECT_EQ(r.status, c.status) << r.err;
    // No part of an edit list may come out of a refused run, since the output is meant to be piped
    // into apply.
    EXPECT_EQ(r.out, "");
    if (!c.err.empty()) {
      EXPECT_EQ(r.err, c.err);
    }
  }
}

// Pins down what counts as close. Everything here ignores letter case, and a pair that is merely
// similar, such as Open and Oven, is not close.
TEST(CloseNames, CaseBeginningEndAndPluralOnly) {
  using vek::suite::Closeness;
  struct Case {
    const char* a;
    const char* b;
    Closeness c;
  };
  // Items begins with Item and Boxes with Box, yet both are expected as plurals, so the plural is
  // preferred to the prefix. Entry and entries need the change from y to ies and differ in case as
  // well. Equal names give kNone because nothing was renamed, and A with AB gives kNone although
  // one begins the other: a single letter is too little to go by.
  const Case cases[] = {
      {"OK", "ok", Closeness::kCase},         {"Save", "SaveButton", Closeness::kPrefix},
      {"Code", "PostCode", Closeness::kSuffix}, {"save", "SaveAs", Closeness::kPrefix},
      {"Item", "Items", Closeness::kPlural},   {"Box", "Boxes", Closeness::kPlural},
      {"Entry", "entries", Closeness::kPlural}, {"Open", "Oven", Closeness::kNone},
      {"Name", "Name", Closeness::kNone},      {"A", "AB", Closeness::kNone},
      {"Colour", "Color", Closeness::kNone},   {"", "X", Closeness::kNone},
  };
  // Each pair is tried both ways round, as the answer must not depend on which name is the old
  // one.
  for (const Case& c : cases) {
    EXPECT_EQ(vek::suite::CloseNames(c.a, c.b), c.c) << c.a << " " << c.b;
    EXPECT_EQ(vek::suite::CloseNames(c.b, c.a), c.c) << c.b << " " << c.a;
  }
}

}  // namespace
}  // namespace vektest
