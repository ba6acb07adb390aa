// apply gives, record for record, what vekrecord gives: for every editing
// tool and a table of cases (matching, matching nothing, matching several
// times, refused values, sources with damage and defects), the record
// vekrec apply -e "TOOL ARGS" --out writes holds, from its second block on,
// the bytes of the target of vekrecord TOOL ARGS, with the same status; and
// a list of edits gives what the chain of single vekrecord runs gives.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/suite/SuiteRun.h"
#include "tests/support/RecordFixture.h"

namespace vektest {
namespace {

using Words = std::vector<std::string>;

// The sources every case runs on, in dir.
std::vector<std::string> WriteSources(const ScratchDir& dir) {
  WriteRecordOfRepeats(dir / "repeats.rec");

  // Defects vekrecord reports and reads past: an empty data item, blocs
  // behind the end-of-transaction bloc, a transaction without one, a data
  // item that runs past its bloc, and a damaged last block.
  RecordBuilder d;
  d.Header()
      .Transaction({{"I1", "Main/Dialog/OK", "Click", {CharItem(""), IntItem(1)}}})
      .Block(EncodeBlocks({EncodeBloc({"I2", "Main/Dialog/Name", "Changed", {CharItem("Doe")}}),
                           EncodeEndBloc(), EncodeBloc({"I9", "Main/Dialog/OK", "Click", {}})}))
      .Block(EncodeBlocks({EncodeBloc({"I1", "Main/Dialog/OK", "Click", {ShortItem(5)}})}))
      .Block(EncodeBlocks({EncodeMemory(EncodeItem(1, "I3") + EncodeItem(1, "Main/Dialog/Past") +
                                        EncodeItem(1, "Open") + std::string("\x03\x09\x01", 3)),
                           EncodeEndBloc()}))
      .Transaction({{"I1", "Main/Dialog/OK", "Click", {CharItem("Doe")}}});
  const std::string last =
      EncodeFileItem(EncodeTransaction({{"I2", "Main/Dialog/Lost", "Click", {}}}));
  d.Raw(last.substr(0, last.size() - 3));
  d.WriteTo(dir / "defects.rec");

  // No header: the first block is a transaction.
  RecordBuilder h;
  h.Transaction({{"I1", "Main/Dialog/OK", "Click", {CharItem("Doe")}}})
      .Transaction({{"I2", "Main/Dialog/Name", "Changed", {ShortItem(9)}}});
  h.WriteTo(dir / "headerless.rec");

  // Malformed beyond repair in its second transaction: an empty path.
  RecordBuilder m;
  m.Header()
      .Transaction({{"I1", "Main/Dialog/OK", "Click", {CharItem("Doe")}}})
      .Block(EncodeBlocks({EncodeMemory(EncodeItem(1, "I2") + EncodeItem(1, "") +
                                        EncodeItem(1, "Click")),
                           EncodeEndBloc()}));
  m.WriteTo(dir / "malformed.rec");

  // Items in a longer form than the writers give (a padded length).
  RecordBuilder p;
  p.Header().Block(EncodeBlocks(
      {EncodeMemory(EncodeItem(1, "I1") + std::string("\x01\x8E\x00", 3) + "Main/Dialog/OK" +
                    EncodeItem(1, "Click") + EncodeItem(1, "Doe")),
       EncodeEndBloc()}));
  p.WriteTo(dir / "padded.rec");
  return {"repeats.rec", "defects.rec", "headerless.rec", "malformed.rec", "padded.rec"};
}

// An edit line: each word in single quotes.
std::string EditLine(const Words& words) {
  std::string line;
  for (const std::string& w : words) {
    if (!line.empty()) line += ' ';
    line += '\'';
    for (const char c : w) {
      if (c == '\'')
        line += "'\\''";
      else
        line += c;
    }
    line += '\'';
  }
  return line;
}

struct Single {
  int status;
  bool written;
  std::string bytes;  // from block 2
};

Single RunSingle(const ScratchDir& dir, const std::string& source, const Words& edit,
                    const std::string& target) {
  Words args{"-s", source, "-d", target};
  args.insert(args.end(), edit.begin(), edit.end());
  const RunResult r = RunVekrecord(args, dir.path());
  Single s{r.status, PathExists(dir / target), {}};
  if (s.written) s.bytes = FromBlock2(ReadFile(dir / target));
  return s;
}

Single RunApply(const ScratchDir& dir, const std::string& source, const std::vector<Words>& edits,
                const std::string& out) {
  Words args{"apply"};
  for (const Words& e : edits) {
    args.push_back("-e");
    args.push_back(EditLine(e));
  }
  args.insert(args.end(), {"--out", out, source});
  const RunResult r = RunVekrec(args, dir.path());
  const std::string target = out + "/" + source;
  Single s{r.status, PathExists(dir / target), {}};
  if (s.written) s.bytes = FromBlock2(ReadFile(dir / target));
  return s;
}

const std::vector<Words>& Cases() {
  static const std::vector<Words> cases = {
      {"-ChangePath", "Main/Dialog/OK", "Main/Dialog/Save"},
      {"-ChangePath", "Main/Dialog/OK", "Main/Dialog/Save", "I1"},
      {"-ChangePath", "Main/Dialog/OK", "Main/Dialog/Save", "I2"},
      {"-ChangePath", "Main/Nowhere", "Main/Dialog/Save"},
      {"-ChangePath", "Main/Dialog/OK", ""},
      {"-ChangeSubPath", "Dialog", "Window"},
      {"-ChangeSubPath", "Nowhere", "Window"},
      {"-ChangeSubPath", "Main/Dialog/OK", ""},
      {"-ChangeData", "I1", "1", "John"},
      {"-ChangeData", "I1", "2", "43"},
      {"-ChangeData", "I2", "2", "99999"},
      {"-ChangeData", "I2", "2", "-8"},
      {"-ChangeData", "I1", "9", "1"},
      {"-ChangeData", "I3", "2", "1e3"},
      {"-ChangeData", "I5", "1", "12"},
      {"-ChangeEvent", "I1", "Press"},
      {"-ChangeEvent", "Nobody", "Press"},
      {"-ChangeEvent", "I1", ""},
      {"-Delete", "I1"},
      {"-Delete", "I4"},
      {"-Delete", "Nobody"},
      {"-DeleteSubPath", "Dialog"},
      {"-DeleteSubPath", "Cancel"},
      {"-DeleteSubPath", "Nowhere"},
      {"-ChangeDataString", "Doe", "Roe"},
      {"-ChangeDataString", "Nowhere", "Roe"},
      {"-ChangeDataString", "Doe", ""},
  };
  return cases;
}

TEST(Equivalence, EachEditIsTheVekrecordRun) {
  ScratchDir dir;
  const std::vector<std::string> sources = WriteSources(dir);
  std::set<int> statuses;
  int n = 0;
  for (const std::string& source : sources) {
    for (const Words& edit : Cases()) {
      SCOPED_TRACE(source + ": " + EditLine(edit));
      const std::string tag = std::to_string(++n);
      const Single expected = RunSingle(dir, source, edit, "single" + tag + ".rec");
      const Single got = RunApply(dir, source, {edit}, "out" + tag);
      statuses.insert(expected.status);
      EXPECT_EQ(got.status, expected.status);
      ASSERT_EQ(got.written, expected.written);
      EXPECT_TRUE(got.bytes == expected.bytes) << "the records differ from block 2 on";
    }
  }
  // The table reaches every outcome: done, failed, defects, no match.
  EXPECT_EQ(statuses, (std::set<int>{0, 1, 3, 4}));
}

TEST(Equivalence, AListIsTheChainOfSingleRuns) {
  const std::vector<std::vector<Words>> lists = {
      {{"-ChangeSubPath", "Dialog", "Window"},
       {"-ChangePath", "Main/Window/OK", "Main/Window/Save"}},
      {{"-Delete", "I1"}, {"-ChangeDataString", "Doe", "Roe"}, {"-ChangeEvent", "I2", "Edit"}},
      {{"-DeleteSubPath", "Cancel"}, {"-ChangeData", "I2", "2", "8"}, {"-Delete", "I5"}},
      {{"-DeleteSubPath", "Main"}, {"-ChangeEvent", "I1", "Press"}},
      {{"-ChangeEvent", "Nobody", "X"}, {"-Delete", "Nobody"}},
      {{"-ChangePath", "Main/Dialog/OK", "Main/Dialog/Save"},
       {"-ChangeData", "I2", "2", "99999"}},
      {{"-ChangeSubPath", "Dialog", "D"}, {"-ChangeSubPath", "Dialog", "E"},
       {"-ChangeSubPath", "Main/D", "Top"}},
  };
  ScratchDir dir;
  const std::vector<std::string> sources = WriteSources(dir);
  int n = 0;
  for (const std::string& source : sources) {
    for (const std::vector<Words>& list : lists) {
      std::string name;
      for (const Words& e : list) name += EditLine(e) + "; ";
      SCOPED_TRACE(source + ": " + name);
      const std::string tag = std::to_string(++n);
      // The chain: each run on the target of the run before.
      std::string from = source;
      bool failed = false, defects = false, all_no = true;
      Single step{};
      for (std::size_t k = 0; k < list.size() && !failed; ++k) {
        const std::string to = "chain" + tag + "-" + std::to_string(k) + ".rec";
        step = RunSingle(dir, from, list[k], to);
        failed = step.status == 1;
        defects = defects || step.status == 3;
        all_no = all_no && step.status == 4;
        from = to;
      }
      const Single got = RunApply(dir, source, list, "out" + tag);
      if (failed) {
        EXPECT_EQ(got.status, 1);
        EXPECT_FALSE(got.written);
        continue;
      }
      EXPECT_EQ(got.status, defects ? 3 : all_no ? 4 : 0);
      ASSERT_TRUE(got.written);
      EXPECT_TRUE(got.bytes == step.bytes) << "the records differ from block 2 on";
    }
  }
}

}  // namespace
}  // namespace vektest
