// Trace channels switched by VEK_TRACE, and the small system services.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "platform/VEKSystem.h"
#include "platform/VEKTime.h"
#include "platform/VEKOutput.h"
#include "platform/VEKTrace.h"
#include "tests/support/TestUtil.h"

namespace {

// VEK_TRACE is changed before each traopen, so the setting has to be judged anew at every open and
// not once for the process.
TEST(Trace, ChannelIsOnWhenTheSettingNamesIt) {
  struct Case {
    const char* setting;  // null: unset
    bool on;
  };
  // The setting is a list parted by commas, with blanks around a name ignored. A name must match
  // whole and in the same letter case, so "RecordDebugX" does not switch on RecordDebug; "all"
  // does.
  const std::vector<Case> table = {
      {nullptr, false},           {"", false},
      {"RecordDebug", true},      {"all", true},
      {"Other, RecordDebug ", true}, {"Other", false},
      {"RecordDebugX", false},    {"recorddebug", false},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.setting ? c.setting : "(unset)");
    if (c.setting != nullptr)
      setenv("VEK_TRACE", c.setting, 1);
    else
      unsetenv("VEK_TRACE");
    int* flag = nullptr;
    char destination[16] = "STDOUT";
    // A channel that is off still gets a positive handle and a flag to read; only the flag's value
    // differs. The destination passed says STDOUT, yet the text is expected on standard error.
    int handle = traopen("RecordDebug", 0, &flag, destination, 255, "debug");
    EXPECT_GT(handle, 0);
    ASSERT_NE(flag, nullptr);
    EXPECT_EQ(*flag != 0, c.on);
    // Traces go to standard error, never among what the library prints on
    // standard output.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    vek::StandardOutput().Append("before ");
    traprint(handle, 5, "Ecriture d'un int = %d\n", 42);
    vek::StandardOutput().Append("after\n");
    // Both outputs are flushed before the captures are read, since text still held in them would
    // be missing from the comparison.
    vek::StandardOutput().Flush();
    vek::StandardError().Flush();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "before after\n");
    const std::string err = testing::internal::GetCapturedStderr();
    // The line is searched for rather than compared whole, so other text may stand around it. With
    // the channel off it must be absent.
    EXPECT_EQ(err.find("Ecriture d'un int = 42\n") != std::string::npos, c.on) << err;
  }
  unsetenv("VEK_TRACE");
  // Unknown handles print nothing.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  traprint(0, 5, "x");
  traprint(9999, 5, "x");
  vek::StandardError().Flush();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(System, EnvironmentAndFileStatus) {
  setenv("VEK_TEST_VARIABLE", "value", 1);
  ASSERT_NE(VEKGetEnv("VEK_TEST_VARIABLE"), nullptr);
  EXPECT_STREQ(VEKGetEnv("VEK_TEST_VARIABLE"), "value");
  unsetenv("VEK_TEST_VARIABLE");
  // The variable was found a moment ago, so the lookup has to follow the environment as it is now.
  // An unset variable and a null name both give null.
  EXPECT_EQ(VEKGetEnv("VEK_TEST_VARIABLE"), nullptr);
  EXPECT_EQ(VEKGetEnv(nullptr), nullptr);

  vektest::ScratchDir dir;
  vektest::WriteFile(dir / "f", "x");
  VEKFileInfo info;
  ASSERT_EQ(VEKGetFileInfo((dir / "f").c_str(), &info), 0);
  // The mask keeps the file type and drops the permission bits, which depend on how the file was
  // created.
  EXPECT_EQ(info.mode & 0xF000, VEK_MODE_REGULAR);
  ASSERT_EQ(VEKGetFileInfo(dir.path().c_str(), &info), 0);
  EXPECT_EQ(info.mode & 0xF000, VEK_MODE_DIRECTORY);
  EXPECT_NE(VEKGetFileInfo((dir / "missing").c_str(), &info), 0);
  EXPECT_NE(VEKGetFileInfo(nullptr, &info), 0);
}

TEST(System, SplitPath) {
  struct Case {
    const char* path;
    int result;
    const char* directory;
    const char* file;
  };
  // The path is cut at its last slash, and that slash belongs to neither part, except that the
  // root directory stays "/". Without a slash the directory is empty; with a slash at the end the
  // file is.
  const std::vector<Case> table = {
      {"capture.rec", 0, "", "capture.rec"},
      {"a/b/capture.rec", 0, "a/b", "capture.rec"},
      {"/capture.rec", 0, "/", "capture.rec"},
      {"../InputData/x.rec", 0, "../InputData", "x.rec"},
      {"folder/", 0, "folder", ""},
      {"", 0, "", ""},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.path);
    // The '#' filling leaves no NUL in the buffers, so an empty part passes only if the call wrote
    // its terminator.
    std::vector<char> d(VEK_MAX_PATH, '#'), f(VEK_MAX_PATH, '#');
    EXPECT_EQ(VEKSplitPath(c.path, d.data(), f.data()), c.result);
    EXPECT_STREQ(d.data(), c.directory);
    EXPECT_STREQ(f.data(), c.file);
  }
  std::vector<char> d(VEK_MAX_PATH), f(VEK_MAX_PATH);
  // VEK_MAX_PATH characters leave no room for the NUL in buffers of that size, so the path is
  // refused and both parts come back empty.
  const std::string too_long(VEK_MAX_PATH, 'a');
  EXPECT_EQ(VEKSplitPath(too_long.c_str(), d.data(), f.data()), -1);
  EXPECT_STREQ(d.data(), "");
  EXPECT_STREQ(f.data(), "");
  EXPECT_EQ(VEKSplitPath(nullptr, d.data(), f.data()), -1);
}

TEST(Time, FormatsTheMomentInLocalTime) {
  setenv("TZ", "UTC0", 1);
  // setenv changes only the environment; tzset makes the C library take up the new zone.
  tzset();
  VEKTime::SetNowForTesting(1614953229);  // 5 March 2021 14:07:09 UTC
  VEKTime now;
  EXPECT_EQ(now.ConvertToString(VEKUnicodeString("%d/%m/%Y %H:%M:%S"), 0).bytes(),
            "05/03/2021 14:07:09");
  // In a POSIX zone string the sign counts westward, so "CET-1" is one hour ahead of UTC and 14:07
  // becomes 15:07. The same object is used again: the zone is applied on conversion, not when the
  // moment is taken.
  setenv("TZ", "CET-1", 1);
  tzset();
  EXPECT_EQ(now.ConvertToString(VEKUnicodeString("%H:%M"), 0).bytes(), "15:07");
  // Zero brings back the real clock. Five seconds of tolerance cover the time between the two
  // readings.
  VEKTime::SetNowForTesting(0);
  EXPECT_NEAR(static_cast<double>(VEKTime().Seconds()),
              static_cast<double>(std::time(nullptr)), 5.0);
  setenv("TZ", "UTC0", 1);
  tzset();
}

}  // namespace
