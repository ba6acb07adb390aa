// vekrec paths, check --known-paths and grep --stale through the program,
// on small suites built by the fixture: the lists exactly, their JSON, the
// known-paths file that paths writes read back by check, and the statuses.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/FuzzTargets.h"
#include "tests/suite/SuiteRun.h"
#include "tests/support/RecordFixture.h"

namespace vektest {
namespace {

// suite/a.rec: two transactions; suite/b/c.rec: one.
void WriteSuite(const ScratchDir& dir) {
  std::filesystem::create_directories(dir / "suite/b");
  RecordBuilder a;
  // Main/Dialog/OK occurs twice in this record and once more in c.rec under another event. That
  // gives it 3 interactions in 2 records, so a mix-up of the two counts shows.
  a.Header()
      .Transaction({{"I1", "Main/Dialog/OK", "Click", {CharItem("Doe")}},
                    {"I2", "Main/Dialog/Name", "Changed", {CharItem("Jane")}},
                    {"I3", "Main/Dialog/OK", "Click", {}}})
      .Transaction({{"I4", "Main/Options/Colors", "Open", {}}});
  a.WriteTo(dir / "suite/a.rec");
  RecordBuilder c;
  // Main/Dialg/Save lacks one letter of the known Main/Dialog/Save and Main/Dialog/Saves has one
  // too many, which gives the stale checks two near misses with the same nearest path.
  c.Header().Transaction({{"J1", "Main/Dialog/OK", "Changed", {}},
                          {"J2", "Main/Dialg/Save", "Click", {}},
                          {"J3", "Main/Dialog/Saves", "Click", {}}});
  c.WriteTo(dir / "suite/b/c.rec");
}

TEST(Paths, EachPathWithItsInteractionsAndRecords) {
  ScratchDir dir;
  WriteSuite(dir);
  const RunResult r = RunVekrec({"paths", "suite"}, dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "Main/Dialg/Save\t1\t1\n"
            "Main/Dialog/Name\t1\t1\n"
            "Main/Dialog/OK\t3\t2\n"
            "Main/Dialog/Saves\t1\t1\n"
            "Main/Options/Colors\t1\t1\n");

  // With events, the row for Main/Dialog/OK splits in two: its 3 interactions become 1 Changed
  // from c.rec and 2 Click, both from a.rec, so each row counts 1 record.
  const RunResult e = RunVekrec({"paths", "--events", "suite"}, dir.path());
  EXPECT_EQ(e.status, 0) << e.err;
  EXPECT_EQ(e.out,
            "Main/Dialg/Save\tClick\t1\t1\n"
            "Main/Dialog/Name\tChanged\t1\t1\n"
            "Main/Dialog/OK\tChanged\t1\t1\n"
            "Main/Dialog/OK\tClick\t2\t1\n"
            "Main/Dialog/Saves\tClick\t1\t1\n"
            "Main/Options/Colors\tOpen\t1\t1\n");

  const RunResult j = RunVekrec({"paths", "--json", "--events", "suite"}, dir.path());
  EXPECT_EQ(j.status, 0) << j.err;
  const std::vector<std::string> lines = Lines(j.out);
  // Six path and event rows plus the summary. The check is fatal because the indexes 3 and 6 below
  // would otherwise run past the end.
  ASSERT_EQ(lines.size(), 7u);
  // Both sides are parsed before they are compared, so the order of keys and the spacing are free
  // to change. Index 3 is the fourth row of the text list above.
  EXPECT_EQ(nlohmann::json::parse(lines[3]),
            nlohmann::json::parse(R"({"kind":"path","path":"Main/Dialog/OK","event":"Click",)"
                                  R"("interactions":2,"records":1})"));
  // The 7 interactions are 4 from a.rec and 3 from c.rec, and also the sum of the six rows:
  // 1+1+1+2+1+1.
  EXPECT_EQ(nlohmann::json::parse(lines[6]),
            nlohmann::json::parse(
                R"({"kind":"summary","records":2,"interactions":7,"path_events":6})"));
}

TEST(Paths, Statuses) {
  ScratchDir dir;
  WriteSuite(dir);
  std::filesystem::create_directories(dir / "empty");
  RecordBuilder cut;
  cut.Header().Transaction({{"K1", "Main/Cut", "Click", {}}});
  std::string bytes = cut.Bytes();
  // Only the tail goes, so the file still starts as a record does. It is expected to give status
  // 3, where note.txt, which was never a record, gives 1.
  bytes.resize(bytes.size() - 3);
  WriteFile(dir / "cut.rec", bytes);
  WriteFile(dir / "note.txt", "not a record");

  struct Case {
    std::vector<std::string> args;
    int status;
  };
  // One bad argument is enough for status 1, even next to a suite that reads well. A folder with
  // no records in it is no failure but has its own status, 4.
  const Case cases[] = {
      {{"empty"}, 4},
      {{"suite", "note.txt"}, 1},
      {{"suite", "missing"}, 1},
      {{"cut.rec"}, 3},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"paths"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult r = RunVekrec(args, dir.path());
    EXPECT_EQ(r.status, c.status) << c.args[0] << r.err;
  }
}

// What paths writes is a known-paths file: the paths read back byte for
// byte, tabs, backslashes and a leading '#' included, so that check finds
// nothing stale in the records it was taken from.
TEST(KnownPaths, WhatPathsListsReadsBack) {
  ScratchDir dir;
  RecordBuilder odd;
  // A tab separates the columns of the listing, a newline ends its line and a leading '#' starts a
  // comment in a known-paths file, so each of these paths would be misread if it were written raw.
  odd.Header().Transaction({{"I1", "Main\\Win\tTab", "Click", {}},
                            {"I2", "#Hash/Key", "Click", {}},
                            {"I3", "Main/Line\nEnd", "Click", {}}});
  odd.WriteTo(dir / "odd.rec");
  const RunResult paths = RunVekrec({"paths", "odd.rec"}, dir.path());
  ASSERT_EQ(paths.status, 0) << paths.err;
  // The output is saved unchanged, count columns included, so check has to take the path alone
  // from each line.
  WriteFile(dir / "known.txt", paths.out);
  const RunResult check = RunVekrec({"check", "--known-paths", "known.txt", "odd.rec"}, dir.path());
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  EXPECT_EQ(check.out,
            "odd.rec\tok\t1\t3\n"
            "# records 1\tok 1\tdamaged 0\tdefects 0\tnot-a-record 0\tstale 0\n");
}

// A file written by the application: one path a line, comments and blank
// lines passed over, every other line taken as it is.
const char kKnown[] =
    "# the paths of release 2\n"
    "Main/Dialog/OK\n"
    "\n"
    "Main/Dialog/Name\n"
    "Main/Dialog/Save\n"
    "Main/Settings/Colors\n";

TEST(KnownPaths, CheckListsStaleInteractionsWithTheNearestKnownPath) {
  ScratchDir dir;
  WriteSuite(dir);
  WriteFile(dir / "known.txt", kKnown);
  const RunResult r = RunVekrec({"check", "--known-paths", "known.txt", "suite"}, dir.path());
  // Both records are ok and undamaged, so the stale interactions alone bring about status 3.
  EXPECT_EQ(r.status, 3) << r.err;
  // Each stale line follows its record's line and gives the transaction counted from 1: I4 is in
  // the second, hence 2. The nearest path is a last column that is left out when none is close
  // enough, as for Main/Options/Colors.
  EXPECT_EQ(r.out,
            "suite/a.rec\tok\t2\t4\n"
            "suite/a.rec\tstale\t2\tI4\tMain/Options/Colors\n"
            "suite/b/c.rec\tok\t1\t3\n"
            "suite/b/c.rec\tstale\t1\tJ2\tMain/Dialg/Save\tMain/Dialog/Save\n"
            "suite/b/c.rec\tstale\t1\tJ3\tMain/Dialog/Saves\tMain/Dialog/Save\n"
            "# records 2\tok 2\tdamaged 0\tdefects 0\tnot-a-record 0\tstale 3\n");

  const RunResult j =
      RunVekrec({"check", "--json", "--known-paths", "known.txt", "suite"}, dir.path());
  EXPECT_EQ(j.status, 3);
  const std::vector<std::string> lines = Lines(j.out);
  ASSERT_EQ(lines.size(), 6u);
  // The lines are a.rec, I4, c.rec, J2, J3 and the summary, so index 3 is J2.
  EXPECT_EQ(nlohmann::json::parse(lines[3]),
            nlohmann::json::parse(R"({"kind":"stale","record":"suite/b/c.rec","transaction":1,)"
                                  R"("ident":"J2","path":"Main/Dialg/Save",)"
                                  R"("nearest":"Main/Dialog/Save"})"));
  EXPECT_EQ(nlohmann::json::parse(lines[5])["stale"], 3);

  // Without --known-paths the lines and the summary are as they were.
  const RunResult plain = RunVekrec({"check", "suite"}, dir.path());
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(Lines(plain.out).back(),
            "# records 2\tok 2\tdamaged 0\tdefects 0\tnot-a-record 0");

  // A list that can't be read must stop the command. Taken as an empty list, it would make every
  // interaction stale.
  const RunResult missing = RunVekrec({"check", "--known-paths", "none.txt", "suite"}, dir.path());
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "vekrec check: --known-paths none.txt: cannot be read\n");
}

TEST(KnownPaths, GrepStaleListsTheSameInteractions) {
  ScratchDir dir;
  WriteSuite(dir);
  WriteFile(dir / "known.txt", kKnown);
  const RunResult r = RunVekrec({"grep", "--stale", "known.txt", "suite"}, dir.path());
  // Finding stale interactions is success for grep, status 0, where check gives 3 for the same
  // suite and list.
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "suite/a.rec\t2\tI4\tMain/Options/Colors\tOpen\n"
            "suite/b/c.rec\t1\tJ2\tMain/Dialg/Save\tClick\n"
            "suite/b/c.rec\t1\tJ3\tMain/Dialog/Saves\tClick\n");

  const RunResult l = RunVekrec({"grep", "-l", "--stale", "known.txt", "suite/a.rec", "suite/b"},
                                dir.path());
  EXPECT_EQ(l.status, 0) << l.err;
  // c.rec holds two stale interactions but is named once.
  EXPECT_EQ(l.out, "suite/a.rec\nsuite/b/c.rec\n");

  // From standard input, with the paths of every record known: nothing.
  const RunResult all = RunVekrec({"paths", "suite"}, dir.path());
  const RunResult none = RunVekrec({"grep", "--stale", "-", "suite"}, dir.path(), all.out);
  EXPECT_EQ(none.status, 4) << none.err;
  EXPECT_EQ(none.out, "");
}

// The known-paths fuzz target over its committed corpus (it aborts where a
// promise is broken).
TEST(KnownPaths, FuzzCorpusHoldsItsPromises) {
  const std::filesystem::path folder =
      std::filesystem::path(VEK_SOURCE_DIR) / "fuzz/corpus/known_paths";
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string s = ReadFile(entry.path());
    // There is no expectation here: a broken promise aborts the whole test program, so the entry
    // that caused it is the last one read.
    vekfuzz::KnownPaths(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
  }
}

}  // namespace
}  // namespace vektest
