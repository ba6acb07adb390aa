// vekrec apply --in-place run twice over the same records, with each backup
// control; what folder scans then find (backups and temporary files passed
// over, --exclude); the header block that apply keeps.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/suite/SuiteRun.h"
#include "tests/support/RecordFixture.h"

namespace vektest {
namespace {

namespace fs = std::filesystem;

// The variables GNU's backups read: unset unless a case sets them.
const std::vector<std::string> kNoBackupEnvironment = {"VERSION_CONTROL",
                                                       "SIMPLE_BACKUP_SUFFIX"};

std::vector<std::string> Env(const std::vector<std::string>& set) {
  std::vector<std::string> env = kNoBackupEnvironment;
  env.insert(env.end(), set.begin(), set.end());
  return env;
}

// Every file of folder (hidden ones too) and its bytes.
std::map<std::string, std::string> Files(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.is_regular_file()) files[e.path().filename().string()] = ReadFile(e.path());
  return files;
}

TEST(Backups, TwoInPlaceRunsAsEachControlSays) {
  struct Row {
    const char* name;
    std::vector<std::string> first, second;  // the backup options of each run
    std::vector<std::string> env;
    // Each backup after the second run: "0" the original, "1" the record
    // after the first run.
    std::map<std::string, std::string> backups;
    const char* said;  // what the second run says, on its error output
    std::vector<std::string> check;  // options that make check pass over them
  } rows[] = {
      {"default: the first backup is kept", {}, {}, {}, {{"a.rec~", "0"}},
       "its backup s/a.rec~ from an earlier run is kept as it is", {}},
      {"none", {"--backup=none"}, {"--backup=off"}, {}, {}, "", {}},
      {"simple replaces", {"--backup=simple"}, {"--backup=never"}, {}, {{"a.rec~", "1"}},
       "the older backup s/a.rec~ is replaced", {}},
      {"numbered", {"--backup=numbered"}, {"--backup=t"}, {},
       {{"a.rec.~1~", "0"}, {"a.rec.~2~", "1"}}, "", {}},
      {"existing, none numbered: simple", {"--backup=existing"}, {"--backup=nil"}, {},
       {{"a.rec~", "1"}}, "the older backup s/a.rec~ is replaced", {}},
      {"existing after numbered", {"--backup=numbered"}, {"--backup", "existing"}, {},
       {{"a.rec.~1~", "0"}, {"a.rec.~2~", "1"}}, "", {}},
      {"--backup alone reads VERSION_CONTROL", {"--backup"}, {"--backup"},
       {"VERSION_CONTROL=numbered"}, {{"a.rec.~1~", "0"}, {"a.rec.~2~", "1"}}, "", {}},
      {"--backup alone reads SIMPLE_BACKUP_SUFFIX", {"--backup"}, {"--backup"},
       {"VERSION_CONTROL=simple", "SIMPLE_BACKUP_SUFFIX=.bak"}, {{"a.rec.bak", "1"}},
       "the older backup s/a.rec.bak is replaced", {}},
      {"a control given: the environment is not read", {"--backup=simple"}, {"--backup=simple"},
       {"VERSION_CONTROL=numbered", "SIMPLE_BACKUP_SUFFIX=.bak"}, {{"a.rec~", "1"}}, "", {}},
      {"--suffix", {"--suffix", ".orig"}, {"--suffix", ".orig"}, {}, {{"a.rec.orig", "0"}},
       "its backup s/a.rec.orig from an earlier run is kept", {"--exclude", "*.orig"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScratchDir dir;
    fs::create_directories(dir / "s");
    WriteRecordOfRepeats(dir / "s/a.rec");
    std::map<std::string, std::string> bytes;
    bytes["0"] = ReadFile(dir / "s/a.rec");
    const std::vector<std::string> env = Env(row.env);
    // The options go after the path: a --backup without CONTROL would take
    // the next word for one.
    std::vector<std::string> args = {"apply", "-e", "-ChangeSubPath Dialog Window", "--in-place", "s"};
    args.insert(args.end(), row.first.begin(), row.first.end());
    const RunResult first = RunVekrec(args, dir.path(), "", env);
    ASSERT_EQ(first.status, 0) << first.err;
    bytes["1"] = ReadFile(dir / "s/a.rec");
    ASSERT_NE(bytes["1"], bytes["0"]);

    args = {"apply", "-e", "-ChangeSubPath Window Pane", "--in-place", "s"};
    args.insert(args.end(), row.second.begin(), row.second.end());
    const RunResult second = RunVekrec(args, dir.path(), "", env);
    EXPECT_EQ(second.status, 0) << second.err;
    // The backups the first run made are not records of the second.
    EXPECT_NE(second.out.find("# records 1\tchanged 1\t"), std::string::npos) << second.out;
    if (*row.said != '\0') {
      EXPECT_NE(second.err.find(std::string("vekrec apply: s/a.rec: ") + row.said), std::string::npos)
          << second.err;
    }

    std::map<std::string, std::string> files = Files(dir / "s");
    ASSERT_TRUE(files.count("a.rec"));
    EXPECT_NE(files["a.rec"], bytes["1"]);
    files.erase("a.rec");
    std::map<std::string, std::string> expected;
    for (const auto& [name, version] : row.backups) expected[name] = bytes[version];
    EXPECT_EQ(files, expected);  // nothing else left behind, temporary files included

    // A scan counts the record once; a backup named is read like any record.
    std::vector<std::string> check = {"check", "s"};
    check.insert(check.end(), row.check.begin(), row.check.end());
    const RunResult c = RunVekrec(check, dir.path(), "", env);
    EXPECT_EQ(c.status, 0) << c.err;
    EXPECT_EQ(c.out, "s/a.rec\tok\t4\t6\n# records 1\tok 1\tdamaged 0\tdefects 0\tnot-a-record 0\n");
    for (const auto& [name, version] : row.backups) {
      const RunResult named = RunVekrec({"check", "s/" + name}, dir.path(), "", env);
      EXPECT_EQ(named.status, 0) << name << named.err;
    }
  }
}

TEST(Backups, ScansPassOverBackupsAndTemporariesAndTakeExclude) {
  ScratchDir dir;
  fs::create_directories(dir / "s/sub/skip");
  for (const char* name :
       {"a.rec", "a.rec~", "a.rec.~12~", ".a.rec.part-Ab3dE9", ".a.rec.vekrec-0123456789abcdef-7",
        "sub/x.rec", "sub/skip/y.rec", "sub/z.dat", "old.bak",
        // Not of the writers' patterns: records like any other.
        ".a.rec.part-Ab3", "a.rec.~x~b"})
    WriteSmallRecord(dir / ("s/" + std::string(name)));
  struct Row {
    const char* name;
    std::vector<std::string> options;
    std::vector<std::string> env;
    const char* records;  // the first fields of check's lines
  } rows[] = {
      {"backups and temporary files", {}, {},
       "s/.a.rec.part-Ab3 s/a.rec s/a.rec.~x~b s/old.bak s/sub/skip/y.rec s/sub/x.rec s/sub/z.dat "},
      {"SIMPLE_BACKUP_SUFFIX", {}, {"SIMPLE_BACKUP_SUFFIX=.bak"},
       "s/.a.rec.part-Ab3 s/a.rec s/a.rec.~x~b s/sub/skip/y.rec s/sub/x.rec s/sub/z.dat "},
      {"a name", {"--exclude", "skip"}, {},
       "s/.a.rec.part-Ab3 s/a.rec s/a.rec.~x~b s/old.bak s/sub/x.rec s/sub/z.dat "},
      {"a name pattern, twice", {"--exclude", "*.dat", "--exclude", ".*"}, {},
       "s/a.rec s/a.rec.~x~b s/old.bak s/sub/skip/y.rec s/sub/x.rec "},
      {"a path below the folder", {"--exclude", "sub/*.rec"}, {},
       "s/.a.rec.part-Ab3 s/a.rec s/a.rec.~x~b s/old.bak s/sub/skip/y.rec s/sub/z.dat "},
      {"a path is not a name", {"--exclude", "s/a.rec"}, {},
       "s/.a.rec.part-Ab3 s/a.rec s/a.rec.~x~b s/old.bak s/sub/skip/y.rec s/sub/x.rec s/sub/z.dat "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<std::string> args = {"check", "s"};
    args.insert(args.end(), row.options.begin(), row.options.end());
    const RunResult r = RunVekrec(args, dir.path(), "", Env(row.env));
    EXPECT_EQ(r.status, 0) << r.err;
    std::string firsts;
    for (const std::string& line : Lines(r.out))
      if (line.rfind("#", 0) != 0) firsts += line.substr(0, line.find('\t')) + " ";
    EXPECT_EQ(firsts, row.records);
  }
  // Named on the command line, a backup or an excluded file is read.
  const RunResult named = RunVekrec({"check", "--exclude", "*~", "s/a.rec~", "s/a.rec.~12~"},
                                    dir.path(), "", Env({}));
  EXPECT_EQ(named.status, 0) << named.err;
  EXPECT_NE(named.out.find("# records 2\t"), std::string::npos) << named.out;
  // grep and apply scan alike.
  const RunResult grep = RunVekrec({"grep", "-l", "Dialog", "--exclude", "sub", "s"}, dir.path(),
                                   "", Env({}));
  EXPECT_EQ(grep.out, "s/.a.rec.part-Ab3\ns/a.rec\ns/a.rec.~x~b\ns/old.bak\n") << grep.err;
}

TEST(Backups, ApplyKeepsTheHeaderBlockByteForByte) {
  ScratchDir dir;
  HeaderFields fields;
  fields.date = "24/12/2019 23:59:58";
  RecordBuilder r;
  r.Header(fields).Transaction({{"I1", "Main/Dialog/OK", "Click", {IntItem(1)}}});
  r.WriteTo(dir / "a.rec");
  const std::string head = FileHeader() + EncodeFileItem(EncodeHeader(fields));
  ASSERT_EQ(r.Bytes().substr(0, head.size()), head);

  const RunResult out = RunVekrec(
      {"apply", "-e", "-ChangeSubPath Dialog Window", "--out", "o", "a.rec"}, dir.path(), "",
      Env({}));
  ASSERT_EQ(out.status, 0) << out.err;
  const RunResult in_place = RunVekrec(
      {"apply", "-e", "-ChangeSubPath Dialog Window", "--in-place", "a.rec"}, dir.path(), "",
      Env({}));
  ASSERT_EQ(in_place.status, 0) << in_place.err;
  for (const char* written : {"o/a.rec", "a.rec"}) {
    SCOPED_TRACE(written);
    const std::string bytes = ReadFile(dir / written);
    EXPECT_EQ(bytes.substr(0, head.size()), head);
    EXPECT_NE(bytes, r.Bytes());  // the transaction did change
    // And so diff --date finds the same capture date.
    const RunResult diff = RunVekrec({"diff", "--date", "a.rec~", written}, dir.path());
    EXPECT_EQ(diff.out.find("header"), std::string::npos) << diff.out;
  }
  // vekrecord's target gets a fresh header, as always.
  RunVekrecord({"-s", "a.rec~", "-d", "v.rec", "-ChangeSubPath", "Dialog", "Window"}, dir.path());
  EXPECT_NE(ReadFile(dir / "v.rec").substr(0, head.size()), head);
}

}  // namespace
}  // namespace vektest

namespace vektest {
namespace {

// In one folder: a clean record, an empty .rec, a .rec of random bytes, a
// capture.rec of another format, a record whose first 20 bytes were
// overwritten, one whose header block fails its checksum, and a file of
// random bytes without the .rec name.
void WriteBrokenStarts(const ScratchDir& dir) {
  fs::create_directories(dir / "s/other.rec");
  WriteSmallRecord(dir / "s/a.rec");
  WriteFile(dir / "s/empty.rec", "");
  std::string noise;
  unsigned state = 12345;
  for (int i = 0; i < 3000; ++i) {
    state = state * 1103515245u + 12345u;
    noise.push_back(static_cast<char>(state >> 16));
  }
  WriteFile(dir / "s/noise.rec", noise);
  WriteFile(dir / "s/noise.dat", noise);
  WriteFile(dir / "s/other.rec/capture.rec", "<?xml version=\"1.0\"?>\n<Record/>\n");
  RecordBuilder r;
  r.Header()
      .Transaction({{"I1", "Main/Dialog/OK", "Click", {IntItem(1)}}})
      .Transaction({{"I2", "Main/Dialog/OK", "Click", {}}, {"I3", "Main/Dialog/No", "Click", {}}});
  std::string bytes = r.Bytes();
  WriteFile(dir / "s/header.rec", std::string(20, '\0') + bytes.substr(20));
  bytes[r.ItemOffsets()[0] + 30] ^= 0x01;  // inside the header block
  WriteFile(dir / "s/block1.rec", bytes);
}

TEST(BrokenStarts, NoRecordNamedRecIsPassedOver) {
  ScratchDir dir;
  WriteBrokenStarts(dir);
  const RunResult check = RunVekrec({"check", "s"}, dir.path());
  EXPECT_EQ(check.status, 1) << check.err;
  const std::vector<std::string> lines = Lines(check.out);
  const std::vector<std::string> expected = {
      "s/a.rec\tok\t1\t2",
      "s/block1.rec\tdamaged\t0\t0\t1\t8\tchecksum mismatch\tsalvage would keep 2 transactions, 3 "
      "interactions",
      "s/empty.rec\tnot-a-record",
      "s/header.rec\tdamaged\t0\t0\t1\t0\tthe file header is destroyed\tsalvage would keep 2 "
      "transactions, 3 interactions",
      "s/noise.rec\tnot-a-record",
      "s/other.rec/capture.rec\tnot-a-record",
      "# records 3\tok 1\tdamaged 2\tdefects 0\tnot-a-record 3",
  };
  EXPECT_EQ(lines, expected) << check.err;
  EXPECT_NE(check.err.find("vekrec check: s/header.rec: damaged: the file header is destroyed"),
            std::string::npos)
      << check.err;
  EXPECT_EQ(check.err.find("noise.dat"), std::string::npos) << check.err;

  // Without the files that are not records, the damage alone: status 3.
  const RunResult damaged = RunVekrec({"check", "--exclude", "empty.rec", "--exclude", "noise.rec",
                                       "--exclude", "other.rec", "s"},
                                      dir.path());
  EXPECT_EQ(damaged.status, 3) << damaged.err;

  // The other commands say so of each.
  struct Row {
    std::vector<std::string> args;
    int status;
  } rows[] = {
      {{"grep", "OK", "s"}, 1},
      {{"stats", "s"}, 1},
      {{"apply", "-e", "-ChangeSubPath Dialog Window", "--dry-run", "s"}, 1},
      {{"grep", "OK", "s/header.rec", "s/a.rec"}, 3},
      {{"apply", "-e", "-ChangeSubPath Dialog Window", "--in-place", "s/header.rec"}, 3},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.args[0] + " " + row.args[row.args.size() - 1]);
    const RunResult r = RunVekrec(row.args, dir.path());
    EXPECT_EQ(r.status, row.status) << r.err;
    for (const char* name : {"empty.rec", "noise.rec", "other.rec/capture.rec"}) {
      if (row.status != 1) break;
      EXPECT_NE(r.err.find("vekrec " + row.args[0] + ": s/" + name + ": is not a record file"),
                std::string::npos)
          << r.err;
    }
    EXPECT_NE(r.err.find("vekrec " + row.args[0] + ": s/header.rec: damaged: the file header is "
                         "destroyed"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("noise.dat"), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace vektest
