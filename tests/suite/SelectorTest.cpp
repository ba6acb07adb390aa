// Selectors and the edits that need no ident, through the program on
// generated records: what each selector word selects, alone and combined;
// grep listing exactly what an edit with the same selector touches; the
// copies of insert-before and insert-after where they belong; malformed
// lists refused before any record is read; paths of a megabyte.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "api/PathGlob.h"
#include "api/PathRegex.h"
#include "tests/suite/SuiteRun.h"
#include "tests/support/RecordFixture.h"

namespace vektest {
namespace {

using Words = std::vector<std::string>;
using Set = std::set<std::string>;

// A word as an edit list reads it back.
std::string Quote(const std::string& word) {
  // A single quote inside the word closes the quoted run, stands as an escaped quote, and opens
  // the run again: it's becomes 'it'\''s'. An empty word becomes '', so it still reads back as a
  // word instead of vanishing.
  std::string q = "'";
  for (const char c : word) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

std::string Line(const Words& words) {
  // An empty line marks the first word. That test holds because Quote gives at least two
  // characters even for an empty word, so after the first word the line is never empty and the
  // joining space is never missed.
  std::string line;
  for (const std::string& w : words) line += (line.empty() ? "" : " ") + Quote(w);
  return line;
}

// "RECORD TRANSACTION IDENT" of every line of grep (or of apply, without
// its summary).
Set Picks(const std::string& out) {
  // A set, so an interaction that apply reports in several change lines counts once, and the order
  // of the output does not matter. The two commands print different columns after the third;
  // dropping those is what lets their outputs be compared.
  Set picks;
  for (const std::string& line : Lines(out)) {
    // Lines that begin with # are comment lines of the output and name no interaction; left in,
    // they would become picks that no expected set holds.
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    std::string record, transaction, ident;
    std::getline(in, record, '\t');
    std::getline(in, transaction, '\t');
    std::getline(in, ident, '\t');
    // The line a.rec, 1, A1, event and so on, split at its tabs, gives "a.rec 1 A1", the same form
    // that Where builds.
    picks.insert(record + " " + transaction + " " + ident);
  }
  return picks;
}

// The suite: a record where the selectors find several interactions, one
// where they find one, one where they find hardly any.
void WriteSuite(const ScratchDir& dir) {
  RecordBuilder a;
  // A5 is A1's path and event in small letters, so it tells a selector with -i from one without.
  // A1 and A3 share path and event but lie in different transactions and differ in data, so only
  // --data or --ident can part them.
  a.Header()
      .Transaction({{"A1", "Main/Dialog/OK", "Activate", {IntItem(42), CharItem("Smith")}},
                    {"A2", "Main/Dialog/Name", "TextChanged", {CharItem("Doe")}}})
      .Transaction({{"A3", "Main/Dialog/OK", "Activate", {IntItem(7)}},
                    {"A4", "Main/Other/OK", "Click", {DoubleItem(0.5)}}})
      .Transaction({{"A5", "main/dialog/ok", "activate", {}}});
  a.WriteTo(dir / "a.rec");
  RecordBuilder b;
  // Main/DialogX is there to catch a prefix that is compared as bare text: --path-prefix
  // Main/Dialog must leave B2 out, while --path-contains Dialog must find it.
  b.Header().Transaction({{"B1", "Main/Dialog/OK", "Activate", {ShortItem(3)}},
                          {"B2", "Main/DialogX/OK", "Click", {UCharItem("\x01\xAB")}}});
  b.WriteTo(dir / "b.rec");
  RecordBuilder c;
  c.Header().Transaction({{"C1", "Tools/Options", "Open", {FloatItem(1.5f)}}});
  c.WriteTo(dir / "c.rec");
}

// Plain names, since each command runs inside the scratch folder. They come back unchanged in the
// first column of the output, and Where relies on that.
const Words kRecords = {"a.rec", "b.rec", "c.rec"};

// "A1" lies in transaction 1 of a.rec, and so on.
std::string Where(const std::string& ident) {
  static const std::pair<const char*, const char*> kWhere[] = {
      {"A1", "a.rec 1"}, {"A2", "a.rec 1"}, {"A3", "a.rec 2"}, {"A4", "a.rec 2"},
      {"A5", "a.rec 3"}, {"B1", "b.rec 1"}, {"B2", "b.rec 1"}, {"C1", "c.rec 1"}};
  for (const auto& [id, where] : kWhere)
    if (ident == id) return std::string(where) + " " + ident;
  // An ident missing from the table gives a text no pick can equal, as picks hold two spaces. A
  // slip in a test's expected idents therefore fails the test instead of passing unseen.
  return "?";
}

Set Of(const Words& idents) {
  Set s;
  for (const std::string& i : idents) s.insert(Where(i));
  return s;
}

// grep with a selector: --ident, --event and -i alone keep the TEXT form,
// where the empty TEXT is in every path.
Words GrepWords(const Words& selector, const Words& records) {
  // The order of the words matters: the selector, then the TEXT if there is one, then the records.
  // In the TEXT form the first free word is the TEXT, so without the empty one a.rec would be
  // searched for instead of read.
  Words grep = {"grep"};
  grep.insert(grep.end(), selector.begin(), selector.end());
  bool text_form = true;
  for (const std::string& w : selector)
    if (w.rfind("--path", 0) == 0 || w.rfind("--data", 0) == 0) text_form = false;
  if (text_form) grep.push_back("");
  grep.insert(grep.end(), records.begin(), records.end());
  return grep;
}

// One row serves both grep and apply. Empty idents mean that nothing is selected, for which both
// commands must end with status 4.
struct SelectorRow {
  Words selector;
  Words idents;  // what it selects
};

const SelectorRow kSelectorRows[] = {
    {{"--path", "Main/Dialog/OK"}, {"A1", "A3", "B1"}},
    {{"--path", "Main/Dialog/OK", "-i"}, {"A1", "A3", "A5", "B1"}},
    {{"--path=Main/Dialog"}, {}},
    {{"--path-prefix", "Main/Dialog"}, {"A1", "A2", "A3", "B1"}},
    {{"--path-prefix", "Main/Dialog/OK"}, {"A1", "A3", "B1"}},
    {{"--path-contains", "Dialog"}, {"A1", "A2", "A3", "B1", "B2"}},
    {{"--ignore-case", "--path-contains", "DIALOG"}, {"A1", "A2", "A3", "A5", "B1", "B2"}},
    {{"--path-glob", "*/Dialog*/OK"}, {"A1", "A3", "B1", "B2"}},
    {{"--path-glob", "Main/**"}, {"A1", "A2", "A3", "A4", "B1", "B2"}},
    {{"--path-glob", "**/OK"}, {"A1", "A3", "A4", "B1", "B2"}},
    {{"--path-glob", "Main/**/OK"}, {"A1", "A3", "A4", "B1", "B2"}},
    {{"--path-glob", "Main/Dialog?/OK"}, {"B2"}},
    {{"--path-glob", "Main/*"}, {}},
    {{"--path-glob", "**"}, {"A1", "A2", "A3", "A4", "A5", "B1", "B2", "C1"}},
    {{"--path-regex", "Main/(Dialog|Other)/OK"}, {"A1", "A3", "A4", "B1"}},
    {{"--path-regex", "Dialog"}, {}},
    {{"--path-regex", "main/.*", "-i"}, {"A1", "A2", "A3", "A4", "A5", "B1", "B2"}},
    {{"--event", "Activate"}, {"A1", "A3", "B1"}},
    {{"--event", "ACTIVATE", "-i"}, {"A1", "A3", "A5", "B1"}},
    {{"--ident", "A4"}, {"A4"}},
    {{"--ident", "Z9"}, {}},
    {{"--data", "1=42"}, {"A1"}},
    {{"--data", "2=Smith"}, {"A1"}},
    {{"--data", "1=Smith"}, {}},
    {{"--data", "1=0.5"}, {"A4"}},
    {{"--data", "1=1.5"}, {"C1"}},
    {{"--data", "1=01AB"}, {"B2"}},
    {{"--data", "1=01ab", "-i"}, {"B2"}},
    {{"--data-contains", "mit"}, {"A1"}},
    {{"--data-contains", "3"}, {"B1"}},
    {{"--path-prefix", "Main", "--event", "Activate", "--data", "1=7"}, {"A3"}},
    {{"--path-glob", "**/OK", "--event", "Click"}, {"A4", "B2"}},
    {{"--path-contains", "Dialog", "--path-contains", "Name"}, {"A2"}},
    {{"--path-regex", ".*OK", "--ident", "B1", "--data-contains", "3"}, {"B1"}},
    {{"--path", "Nowhere"}, {}},
};

// The same selector goes in by two ways: as separate arguments of grep, and as one quoted line
// that apply has to split again. Both must give the row's idents, so a fault in either reading
// shows as a difference from the table.
TEST(Selectors, EachWordAloneAndCombinedSelectsInGrepAndInEdits) {
  ScratchDir dir;
  WriteSuite(dir);
  for (const SelectorRow& row : kSelectorRows) {
    SCOPED_TRACE(Line(row.selector));
    const RunResult g = RunVekrec(GrepWords(row.selector, kRecords), dir.path());
    EXPECT_EQ(g.status, row.idents.empty() ? 4 : 0) << g.err;
    EXPECT_EQ(Picks(g.out), Of(row.idents));

    Words edit = row.selector;
    // No interaction of the suite has the event Touched, so the edit changes whatever it selects
    // and each pick gets a change line. An event already in use would hide the picks that have it.
    edit.insert(edit.end(), {"set-event", "Touched"});
    // The next rows read the same three records, so the edit must only report and not write; hence
    // --dry-run.
    Words apply = {"apply", "--dry-run", "-e", Line(edit)};
    apply.insert(apply.end(), kRecords.begin(), kRecords.end());
    const RunResult e = RunVekrec(apply, dir.path());
    EXPECT_EQ(e.status, row.idents.empty() ? 4 : 0) << e.err;
    EXPECT_EQ(Picks(e.out), Of(row.idents));
  }
}

TEST(Selectors, GrepListsExactlyWhatTheEditTouches) {
  ScratchDir dir;
  WriteSuite(dir);
  // -i is an entry of its own, so it may be drawn beside any other word, twice, or alone. Alone it
  // selects by nothing, and both commands must then take every interaction.
  const std::vector<Words> pool = {
      {"--path", "Main/Dialog/OK"}, {"--path-prefix", "Main"}, {"--path-prefix", "Main/Dialog"},
      {"--path-contains", "O"},     {"--path-glob", "*/*/OK"}, {"--path-glob", "**/Dialog*/**"},
      {"--path-regex", ".*[KN].*"}, {"--event", "Activate"},   {"--event", "Click"},
      {"--ident", "A1"},            {"--data", "1=7"},         {"--data-contains", "o"},
      {"-i"},
  };
  // The fixed seed makes a failing round come back on the next run. The C++ standard fixes the
  // numbers of mt19937 but not those of its distributions, so taking remainders keeps the rounds
  // the same with any standard library.
  std::mt19937 random(19);
  const Set everything = Of({"A1", "A2", "A3", "A4", "A5", "B1", "B2", "C1"});
  for (int round = 0; round < 40; ++round) {
    Words selector;
    // One to three draws from the pool, with repeats allowed. Contradicting words are welcome:
    // what is tested is that the two commands agree, not what they select.
    const int n = 1 + static_cast<int>(random() % 3);
    for (int k = 0; k < n; ++k) {
      const Words& w = pool[random() % pool.size()];
      selector.insert(selector.end(), w.begin(), w.end());
    }
    SCOPED_TRACE(Line(selector));
    Words grep = GrepWords(selector, kRecords);
    const RunResult g = RunVekrec(grep, dir.path());
    // Status 2 is a refused command line. A refused selector lists nothing on either side, and two
    // empty sets would agree without testing anything, so the test stops here.
    ASSERT_NE(g.status, 2) << g.err;

    Words edit = selector;
    // delete reports a selected interaction whatever its event, path or data are, so its change
    // lines are the whole selection.
    edit.push_back("delete");
    Words apply = {"apply", "--dry-run", "-e", Line(edit)};
    apply.insert(apply.end(), kRecords.begin(), kRecords.end());
    const RunResult e = RunVekrec(apply, dir.path());
    EXPECT_EQ(Picks(e.out), Picks(g.out));
    EXPECT_EQ(e.status, g.status);

    // -v lists the rest; -c counts what is listed.
    grep.insert(grep.begin() + 1, "-v");
    const Set rest = Picks(RunVekrec(grep, dir.path()).out);
    Set all = Picks(g.out);
    // The insertion fails if -v lists something that the plain grep listed too. With the
    // comparison after the loop, the two lists must split the eight interactions between them,
    // with none in both and none left out.
    for (const std::string& p : rest) EXPECT_TRUE(all.insert(p).second) << p;
    EXPECT_EQ(all, everything);
    // Takes the place of the -v inserted above, so the counts are those of the plain selection and
    // can be held against g.
    grep[1] = "-c";
    for (const std::string& line : Lines(RunVekrec(grep, dir.path()).out)) {
      const std::string record = line.substr(0, line.find('\t'));
      std::size_t in_record = 0;
      // Each comparison adds 1 for a pick of this record. The space after the name is part of what
      // is compared, so a record whose name merely begins the same way would not be counted.
      for (const std::string& p : Picks(g.out)) in_record += p.compare(0, record.size() + 1, record + " ") == 0;
      EXPECT_EQ(line, record + "\t" + std::to_string(in_record));
    }
  }
}

TEST(Selectors, GrepTextFormKeepsItsMeaningAndTakesIgnoreCase) {
  ScratchDir dir;
  WriteSuite(dir);
  // In this form the TEXT is looked for anywhere in the path, unless --exact asks for the whole of
  // it. Main/DialogX/OK does not hold Dialog/OK, so B2 is missing from the first two rows. The
  // last two rows are complements: with the empty TEXT, --event alone decides, and -v turns that
  // round.
  struct Row {
    Words args;
    Words idents;
  } rows[] = {
      {{"Dialog/OK"}, {"A1", "A3", "B1"}},
      {{"-i", "Dialog/OK"}, {"A1", "A3", "A5", "B1"}},
      {{"--exact", "Main/Other/OK"}, {"A4"}},
      {{"--ident", "B2", "OK"}, {"B2"}},
      {{"--event", "Click", ""}, {"A4", "B2"}},
      {{"-v", "--event", "Click", ""}, {"A1", "A2", "A3", "A5", "B1", "C1"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(Line(row.args));
    Words grep = {"grep"};
    grep.insert(grep.end(), row.args.begin(), row.args.end());
    grep.insert(grep.end(), kRecords.begin(), kRecords.end());
    EXPECT_EQ(Picks(RunVekrec(grep, dir.path()).out), Of(row.idents));
  }
  // A record without a match is still listed, with 0. One match in any of the records is enough
  // for status 0.
  const RunResult c = RunVekrec({"grep", "-c", "Dialog", "a.rec", "c.rec"}, dir.path());
  EXPECT_EQ(c.out, "a.rec\t3\nc.rec\t0\n");
  EXPECT_EQ(c.status, 0);
}

// The idents of a dump --json, each transaction's in a line.
std::vector<std::string> Transactions(const std::string& dump) {
  std::vector<std::string> out;
  // Transactions count from 1, so "0" differs from the first number met and opens the first entry.
  // The code needs that, because out.back() further down has nothing to refer to until an entry
  // exists.
  std::string current = "0";
  for (const std::string& line : Lines(dump)) {
    const std::size_t t = line.find("\"transaction\":");
    const std::size_t i = line.find("\"ident\":\"");
    // Lines that lack either mark, such as the header's, belong to no transaction and are passed
    // over.
    if (t == std::string::npos || i == std::string::npos) continue;
    // 14 is the length of the mark "transaction": with its quotes and colon, so the number runs
    // from there to the next comma. In the same way 9 skips "ident":" below, and the ident ends at
    // the next quote.
    const std::string number = line.substr(t + 14, line.find(',', t) - t - 14);
    // A new entry begins when the number changes. Interactions A1 and A2 of transaction 1 and A3
    // of transaction 2 give "A1 A2" and "A3". A transaction without interactions gives no entry,
    // not an empty one.
    if (number != current) {
      out.emplace_back();
      current = number;
    }
    out.back() += (out.back().empty() ? "" : " ") +
                  line.substr(i + 9, line.find('"', i + 9) - i - 9);
  }
  return out;
}

TEST(Insert, CopiesGoRightBeforeOrAfterInsideTheirTransaction) {
  ScratchDir dir;
  // X2 and X3 share a path and stand side by side, so one insert has to place copies between two
  // picks as well as after the last. The single interactions Y1 and Z1 are both first and last of
  // their transactions.
  RecordBuilder r;
  r.Header()
      .Transaction({{"X1", "P/A", "Open", {}},
                    {"X2", "P/B", "Click", {IntItem(1)}},
                    {"X3", "P/B", "Click", {}}})
      .Transaction({{"Y1", "P/B", "Click", {}}})
      .Transaction({{"Z1", "Q", "Open", {}}});
  r.WriteTo(dir / "r.rec");
  // The transaction number 7 in the first line must have no effect: copies go to the transaction
  // of the interaction they are put beside. N2 gives its path as path_hex, which the dump has to
  // show as P/Yes.
  WriteFile(dir / "two.jsonl",
            "{\"kind\":\"interaction\",\"transaction\":7,\"ident\":\"N1\",\"path\":\"P/Confirm\","
            "\"event\":\"Open\",\"data\":[]}\n"
            "{\"kind\":\"interaction\",\"ident\":\"N2\",\"path_hex\":\"502F596573\","
            "\"event\":\"Click\",\"data\":[{\"type\":\"SHORT\",\"value\":2}]}\n");
  struct Row {
    std::string edit;
    std::vector<std::string> transactions;
  } rows[] = {
      // several in one transaction, the last one's copies before its end
      {"--path P/B insert-after two.jsonl", {"X1 X2 N1 N2 X3 N1 N2", "Y1 N1 N2", "Z1"}},
      // at a transaction's start, and before a lone interaction
      {"--event Open insert-before two.jsonl", {"N1 N2 X1 X2 X3", "Y1", "N1 N2 Z1"}},
      {"--ident Y1 insert-before two.jsonl", {"X1 X2 X3", "N1 N2 Y1", "Z1"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.edit);
    const RunResult a = RunVekrec({"apply", "-e", row.edit, "--out", "out", "r.rec"}, dir.path());
    ASSERT_EQ(a.status, 0) << a.err;
    // Checked apart from the dump, so that the rewritten blocks must hold as a record and not
    // merely list the right idents.
    EXPECT_EQ(RunVekrec({"check", "out/r.rec"}, dir.path()).status, 0);
    const RunResult d = RunVekrec({"dump", "--json", "out/r.rec"}, dir.path());
    EXPECT_EQ(Transactions(d.out), row.transactions);
    // The copies are FILE's, data and all.
    EXPECT_NE(d.out.find("\"ident\":\"N2\",\"path\":\"P/Yes\",\"event\":\"Click\",\"data\":[{"
                         "\"num\":1,\"type\":\"SHORT\",\"value\":2}]"),
              std::string::npos);
    // Without this, a row could be judged by the record that the row before it left in the same
    // folder.
    std::filesystem::remove_all(dir / "out");
  }
  // Each edit works on what the ones before gave, copies included.
  const RunResult a = RunVekrec({"apply", "-e", "--ident X1 insert-after two.jsonl", "-e",
                                 "--ident N1 set-event Shown", "-e", "--path P/Yes delete",
                                 "--out", "out", "r.rec"},
                                dir.path());
  // Traced through the three edits: the first gives X1 N1 N2 X2 X3, the second finds the copy N1
  // and turns its event from Open to Shown, and the third deletes N2, whose path is P/Yes. X1 N1
  // X2 X3 remains.
  ASSERT_EQ(a.status, 0) << a.err;
  const RunResult d = RunVekrec({"dump", "--json", "out/r.rec"}, dir.path());
  EXPECT_EQ(Transactions(d.out), (std::vector<std::string>{"X1 N1 X2 X3", "Y1", "Z1"}));
  EXPECT_NE(d.out.find("\"ident\":\"N1\",\"path\":\"P/Confirm\",\"event\":\"Shown\""),
            std::string::npos);
  // The line names the copy first, then where it went and the interaction it was put beside. Its
  // transaction is 1, that of X1, not the 7 written in the file.
  EXPECT_NE(a.out.find("r.rec\t1\tN1\tinserted after\tX1\tP/Confirm\n"), std::string::npos);
}

TEST(NewEdits, ChangeWhatTheySayAndNothingElse) {
  ScratchDir dir;
  WriteSuite(dir);
  struct Row {
    // In the first row the expression matches Main/Other/OK with the groups Other and OK, so
    // New/$2/$1/$$ gives New/OK/Other/$; a doubled $ stands for one. The replace-prefix rows work
    // on whole segments, which leaves Main/DialogX alone, and keep the rest of the path as it was:
    // with -i, main/dialog/ok becomes Main/Customer/ok.
    std::string edit;
    std::string record;
    // Often this names an interaction the edit must not touch, such as A1 with its old path behind
    // --event Click, so that an edit reaching too far fails the row. Empty means the dump is not
    // searched.
    std::string dump_has;      // a line of the result's dump --json
    std::string report;        // a change line, or empty
    // 0 when something changed, 4 when the edit found nothing to change, 1 when the value does not
    // fit the item's type, as x for an INT.
    int status;
  } rows[] = {
      {"--path-regex 'Main/(\\w+)/(OK)' set-path 'New/$2/$1/$$'", "a.rec",
       "\"ident\":\"A4\",\"path\":\"New/OK/Other/$\"", "a.rec\t2\tA4\tpath\tMain/Other/OK\tNew/OK/Other/$", 0},
      {"replace-prefix Main/Dialog Main/Customer", "b.rec",
       "\"ident\":\"B2\",\"path\":\"Main/DialogX/OK\"", "b.rec\t1\tB1\tpath\tMain/Dialog/OK\tMain/Customer/OK", 0},
      {"replace-prefix Main/Dialog/OK Main/Accept", "a.rec",
       "\"ident\":\"A1\",\"path\":\"Main/Accept\"", "", 0},
      {"-i replace-prefix MAIN/DIALOG Main/Customer", "a.rec",
       "\"ident\":\"A5\",\"path\":\"Main/Customer/ok\"", "", 0},
      {"--ident A3 set-data 1 -12", "a.rec", "{\"num\":1,\"type\":\"INT\",\"value\":-12}",
       "a.rec\t2\tA3\tdata 1\t7\t-12", 0},
      {"--ident A3 set-data 1 x", "a.rec", "", "", 1},
      {"--ident A3 set-data 9 1", "a.rec", "\"ident\":\"A3\"", "", 4},  // no item 9: nothing changed
      {"--ident A1 set-event Click", "a.rec", "\"ident\":\"A1\",\"path\":\"Main/Dialog/OK\",\"event\":\"Click\"",
       "a.rec\t1\tA1\tevent\tActivate\tClick", 0},
      {"--path-prefix Main/Dialog delete", "a.rec", "\"ident\":\"A4\"", "a.rec\t1\tA2\tdeleted\tMain/Dialog/Name\t", 0},
      // every interaction of a transaction deleted: the transaction goes too
      {"--ident A5 delete", "a.rec", "", "a.rec\t3\tA5\tdeleted\tmain/dialog/ok\t", 0},
      // vekrecord's tools behind a selector: only what both choose
      {"--event Click -ChangeSubPath OK Accept", "a.rec", "\"ident\":\"A1\",\"path\":\"Main/Dialog/OK\"",
       "a.rec\t2\tA4\tpath\tMain/Other/OK\tMain/Other/Accept", 0},
      {"--data 1=7 -DeleteSubPath Dialog", "a.rec", "\"ident\":\"A1\"", "a.rec\t2\tA3\tdeleted\tMain/Dialog/OK\t", 0},
      {"--path Main/Other/OK -ChangeEvent A1 Tap", "a.rec", "\"ident\":\"A1\",\"path\":\"Main/Dialog/OK\",\"event\":\"Activate\"", "", 4},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.edit);
    std::filesystem::remove_all(dir / "out");
    const RunResult a = RunVekrec({"apply", "-e", row.edit, "--out", "out", row.record}, dir.path());
    EXPECT_EQ(a.status, row.status) << a.err;
    if (!row.report.empty()) {
      EXPECT_NE(a.out.find(row.report + "\n"), std::string::npos) << a.out;
    }
    if (row.status == 1) {
      EXPECT_NE(a.err.find("is not"), std::string::npos) << a.err;
      // This row failed, so there is no result to dump or check. A row of status 4 does go on: its
      // record is written to the out folder all the same, and is read below.
      continue;
    }
    const RunResult d = RunVekrec({"dump", "--json", "out/" + row.record}, dir.path());
    if (!row.dump_has.empty()) {
      EXPECT_NE(d.out.find(row.dump_has), std::string::npos) << d.out;
    }
    EXPECT_EQ(RunVekrec({"check", "out/" + row.record}, dir.path()).status, 0);
  }
  // The deleted transaction leaves the others as they were.
  RunVekrec({"apply", "-e", "--ident A5 delete", "--out", "gone", "a.rec"}, dir.path());
  EXPECT_EQ(Transactions(RunVekrec({"dump", "--json", "gone/a.rec"}, dir.path()).out),
            (std::vector<std::string>{"A1 A2", "A3 A4"}));
}

// The glob ** matches every path, so putting it before a tool must change neither the status nor
// the record. A difference would mean that the selector alters how the tool itself works.
TEST(Selectors, TheSevenToolsBehindASelectorOfEverythingAreThemselves) {
  ScratchDir dir;
  WriteRecordOfRepeats(dir / "repeats.rec");
  const Words tools[] = {
      {"-ChangePath", "Main/Dialog/OK", "Main/OK"}, {"-ChangeSubPath", "Dialog", "D"},
      {"-ChangeEvent", "I1", "Tap"},                {"-ChangeData", "I1", "1", "Jim"},
      {"-ChangeDataString", "Doe", "Roe"},          {"-Delete", "I1"},
      {"-DeleteSubPath", "Dialog"},
  };
  for (const Words& tool : tools) {
    SCOPED_TRACE(Line(tool));
    Words selected = {"--path-glob", "**"};
    selected.insert(selected.end(), tool.begin(), tool.end());
    // Both folders go before each tool, so neither side can be compared by way of a record left
    // from the tool before.
    std::filesystem::remove_all(dir / "plain");
    std::filesystem::remove_all(dir / "selected");
    const RunResult p = RunVekrec({"apply", "-e", Line(tool), "--out", "plain", "repeats.rec"}, dir.path());
    const RunResult s = RunVekrec({"apply", "-e", Line(selected), "--out", "selected", "repeats.rec"}, dir.path());
    EXPECT_EQ(p.status, s.status);
    EXPECT_EQ(FromBlock2(ReadFile(dir / "plain/repeats.rec")),
              FromBlock2(ReadFile(dir / "selected/repeats.rec")));
  }
}

TEST(Selectors, MalformedListsAreRefusedBeforeAnyRecordIsRead) {
  ScratchDir dir;
  // One file for each way the lines to insert can be wrong: a line of another kind, an ident that
  // a reader would take for the end of a transaction, JSON without its closing brace, and no line
  // at all.
  WriteFile(dir / "header.jsonl", "{\"kind\":\"header\"}\n");
  WriteFile(dir / "end.jsonl",
            "{\"kind\":\"interaction\",\"ident\":\"CEOB\",\"path\":\"P\",\"event\":\"E\",\"data\":[]}\n");
  WriteFile(dir / "bad.jsonl", "{\"kind\":\"interaction\",\"ident\":\"I\"\n");
  WriteFile(dir / "empty.jsonl", "\n");
  struct Row {
    std::string edit;
    // The beginning of the message after the file name and line number. It is looked for as a part
    // of what is said, so the rest of the message may change without breaking the row.
    std::string says;
  } rows[] = {
      {"--path", "--path needs its value"},
      {"--path '' delete", "--path needs a text"},
      {"--path-prefix A/ delete", "--path-prefix takes a path"},
      {"--path-glob '' delete", "--path-glob '': the glob is empty"},
      {"--path-regex '(' delete", "--path-regex '(': missing closing parenthesis"},
      {"--path-regex 'a{2,1}' delete", "--path-regex 'a{2,1}'"},
      {"--data 0=1 delete", "--data takes N=TEXT"},
      {"--data 1 delete", "--data takes N=TEXT"},
      {"--pathglob '*' delete", "this word is no selector: --pathglob; did you mean --path-glob?"},
      {"-i=1 delete", "-i takes no value"},
      {"--event Open", "the selector words select, and an edit follows them"},
      {"--event Open set-evnt Click", "this word names no editing tool: set-evnt; did you mean set-event?"},
      {"set-path", "set-path takes 1 argument (NEW), not 0"},
      {"set-path ''", "set-path: the new path is empty"},
      {"set-path 'A/$1'", "set-path: $1 stands for a group of a --path-regex"},
      {"--path-regex '(a)' set-path '$2'", "set-path: $2 names no group of the --path-regex (it has 1)"},
      {"replace-prefix A", "replace-prefix takes 2 arguments (OLD NEW), not 1"},
      {"replace-prefix '' B", "replace-prefix: OLD is a path"},
      {"set-event ''", "set-event: the new event is empty"},
      {"set-data x 1", "the position of set-data is not a whole number"},
      {"delete now", "delete takes 0 arguments, not 1"},
      {"insert-after missing.jsonl", "insert-after: missing.jsonl: cannot be read"},
      {"insert-after header.jsonl", "insert-after: header.jsonl:1: only interaction lines go here"},
      {"insert-before end.jsonl", "insert-before: end.jsonl:1: the ident \"CEOB\" would read as the end"},
      {"insert-before bad.jsonl", "insert-before: bad.jsonl:1:"},
      {"insert-before empty.jsonl", "insert-before: empty.jsonl holds no interaction line"},
      {"--ident I -ChangeData I 0 1", "the position of -ChangeData is not a whole number"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.edit);
    // A good edit first, then the bad one: the whole list is refused, and
    // the record named, which does not exist, is never looked at.
    WriteFile(dir / "edits.txt", "--path A set-event B\n" + row.edit + "\n");
    const RunResult r = RunVekrec({"apply", "-f", "edits.txt", "--out", "out", "nothing.rec"}, dir.path());
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("vekrec apply: edits.txt:2: " + row.says), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("no record was read"), std::string::npos) << r.err;
    // nothing.rec does not exist, so an attempt to open it would be reported by name. Its absence
    // from the messages is the evidence that the list was refused first.
    EXPECT_EQ(r.err.find("nothing.rec"), std::string::npos) << r.err;
    EXPECT_FALSE(PathExists(dir / "out"));
  }
  // grep refuses its malformed selectors the same way.
  for (const Words& args : std::vector<Words>{{"--path-regex", "("}, {"--data", "x"}, {"--path-glob", ""},
                                              {"--exact", "--path", "A"}, {"-c", "-l", "A"}}) {
    // These rows also cover words that exclude each other: --exact belongs to the TEXT form and
    // cannot go with --path, and -c cannot go with -l.
    Words grep = {"grep"};
    grep.insert(grep.end(), args.begin(), args.end());
    grep.push_back("nothing.rec");
    const RunResult r = RunVekrec(grep, dir.path());
    EXPECT_EQ(r.status, 2) << Line(args);
    EXPECT_EQ(r.err.find("nothing.rec"), std::string::npos) << r.err;
  }
}

TEST(Selectors, AMegabytePathThroughRegexAndGlob) {
  ScratchDir dir;
  std::string long_path;
  // Each turn adds 16 characters: Segment, a digit, seven times a, and a slash. 65536 turns make
  // 1048576, exactly 1 << 20, so the resize below cuts nothing as long as the piece keeps this
  // length.
  for (int i = 0; i < 1 << 16; ++i) long_path += "Segment" + std::to_string(i % 10) + "aaaaaaa/";
  long_path.resize(1 << 20);
  // The text already ends in a slash, so the path now has an empty segment before OK. Patterns
  // that are to match it must allow a segment of no characters, as [^/]* and ** do.
  long_path += "/OK";
  RecordBuilder r;
  r.Header().Transaction({{"L1", long_path, "Click", {}}, {"S1", "Main/OK", "Click", {}}});
  r.WriteTo(dir / "long.rec");
  struct Row {
    Words selector;
    std::string listed;  // the idents grep lists
    int status;
  } rows[] = {
      {{"--path-regex", ".*/OK"}, "L1 S1", 0},
      {{"--path-regex", "(?:[^/]*/)+OK"}, "L1 S1", 0},
      {{"--path-regex", "(Segment\\d a+/)*.*/OK"}, "L1 S1", 0},
      {{"--path-regex", "Main/.*"}, "S1", 0},
      {{"--path-glob", "**/OK"}, "L1 S1", 0},
      {{"--path-glob", "Segment*/**/*a*a*a*a*b"}, "", 4},
      {{"--path-glob", "*a*a*a*a*a*/**/?K"}, "L1", 0},
      {{"--path-glob", "Segment0aaaaaaa/**"}, "L1", 0},
      {{"-i", "--path-glob", "segment0*/**/ok"}, "L1", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(Line(row.selector));
    Words grep = {"grep"};
    grep.insert(grep.end(), row.selector.begin(), row.selector.end());
    grep.push_back("long.rec");
    const RunResult g = RunVekrec(grep, dir.path());
    EXPECT_EQ(g.status, row.status) << g.err;
    std::string listed;
    for (const std::string& line : Lines(g.out)) {
      // The start of the third column, one past the second tab. In a line that begins with
      // long.rec, 1 and S1 the tabs are at 8 and 10, so the ident starts at 11 and runs to the
      // next tab.
      const std::size_t a = line.find('\t', line.find('\t') + 1) + 1;
      listed += (listed.empty() ? "" : " ") + line.substr(a, line.find('\t', a) - a);
    }
    EXPECT_EQ(listed, row.listed);
  }
  // An edit with such a selector rewrites the long path whole.
  const RunResult a = RunVekrec(
      {"apply", "-e", "--path-regex '(.*)/OK' set-path '$1/Accept'", "--out", "out", "long.rec"},
      dir.path());
  // The message is cut to 300 characters, since it could hold the path and fill the log with a
  // megabyte.
  ASSERT_EQ(a.status, 0) << a.err.substr(0, 300);
  const RunResult d = RunVekrec({"dump", "--json", "out/long.rec"}, dir.path());
  // The group takes everything before the last /OK, which is the path without its last 3
  // characters. Comparing the whole of it shows that no part of the path was cut on the way.
  EXPECT_NE(d.out.find("\"ident\":\"L1\",\"path\":\"" +
                       long_path.substr(0, long_path.size() - 3) + "/Accept\""),
            std::string::npos);
  // A pattern that backtracks without end stops at the match limit: the
  // record fails with a message, no crash and no hang.
  const RunResult g = RunVekrec({"grep", "--path-regex", "(?:(?:S|e|g|m|n|t|\\d|a|/)*)*X", "long.rec"},
                                dir.path());
  // Status 1 and not 4: a match that was given up is not the same as no match, and must not pass
  // for an empty result.
  EXPECT_EQ(g.status, 1);
  EXPECT_NE(g.err.find("gave up on a path of"), std::string::npos) << g.err;
}

TEST(PathGlob, WholeSegmentsAndCharacters) {
  struct Row {
    const char* glob;
    const char* path;
    bool matches;
  } rows[] = {
      {"A/**", "A", true},        {"A/**", "A/x/y", true},     {"A/**", "AB", false},
      {"**/B", "B", true},        {"**/B", "x/y/B", true},     {"**/B", "xB", false},
      {"A/**/B", "A/B", true},    {"A/**/B", "A/x/y/B", true}, {"A/**/B", "A/xB", false},
      {"**", "", true},           {"**/**", "a/b", true},      {"a?c", "abc", true},
      {"a?c", "a/c", false},      {"a*c", "abbc", true},       {"a*c", "ab/c", false},
      {"a**c", "abbc", true},     {"a**c", "ab/c", false},     {"*/*", "a/b", true},
      {"*/*", "a/b/c", false},    {"[x]", "[x]", true},        {"a.c", "abc", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.glob) + " " + row.path);
    vek::suite::PathGlob glob;
    std::string error;
    ASSERT_TRUE(glob.Compile(row.glob, false, &error));
    vek::suite::PathGlob::Scratch scratch;
    EXPECT_EQ(glob.Matches(row.path, &scratch), row.matches);
  }
}

// The glob's meaning told as a regular expression, for the comparison below.
std::string GlobAsRegex(const std::string& glob) {
  std::vector<std::string> segments;
  for (std::size_t at = 0;;) {
    const std::size_t slash = glob.find('/', at);
    const std::string s = glob.substr(at, slash == std::string::npos ? std::string::npos : slash - at);
    if (!(s == "**" && !segments.empty() && segments.back() == "**")) segments.push_back(s);
    // Leaving the loop only after the last piece is stored keeps an empty segment behind a
    // trailing slash: a/ gives a and an empty one.
    if (slash == std::string::npos) break;
    at = slash + 1;
  }
  std::string re;
  const std::size_t n = segments.size();
  for (std::size_t i = 0; i < n; ++i) {
    const std::string& s = segments[i];
    if (s == "**") {
      re += n == 1 ? ".*" : i + 1 == n ? "(?:/.*)?" : "(?:[^/]*/)*";
      continue;
    }
    // Each plain character is quoted by itself with \Q and \E, so a character with a meaning in
    // expressions is matched as it is.
    for (const char c : s) re += c == '*' ? "[^/]*" : c == '?' ? "[^/]" : std::string("\\Q") + c + "\\E";
    if (i + 1 < n && !(i + 2 == n && segments[i + 1] == "**")) re += "/";
  }
  return re;
}

TEST(PathGlob, AgreesWithTheSameGlobAsARegexOnRandomCases) {
  std::mt19937 random(7);
  const char* pieces[] = {"a", "b", "/", "*", "?", "**", "/**/", "**/"};
  // One scratch for all the rounds, so a match that depended on what an earlier glob left in it
  // would show as a disagreement.
  vek::suite::PathGlob::Scratch scratch;
  for (int round = 0; round < 5000; ++round) {
    std::string glob, path;
    // One to six pieces, so the glob is never empty. The 8 is the number of pieces and has to
    // change with the list.
    for (int k = 1 + static_cast<int>(random() % 6); k > 0; --k) glob += pieces[random() % 8];
    // Zero to eight characters of only a, b and the slash: with so few letters matches are
    // frequent, and empty paths, doubled slashes and slashes at either end come up too.
    for (int k = static_cast<int>(random() % 9); k > 0; --k) path += "ab/"[random() % 3];
    SCOPED_TRACE(glob + " " + path);
    vek::suite::PathGlob g;
    vek::suite::PathRegex r;
    std::string error;
    ASSERT_TRUE(g.Compile(glob, false, &error));
    ASSERT_TRUE(r.Compile(GlobAsRegex(glob), false, &error)) << error;
    vek::suite::PathRegex::Matcher m(r);
    // Any result but kYes counts as no match, so an expression that gave up would disagree with a
    // glob that matches.
    EXPECT_EQ(g.Matches(path, &scratch), m.Match(path, &error) == vek::suite::PathRegex::Result::kYes);
  }
}


// Behind an edit that leaves a whole transaction out, the next edits still
// name each transaction by its place in the source: a defect they meet in
// transaction 3 is said of transaction 3, as the first walk says it, and
// a walk in threads says the same.
TEST(NewEdits, LaterEditsNumberTransactionsAsTheSourceDoes) {
  ScratchDir dir;
  RecordBuilder rec;
  // The third transaction is put together as a raw block, because its defect is an interaction,
  // K3, behind the end bloc.
  rec.Header()
      .Transaction({{"D1", "Win/Gone", "Push", {}}})
      .Transaction({{"K1", "Win/Kept", "Push", {}}})
      .Block(EncodeBlocks({EncodeBloc({"K2", "Win/Kept", "Push", {}}), EncodeEndBloc(),
                           EncodeBloc({"K3", "Win/Behind", "Push", {}})}));
  WriteFile(dir / "r.rec", rec.Bytes());
  for (const char* jobs : {"1", "4"}) {
    SCOPED_TRACE(jobs);
    const RunResult a = RunVekrec({"apply", "-j", jobs, "-e", "--ident D1 delete", "-e",
                                   "-ChangeEvent K2 Tap", "--dry-run", "r.rec"},
                                  dir.path());
    // The change to K2 is still reported; the status is 3 because of the defect.
    EXPECT_EQ(a.status, 3) << a.err;
    EXPECT_NE(a.out.find("r.rec\t3\tK2\tevent\tPush\tTap\n"), std::string::npos) << a.out;
    EXPECT_NE(a.err.find("Transaction 3 goes on behind"), std::string::npos) << a.err;
    // 2 is the number K2's transaction would get if the later edit counted only what the delete of
    // D1 left.
    EXPECT_EQ(a.err.find("Transaction 2 goes on behind"), std::string::npos) << a.err;
  }
}

}  // namespace
}  // namespace vektest
