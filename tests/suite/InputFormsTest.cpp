// Every command takes a record in every form: a file, a record folder
// NAME.rec/capture.rec, and "-" for standard input (a pipe here); its
// output is the same but for the name it prints. And every message is one
// line "vekrec CMD: PATH: what".
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/suite/SuiteRun.h"
#include "tests/support/RecordFixture.h"

namespace vektest {
namespace {

namespace fs = std::filesystem;

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

std::vector<std::string> With(std::vector<std::string> args, const std::string& record) {
  for (std::string& a : args)
    if (a == "@") a = record;
  return args;
}

TEST(InputForms, StandardInputAndRecordFoldersAreRecordsEverywhere) {
  ScratchDir dir;
  WriteRecordOfRepeats(dir / "a.rec");
  const std::string bytes = ReadFile(dir / "a.rec");
  fs::create_directories(dir / "f.rec");
  WriteFile(dir / "f.rec/capture.rec", bytes);
  RecordBuilder other;
  other.Header().Transaction({{"I1", "Main/Dialog/OK", "Click", {IntItem(7)}}});
  other.WriteTo(dir / "b.rec");

  struct Row {
    const char* name;
    std::vector<std::string> args;  // "@": the record
    int status;
  } rows[] = {
      {"check", {"check", "@"}, 0},
      {"check --json", {"check", "--json", "@"}, 0},
      {"grep", {"grep", "Dialog", "@"}, 0},
      {"grep -l", {"grep", "-l", "Dialog", "@"}, 0},
      {"stats", {"stats", "@"}, 0},
      {"stats --json", {"stats", "--json", "@"}, 0},
      {"dump", {"dump", "@"}, 0},
      {"dump --json", {"dump", "--json", "@"}, 0},
      {"diff, first side", {"diff", "@", "b.rec"}, 4},
      {"diff, second side", {"diff", "b.rec", "@"}, 4},
      {"apply --dry-run", {"apply", "-e", "-ChangeEvent I2 Tap", "--dry-run", "@"}, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const RunResult file = RunVekrec(With(row.args, "a.rec"), dir.path());
    EXPECT_EQ(file.status, row.status) << file.err;
    EXPECT_EQ(file.err, "");
    const RunResult in = RunVekrec(With(row.args, "-"), dir.path(), bytes);
    EXPECT_EQ(in.status, row.status) << in.err;
    EXPECT_EQ(in.out, ReplaceAll(file.out, "a.rec", "-"));
    EXPECT_EQ(in.err, "");
    const RunResult folder = RunVekrec(With(row.args, "f.rec"), dir.path());
    EXPECT_EQ(folder.status, row.status) << folder.err;
    EXPECT_EQ(folder.out, ReplaceAll(file.out, "a.rec", "f.rec/capture.rec"));
    EXPECT_EQ(folder.err, "");
  }

  // salvage: the same record from each form.
  for (const char* source : {"a.rec", "-", "f.rec"}) {
    SCOPED_TRACE(source);
    const std::string out = std::string("saved-") + (source[0] == '-' ? "stdin" : source);
    const RunResult r = RunVekrec({"salvage", source, out}, dir.path(), bytes);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(FromBlock2(ReadFile(dir / out)), FromBlock2(bytes));
  }

  // Standard input is read once, whoever reads it: named twice, it is the
  // same record twice.
  const RunResult twice = RunVekrec({"diff", "-", "-"}, dir.path(), bytes);
  EXPECT_EQ(twice.status, 0) << twice.err;
  // An empty standard input is no record, and says so.
  const RunResult empty = RunVekrec({"check", "-"}, dir.path(), "");
  EXPECT_EQ(empty.status, 1);
  EXPECT_EQ(empty.out, "-\tnot-a-record\n# records 0\tok 0\tdamaged 0\tdefects 0\tnot-a-record 1\n");
  const RunResult dump_empty = RunVekrec({"dump", "-"}, dir.path(), "");
  EXPECT_EQ(dump_empty.status, 1);
  EXPECT_EQ(dump_empty.err,
            "vekrec dump: -: is not a record file (it is empty; a record begins with "
            "56 45 4B 4D 53 48 01 4C (VEKMSH.L))\n");
}

// What each command says is one line, its head the command, then the path,
// then what is wrong: damage by block, offset and kind, defects as what
// they are and what to do, a file that is not a record by its first bytes.
TEST(InputForms, MessagesSayWhatIsWrongInOneForm) {
  ScratchDir dir;
  RecordBuilder sound;
  sound.Header()
      .Transaction({{"I1", "Main/Dialog/OK", "Click", {}}})
      .Transaction({{"I2", "Main/B", "Click", {}}});
  sound.WriteTo(dir / "a.rec");
  WriteFile(dir / "cut.rec", sound.Bytes().substr(0, sound.Bytes().size() - 5));
  // A transaction without its end-of-transaction bloc.
  RecordBuilder open;
  open.Header().Block(EncodeBlocks({EncodeBloc({"I1", "Main/Dialog/OK", "Click", {}})}));
  open.WriteTo(dir / "open.rec");
  WriteFile(dir / "notes.txt", "not a record\n");

  const std::string damaged = "damaged at block 3, byte offset ";
  struct Row {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string line;  // what stderr holds, a whole line
  } rows[] = {
      {"check of damage", {"check", "cut.rec"}, 3, "vekrec check: cut.rec: " + damaged},
      {"stats of damage", {"stats", "cut.rec"}, 3, "vekrec stats: cut.rec: " + damaged},
      {"dump of damage", {"dump", "cut.rec"}, 3, "vekrec dump: cut.rec: " + damaged},
      {"diff of damage", {"diff", "a.rec", "cut.rec"}, 3, "vekrec diff: cut.rec: " + damaged},
      {"check of a defect", {"check", "open.rec"}, 3,
       "vekrec check: open.rec: a transaction ends without its end-of-transaction bloc; vekrec "
       "salvage writes a record with it closed\n"},
      {"grep of what is not a record", {"grep", "x", "notes.txt"}, 1,
       "vekrec grep: notes.txt: is not a record file (it begins with 6E 6F 74 20 61 20 72 65 (not "
       "a re); a record begins with 56 45 4B 4D 53 48 01 4C (VEKMSH.L))\n"},
      {"a path that names nothing", {"stats", "none.rec"}, 1,
       "vekrec stats: none.rec: no such file or folder\n"},
      {"dump of a folder without a record", {"dump", "."}, 2,
       "vekrec dump: .: the folder holds "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const RunResult r = RunVekrec(row.args, dir.path());
    EXPECT_EQ(r.status, row.status) << r.err;
    EXPECT_NE(r.err.find(row.line), std::string::npos) << r.err;
    // No name twice, no frame of the record tools.
    EXPECT_EQ(r.err.find("Replay file"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("(You have reached"), std::string::npos) << r.err;
    const std::string head = "vekrec " + row.args[0] + ": ";
    for (const std::string& line : Lines(r.err)) EXPECT_EQ(line.rfind(head, 0), 0u) << line;
  }
}

}  // namespace
}  // namespace vektest
