// The registry of pending files: far more files armed at once than a page
// of slots holds are all removed by one sweep, and nothing disarmed is;
// once the sweep has run, no publishing step is allowed. The sweep marks
// the process as ending, so it runs in a child process.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/VEKPendingFiles.h"
#include "tests/support/TestUtil.h"

namespace {

TEST(PendingFiles, EveryArmedFileIsSweptHoweverMany) {
  constexpr int kFiles = 1000;  // pages of 64 slots: many pages
  vektest::ScratchDir dir;
  std::vector<std::unique_ptr<vek::PendingFile>> pending;
  for (int i = 0; i < kFiles; ++i) {
    const std::string path = dir / ("p" + std::to_string(i));
    pending.push_back(std::make_unique<vek::PendingFile>());
    ASSERT_TRUE(pending.back()->Arm(path.c_str())) << i;
    vektest::WriteFile(path, "x");
  }
  pending[7]->Disarm();  // published: its name is no longer the writer's
  {
    const vek::PublishingStep step;
    EXPECT_TRUE(step.Allowed());
  }
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    VEKRecordEndPublishing();
    VEKRecordRemoveTemporaryFiles();
    const vek::PublishingStep step;
    _exit(step.Allowed() || !vek::Ending() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(vektest::ListDir(dir.path()), std::vector<std::string>{"p7"});
  EXPECT_FALSE(vek::Ending());  // the parent goes on
}

}  // namespace
