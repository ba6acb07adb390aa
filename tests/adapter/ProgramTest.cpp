// vekrecord as scripts see it: exit statuses, traces, the message file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/Programs.h"
#include "tests/support/RecordFixture.h"
#include "tests/support/TestUtil.h"
#include "tests/support/Xmllint.h"

namespace vektest {
namespace {

TEST(ExitStatus, TellsHowTheRunEnded) {
  ScratchDir dir;
  WriteSmallRecord(dir / "good.rec");
  WriteFile(dir / "text.rec", "this is not a record file\n");
  WriteFile(dir / "empty.rec", "");
  {
    RecordBuilder v3;
    HeaderFields fields;
    fields.version = "3";
    v3.Header(fields).Transaction({{"I1", "Main/A", "Ev", {IntItem(1)}}});
    v3.WriteTo(dir / "v3.rec");
    RecordBuilder v1;
    HeaderFields one;
    one.version = "1";
    v1.Header(one).Transaction({{"I1", "Main/A", "Ev", {IntItem(1)}}});
    v1.WriteTo(dir / "v1.rec");
  }
  {
    RecordBuilder damaged;
    damaged.Header().Transaction({{"I1", "Main/A", "Ev", {IntItem(1)}}});
    damaged.Transaction({{"I2", "Main/B", "Ev", {IntItem(2)}}});
    std::string bytes = damaged.Bytes();
    WriteFile(dir / "cut.rec", bytes.substr(0, bytes.size() - 3));
  }

  struct Row {
    const char* name;
    std::vector<std::string> args;
    int status;
  } rows[] = {
      {"clean_check", {"-Check", "-s", "good.rec"}, 0},
      {"clean_copy", {"-s", "good.rec", "-d", "copy.rec", "-Delete", "I2"}, 0},
      {"copy_that_matched_nothing",
       {"-s", "good.rec", "-d", "copy2.rec", "-Delete", "none"}, 4},
      {"find_that_listed_nothing", {"-FindCmd", "Nowhere", "-s", "good.rec"}, 4},
      {"help", {"-h"}, 0},
      {"double_dash_help", {"--help"}, 0},
      {"version", {"--version"}, 0},
      {"usage_without_arguments", {}, 2},
      {"numbered_error", {"-s", "good.rec"}, 2},
      {"resolution_error", {"-Check", "-s", "missing"}, 2},
      {"target_error", {"-s", "good.rec", "-d", "good.rec", "-Delete", "x"}, 2},
      {"not_a_record", {"-Check", "-s", "text.rec"}, 1},
      {"empty_file", {"-Check", "-s", "empty.rec"}, 1},
      {"damaged_record", {"-Check", "-s", "cut.rec"}, 3},
      {"damage_wins_over_no_match", {"-FindCmd", "Nowhere", "-s", "cut.rec"}, 3},
      {"unknown_header_version", {"-Check", "-s", "v3.rec"}, 3},
      {"version_1_header", {"-Check", "-s", "v1.rec"}, 0},
      {"one_thread", {"-j", "1", "-Check", "-s", "good.rec"}, 0},
      {"threads_long_option", {"--jobs", "3", "-s", "good.rec", "-d", "copy3.rec", "-Delete", "I2"}, 0},
      {"threads_zero", {"-j", "0", "-Check", "-s", "good.rec"}, 2},
      {"threads_not_a_number", {"-j", "2x", "-Check", "-s", "good.rec"}, 2},
      {"threads_missing", {"-j"}, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RunResult r = RunVekrecord(row.args, dir.path());
    EXPECT_EQ(r.status, row.status) << r.out << r.err;
  }
  // The answer no still writes the target.
  EXPECT_TRUE(PathExists(dir / "copy.rec"));
  EXPECT_TRUE(PathExists(dir / "copy2.rec"));
}

// What a script sees of a source that is not what it should be: a file that
// is not a record is named as such, an unknown header version is said on
// standard error, and the tools still run.
TEST(ExitStatus, SourcesThatAreNotWhatTheySeem) {
  ScratchDir dir;
  WriteFile(dir / "empty.rec", "");
  WriteFile(dir / "page.xml", "<?xml version=\"1.0\"?><Record/>\n");
  std::string other = RecordBuilder().Header().Bytes();
  other[6] = '\x02';  // another format byte
  WriteFile(dir / "v2format.rec", other);
  for (const char* name : {"empty.rec", "page.xml", "v2format.rec"}) {
    SCOPED_TRACE(name);
    RunResult r = RunVekrecord({"-Check", "-s", name}, dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(std::string(" Replay file is not a record file: ") + name),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("Verify if the file"), std::string::npos) << r.err;
  }

  RecordBuilder v3;
  HeaderFields fields;
  fields.version = "3";
  v3.Header(fields).Transaction({{"I1", "Main/A", "Ev", {IntItem(1)}}});
  v3.WriteTo(dir / "v3.rec");
  RunResult check = RunVekrecord({"-Check", "-s", "v3.rec"}, dir.path());
  EXPECT_EQ(check.status, 3);
  EXPECT_NE(check.err.find(" Record header of an unknown version: v3.rec: version \"3\""),
            std::string::npos)
      << check.err;
  EXPECT_NE(check.out.find("ID=\"I1\""), std::string::npos);
  // An edit still runs and writes its record, with a header of version 2.
  RunResult copy = RunVekrecord({"-s", "v3.rec", "-d", "copy.rec", "-ChangeEvent", "I1", "X"},
                                dir.path());
  EXPECT_EQ(copy.status, 3);
  EXPECT_TRUE(PathExists(dir / "copy.rec"));
  RunResult again = RunVekrecord({"-Check", "-s", "copy.rec"}, dir.path());
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_NE(again.out.find("Version=\"2\""), std::string::npos);
}

// Anything of the target's name is refused the same way, whatever it is: a
// folder, a FIFO, a link that leads nowhere, a file.
TEST(ExitStatus, EveryExistingTargetIsRefusedAlike) {
  ScratchDir dir;
  WriteSmallRecord(dir / "good.rec");
  std::filesystem::create_directory(dir / "folder");
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  ASSERT_EQ(symlink((dir / "nowhere").c_str(), (dir / "dangling").c_str()), 0);
  WriteFile(dir / "file", "kept");
  for (const char* name : {"folder", "fifo", "dangling", "file"}) {
    SCOPED_TRACE(name);
    RunResult r = RunVekrecord({"-s", "good.rec", "-d", name, "-Delete", "I1"}, dir.path());
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, ErrorText(10, name));
  }
  EXPECT_FALSE(PathExists(dir / "nowhere"));
  EXPECT_EQ(ReadFile(dir / "file"), "kept");
}

TEST(ExitStatus, VersionNamesTheProgram) {
  RunResult r = RunVekrecord({"--version"}, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("vekrecord ", 0), 0u) << r.out;
  EXPECT_EQ(r.out.back(), '\n');
  EXPECT_EQ(r.err, "");
}

TEST(ExitStatus, UnwritableStandardOutputFails) {
  if (!PathExists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  ScratchDir dir;
  WriteSmallRecord(dir / "good.rec");
  for (std::vector<std::string> args :
       {std::vector<std::string>{"-Check", "-s", "good.rec"},
        std::vector<std::string>{"-h"},
        std::vector<std::string>{"-s", "good.rec", "-d", "out.rec", "-Delete",
                                 "none"}}) {
    std::string command = "exec \"$0\"";
    for (std::size_t i = 0; i < args.size(); ++i)
      command += " \"$" + std::to_string(i + 1) + "\"";
    command += " >/dev/full";
    std::vector<std::string> argv{"/bin/sh", "-c", command, VekrecordPath()};
    argv.insert(argv.end(), args.begin(), args.end());
    RunResult r = RunProgram(argv, dir.path(),
                             {"VEK_MSG_PATH=" + MessageFolder()});
    EXPECT_EQ(r.status, 1) << args[0];
    EXPECT_NE(r.err.find("vekrecord: cannot write standard output"),
              std::string::npos)
        << r.err;
  }
  // The reports of an editing tool were lost: its record is not published
  // either, and nothing is left beside it.
  EXPECT_EQ(ListDir(dir.path()), std::vector<std::string>{"good.rec"});
}

// The tool variables are traced before the source is opened, the target
// after it; without VEK_TRACE the run prints nothing of its own.
TEST(Traces, RunPrintsItsVariablesOnRecordDebug) {
  ScratchDir dir;
  WriteSmallRecord(dir / "good.rec");
  struct Row {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> lines;  // in this order
  } rows[] = {
      {"changepath",
       {"-s", "good.rec", "-d", "out1.rec", "-ChangePath", "Main/Dialog/OK",
        "Main/New"},
       {"Analyse _PFindPath= Main/Dialog/OK _PFindPathLg= 14\n",
        "Analyse _PNewPath= Main/New _PNewPathLg= 8\n", " open source fd = ",
        " open target fd = "}},
      {"findpath",
       {"-FindPath", "Main/Dialog/OK", "-s", "good.rec"},
       {"Analyse _PFindPath= Main/Dialog/OK _PFindPathLg= 14\n",
        " open source fd = "}},
      {"check", {"-Check", "-s", "good.rec"}, {" open source fd = "}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RunResult traced =
        RunVekrecord(row.args, dir.path(), {"VEK_TRACE=RecordDebug"});
    EXPECT_EQ(traced.status, 0) << traced.err;
    // Traces go to standard error, none into the output.
    std::size_t at = 0;
    for (const std::string& line : row.lines) {
      std::size_t found = traced.err.find(line, at);
      ASSERT_NE(found, std::string::npos) << line << "\n" << traced.err;
      at = found + line.size();
      EXPECT_EQ(traced.out.find(line), std::string::npos) << traced.out;
    }
    bool writes = row.args[2] == "-d";
    EXPECT_EQ(traced.err.find(" open target fd = ") != std::string::npos,
              writes);
    EXPECT_EQ(traced.err.find("Analyse _PNewPath") != std::string::npos,
              row.name == std::string("changepath"));
  }
  // A second traced target name would exist: run the plain one elsewhere.
  RunResult plain = RunVekrecord(
      {"-s", "good.rec", "-d", "out2.rec", "-ChangePath", "a", "b"},
      dir.path());
  EXPECT_EQ(plain.status, 4);  // no path is "a"
  EXPECT_EQ(plain.out.find("Analyse"), std::string::npos);
  EXPECT_EQ(plain.out.find(" open "), std::string::npos);
}

// Traced, the output stays what it is: the XML of -Check with every channel
// on is read by xmllint, as in a shell pipe. A channel name that names
// nothing is said once, on standard error, with the names there are.
TEST(Traces, OutputStaysDataAndUnknownChannelsAreSaid) {
  ScratchDir dir;
  WriteSmallRecord(dir / "good.rec");
  RunResult piped = RunProgram(
      {"bash", "-c", "set -o pipefail; VEK_TRACE=all \"$0\" -Check -s good.rec | \"$1\" --noout -",
       VekrecordPath(), XmllintPath()},
      dir.path());
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_NE(piped.err.find(" open source fd = "), std::string::npos) << piped.err;

  const RunResult plain = RunVekrecord({"-Check", "-s", "good.rec"}, dir.path());
  const RunResult typo =
      RunVekrecord({"-Check", "-s", "good.rec"}, dir.path(), {"VEK_TRACE=RecordDebg, all"});
  EXPECT_EQ(typo.status, 0);
  EXPECT_EQ(typo.out, plain.out);
  const std::string said =
      "vekrecord: VEK_TRACE: no trace channel is named \"RecordDebg\": it is ignored (a channel "
      "is RecordDebug, or all)\n";
  const std::size_t at = typo.err.find(said);
  ASSERT_NE(at, std::string::npos) << typo.err;
  EXPECT_EQ(typo.err.find(said, at + 1), std::string::npos) << "said twice:\n" << typo.err;
  EXPECT_EQ(RunVekrecord({"-Check", "-s", "good.rec"}, dir.path(), {"VEK_TRACE=RecordDebug"})
                .err.find("no trace channel"),
            std::string::npos);
}

// Without its message file the program still tells usage from refusal by
// its status; the usage request prints one line, the errors nothing.
TEST(MessageFile, MissingFile) {
  if (PathExists(VEK_DATADIR "/VEKRecordTools.VEKNls"))
    GTEST_SKIP() << "an installed message file is found first";
  ScratchDir dir;
  namespace fs = std::filesystem;
  // A copy of the program with nothing beside it; it still loads the
  // library of the build tree through its run path.
  fs::copy_file(VekrecordPath(), dir / "vekrecord");
  fs::create_directory(dir / "empty");
  WriteSmallRecord(dir / "good.rec");
  auto run = [&](std::vector<std::string> args) {
    args.insert(args.begin(), dir / "vekrecord");
    return RunProgram(args, dir.path(), {"VEK_MSG_PATH=" + (dir / "empty")});
  };
  // The missing-file line goes to standard error, always.
  RunResult usage = run({});
  EXPECT_EQ(usage.err, "Missing VEKRecordTools.VEKNls file\n");
  EXPECT_EQ(usage.status, 2);
  RunResult help = run({"-help"});
  EXPECT_EQ(help.err, "Missing VEKRecordTools.VEKNls file\n");
  EXPECT_EQ(help.out, "");
  EXPECT_EQ(help.status, 0);
  RunResult error = run({"-Check", "-s", "missing"});
  EXPECT_EQ(error.err, "");
  EXPECT_EQ(error.out, "");
  EXPECT_EQ(error.status, 2);
  RunResult error_usage = run({"-s", "good.rec"});
  EXPECT_EQ(error_usage.err, "Missing VEKRecordTools.VEKNls file\n");
  EXPECT_EQ(error_usage.status, 2);
  RunResult ran = run({"-Check", "-s", "good.rec"});
  EXPECT_EQ(ran.status, 0);
  EXPECT_EQ(ran.out.rfind("<?xml", 0), 0u);
}

// VEK_MSG_PATH is searched first, folder by folder.
TEST(MessageFile, SearchPathComesFirst) {
  ScratchDir dir;
  std::filesystem::create_directory(dir / "texts");
  WriteFile(dir / "texts/VEKRecordTools.VEKNls",
            "# local texts\n"
            "Usage <<\n"
            "use me\n"
            "  twice\n"
            ">>\n"
            "Error.0 = \"E: \"\n"
            "Error.7 = no tool\n");
  RunResult usage = RunProgram({VekrecordPath(), "-h"}, dir.path(),
                               {"VEK_MSG_PATH=/no/such:" + (dir / "texts")});
  EXPECT_EQ(usage.out, "use me\n  twice\n");
  RunResult error = RunProgram({VekrecordPath(), "-s", "x", "-s"}, dir.path(),
                               {"VEK_MSG_PATH=" + (dir / "texts")});
  // Error 6 has no text here: the head, the empty text and the name.
  EXPECT_EQ(error.err, "\nE:  x\n");
}

}  // namespace
}  // namespace vektest
