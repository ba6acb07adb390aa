// vekrec apply --in-place killed with SIGKILL while it works: every record
// is, under its own name, either the old one or the new one, whole; never a
// part of either. Each old one that was replaced is kept as its backup.
// Ended by SIGTERM, SIGINT or SIGHUP, it also leaves no temporary file.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/suite/SuiteRun.h"
#include "tests/support/Programs.h"
#include "tests/support/RecordFixture.h"

namespace vektest {
namespace {

namespace fs = std::filesystem;

// A record of about 150 KB (transactions 300) whose paths an edit changes
// throughout.
void WriteLargeRecord(const std::string& path, int seed, int transactions = 300) {
  RecordBuilder r;
  r.Header();
  for (int t = 0; t < transactions; ++t) {
    std::vector<Interaction> interactions;
    for (int i = 0; i < 4; ++i) {
      const std::string n = std::to_string(seed * 10000 + t * 4 + i);
      interactions.push_back({"I" + n, "Main/Dialog/Field" + n, "Changed",
                              {CharItem("value " + n), IntItem(t)}});
    }
    r.Transaction(interactions);
  }
  r.WriteTo(path);
}

TEST(InPlaceKill, EveryRecordIsOldOrNew) {
  constexpr int kRecords = 60;
  ScratchDir dir;
  fs::create_directories(dir / "suite/x");
  std::vector<std::string> names;
  for (int i = 0; i < kRecords; ++i) {
    names.push_back((i % 2 ? "suite/x/r" : "suite/r") + std::to_string(i) + ".rec");
    WriteLargeRecord(dir / names.back(), i);
  }
  std::vector<std::string> old_bytes, new_from_block2;
  for (const std::string& n : names) old_bytes.push_back(ReadFile(dir / n));
  // What each record becomes, from a run that is not killed.
  const RunResult full = RunVekrec(
      {"apply", "-e", "-ChangeSubPath Dialog Window", "--out", "expected", "suite"}, dir.path());
  ASSERT_EQ(full.status, 0) << full.err;
  for (const std::string& n : names)
    new_from_block2.push_back(FromBlock2(ReadFile(dir / ("expected/" + n))));

  // Killed once the first record has been replaced: its backup appears
  // first (a link to the old file), and the new record takes its name
  // right after.
  Background run(Launch({VekrecPath(), "apply", "-j", "2", "-e", "-ChangeSubPath Dialog Window",
                         "--in-place", "suite"}),
                 dir.path());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  std::size_t first = names.size();
  while (run.Running() && std::chrono::steady_clock::now() < deadline) {
    for (std::size_t i = 0; first == names.size() && i < names.size(); ++i)
      if (PathExists(dir / (names[i] + "~"))) first = i;
    if (first != names.size() && ReadFile(dir / names[first]) != old_bytes[first]) break;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  run.Kill();
  run.Wait();

  int now_new = 0;
  for (std::size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    const std::string bytes = ReadFile(dir / names[i]);
    const std::string backup = dir / (names[i] + "~");
    if (bytes == old_bytes[i]) {
      // Killed between the backup's link and the rename, the backup is
      // the old record too.
      if (PathExists(backup)) {
        EXPECT_EQ(ReadFile(backup), old_bytes[i]);
      }
      continue;
    }
    ++now_new;
    EXPECT_TRUE(FromBlock2(bytes) == new_from_block2[i]) << "neither old nor new";
    EXPECT_EQ(ReadFile(backup), old_bytes[i]);
  }
  EXPECT_GE(now_new, 1);
  std::printf("replaced before the kill: %d of %d\n", now_new, kRecords);
  // Every file under a record's name reads to its clean end.
  std::vector<std::string> args{"check"};
  for (const std::string& n : names) args.push_back(n);
  const RunResult check = RunVekrec(args, dir.path());
  EXPECT_EQ(check.status, 0) << check.out << check.err;
}

// Ended by a signal at many points of its run, over records small and
// large, on both write paths: no temporary file is ever left, and each
// record is the old one (no backup) or the new one (the old one its
// backup). The run is signalled once it has replaced a number of records
// that grows from run to run, so that the signals fall all along it.
TEST(InPlaceKill, SignalsLeaveNoTemporaryFileAndLoseNoRecord) {
  constexpr int kRecords = 30;
  constexpr int kRuns = 60;
  ScratchDir dir;
  fs::create_directories(dir / "suite/x");
  std::vector<std::string> names, old_bytes, new_from_block2;
  for (int i = 0; i < kRecords; ++i) {
    names.push_back((i % 2 ? "suite/x/r" : "suite/r") + std::to_string(i) + ".rec");
    WriteLargeRecord(dir / names.back(), i, i % 10 == 0 ? 6000 : 300);  // 3 MB or 150 KB
    old_bytes.push_back(ReadFile(dir / names.back()));
  }
  const char* const edit = "-ChangeSubPath Dialog Window";
  const RunResult full = RunVekrec({"apply", "-e", edit, "--out", "expected", "suite"}, dir.path());
  ASSERT_EQ(full.status, 0) << full.err;
  for (const std::string& n : names)
    new_from_block2.push_back(FromBlock2(ReadFile(dir / ("expected/" + n))));

  const int signals[] = {SIGTERM, SIGINT, SIGHUP};
  int ended_by_signal = 0, replaced = 0, unclean = 0;
  for (int run = 0; run < kRuns; ++run) {
    const int sig = signals[run % 3];
    const bool named = run % 2 == 1;
    SCOPED_TRACE("run " + std::to_string(run) + (named ? " named " : " unnamed ") +
                 strsignal(sig));
    for (std::size_t i = 0; i < names.size(); ++i) {
      WriteFile(dir / names[i], old_bytes[i]);
      fs::remove(dir / (names[i] + "~"));
    }
    for (const char* folder : {"suite", "suite/x"})  // what a failed run left
      for (const std::string& n : ListDir(dir / std::string(folder)))
        if (n[0] == '.') fs::remove(dir / (std::string(folder) + "/" + n));
    Launch l({VekrecPath(), "apply", "-j", "8", "-e", edit, "--in-place", "suite"});
    l.env = {std::string("VEK_NAMED_TEMPORARY_FILES=") + (named ? "1" : "0")};
    Background apply(l, dir.path());
    const std::size_t wanted = static_cast<std::size_t>(run) % (names.size() / 2);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (apply.Running() && std::chrono::steady_clock::now() < deadline) {
      std::size_t backups = 0;
      for (const std::string& n : names) backups += PathExists(dir / (n + "~"));
      if (backups >= wanted) break;
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    apply.Signal(sig);
    const int status = apply.Wait();
    EXPECT_TRUE(status == 128 + sig || status == 0) << status;
    ended_by_signal += status == 128 + sig;
    bool clean = true;

    for (const char* folder : {"suite", "suite/x"})
      for (const std::string& n : ListDir(dir / std::string(folder)))
        if (n[0] == '.') {
          ADD_FAILURE() << "left behind: " << folder << "/" << n;
          clean = false;
        }
    for (std::size_t i = 0; i < names.size(); ++i) {
      SCOPED_TRACE(names[i]);
      const std::string bytes = ReadFile(dir / names[i]);
      const std::string backup = dir / (names[i] + "~");
      if (bytes == old_bytes[i]) {
        EXPECT_FALSE(PathExists(backup));
        continue;
      }
      ++replaced;
      EXPECT_TRUE(FromBlock2(bytes) == new_from_block2[i]) << "neither old nor new";
      EXPECT_EQ(ReadFile(backup), old_bytes[i]);
    }
    unclean += !clean;
  }
  std::printf("ended by the signal: %d of %d runs; records replaced before it: %d; runs that "
              "left temporary files: %d\n",
              ended_by_signal, kRuns, replaced, unclean);
  EXPECT_GE(ended_by_signal, kRuns / 2);
}

// What a run killed half way leaves beside its records is named by the one
// scheme of the writers, ".NAME.part-XXXXXX" (here the record writer's
// file for apply's own temporary name: "..NAME.part-XXXXXX.part-YYYYYY"),
// and a folder scan passes over it, as over the ".NAME.vekrec-ID-N" that
// apply made before; neither is read, listed or edited as a record.
TEST(InPlaceKill, WhatAKilledRunLeavesIsPassedOverByScans) {
  ScratchDir dir;
  fs::create_directories(dir / "suite");
  WriteLargeRecord(dir / "suite/r0.rec", 0);
  WriteLargeRecord(dir / "suite/r1.rec", 1);
  // A whole record under the older name, as an older version's kill could
  // leave it.
  const std::string older = ".r1.rec.vekrec-0123456789abcdef-7";
  WriteLargeRecord(dir / ("suite/" + older), 2);
  const std::string r0 = ReadFile(dir / "suite/r0.rec");

  Launch l({VekrecPath(), "apply", "-j", "1", "-e", "-ChangeSubPath Dialog Window",
            "--in-place", "suite/r0.rec"});
  l.env = {"VEK_NAMED_TEMPORARY_FILES=1", "VEK_WRITE_FAULT=write:1:stop"};
  Background apply(l, dir.path());
  ASSERT_TRUE(apply.Stopped());
  apply.Kill();
  apply.Wait();
  EXPECT_EQ(ReadFile(dir / "suite/r0.rec"), r0);
  std::vector<std::string> left;
  for (const std::string& n : ListDir(dir / "suite"))
    if (n[0] == '.' && n != older) left.push_back(n);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_TRUE(std::regex_match(left[0], std::regex(R"(\.\.r0\.rec\.part-[A-Za-z0-9]{6}\.part-[A-Za-z0-9]{6})")))
      << left[0];
  // Whole records under both names: what is passed over is passed over by
  // its name alone.
  WriteLargeRecord(dir / ("suite/" + left[0]), 3);

  const RunResult check = RunVekrec({"check", "suite"}, dir.path());
  EXPECT_EQ(check.status, 0) << check.err;
  EXPECT_NE(check.out.find("# records 2\tok 2\tdamaged 0\tdefects 0\tnot-a-record 0\n"),
            std::string::npos)
      << check.out;
  const RunResult grep = RunVekrec({"grep", "-l", "Dialog", "suite"}, dir.path());
  EXPECT_EQ(grep.out, "suite/r0.rec\nsuite/r1.rec\n") << grep.err;
  const std::string leftover = ReadFile(dir / ("suite/" + left[0]));
  const std::string older_bytes = ReadFile(dir / ("suite/" + older));
  const RunResult edit = RunVekrec(
      {"apply", "-e", "-ChangeSubPath Dialog Window", "--in-place", "suite"}, dir.path());
  EXPECT_EQ(edit.status, 0) << edit.err;
  EXPECT_EQ(ReadFile(dir / ("suite/" + left[0])), leftover);
  EXPECT_EQ(ReadFile(dir / ("suite/" + older)), older_bytes);
  EXPECT_NE(ReadFile(dir / "suite/r0.rec"), r0);
  // The edit itself leaves nothing of its own behind.
  std::vector<std::string> after;
  for (const std::string& n : ListDir(dir / "suite"))
    if (n[0] == '.') after.push_back(n);
  EXPECT_EQ(after.size(), 2u);
}

}  // namespace
}  // namespace vektest
