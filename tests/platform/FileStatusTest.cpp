// The file services' failures as the Status their callers test: the kind a
// caller switches on (a name taken, a lock held, a file changed by another
// program) and the message it prints, the system's words as they were.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "platform/Status.h"
#include "platform/VEKEditLock.h"
#include "platform/VEKFolder.h"
#include "platform/VEKNewFile.h"
#include "platform/VEKReplace.h"
#include "platform/VEKWholeFile.h"
#include "tests/support/TestUtil.h"

namespace {

using vek::Status;

TEST(FileStatus, MissingTakenAndFolderNames) {
  vektest::ScratchDir dir;
  const std::string file = dir / "file";
  const std::string missing = dir / "missing";
  vektest::WriteFile(file, "x");

  std::string bytes;
  Status s = VEKReadWholeFile(missing.c_str(), &bytes);
  // Callers need to tell an absent file from one that can't be read, so the two failures have
  // different kinds. The message here is the system's text alone, without the path.
  EXPECT_TRUE(s.IsNotFound()) << s.ToString();
  EXPECT_EQ(s.message(), "No such file or directory");
  // A folder exists but has no bytes to read, so it is an I/O error and not a missing file.
  s = VEKReadWholeFile(dir.path().c_str(), &bytes);
  EXPECT_TRUE(s.IsIOError()) << s.ToString();
  EXPECT_EQ(s.message(), "Is a directory");
  EXPECT_TRUE(VEKReadWholeFile(file.c_str(), &bytes).ok());
  EXPECT_EQ(bytes, "x");

  VEKNewFile made;
  // Create refuses a name that is in use, even though the file there is an ordinary one.
  s = made.Create(file.c_str());
  EXPECT_TRUE(s.IsAlreadyExists()) << s.ToString();
  EXPECT_EQ(s.message(), "File exists");

  // A missing name is a kind, not a failure.
  VEKPathKind kind = VEKPathKind::kError;
  EXPECT_TRUE(VEKGetPathKind(missing.c_str(), true, &kind).ok());
  // The variable starts as kError, so this also shows that the call stored its answer.
  EXPECT_EQ(kind, VEKPathKind::kMissing);
  EXPECT_EQ(VEKPathKindOf(file.c_str(), true), VEKPathKind::kFile);
  // A path below a plain file can't exist, and asking for its kind gives kMissing, where making
  // folders there fails as shown next.
  EXPECT_EQ(VEKPathKindOf((file + "/below").c_str(), true), VEKPathKind::kMissing);

  s = VEKMakeFolders((file + "/a/b").c_str());
  EXPECT_FALSE(s.ok());
  // The message names the part of the path that blocked the work, which is the file itself and not
  // the full path asked for.
  EXPECT_EQ(s.message(), file + ": Not a directory");
  // Neither a nor a/b exists yet, so one call has to make both levels.
  EXPECT_TRUE(VEKMakeFolders((dir / "a/b").c_str()).ok());
  EXPECT_EQ(VEKPathKindOf((dir / "a/b").c_str(), true), VEKPathKind::kFolder);

  s = VEKRemoveFile(missing.c_str());
  EXPECT_TRUE(s.IsNotFound()) << s.ToString();
  EXPECT_EQ(s.message(), missing + ": No such file or directory");
}

TEST(FileStatus, PublishNeverTakesAnExistingName) {
  vektest::ScratchDir dir;
  const std::string made = dir / ".made";
  const std::string name = dir / "name";
  vektest::WriteFile(made, "new");
  vektest::WriteFile(name, "old");
  // Both names hold files, so the call must refuse and leave both contents alone. The caller keeps
  // ownership of the made file after a refusal.
  const Status s = VEKPublishFile(made.c_str(), name.c_str(), false);
  EXPECT_TRUE(s.IsAlreadyExists()) << s.ToString();
  EXPECT_EQ(s.message(), name + ": a file of that name appeared while writing");
  EXPECT_EQ(vektest::ReadFile(name), "old");
  EXPECT_EQ(vektest::ReadFile(made), "new");  // still there for the caller to remove
}

TEST(FileStatus, ReplaceRefusalsAreKinds) {
  vektest::ScratchDir dir;
  const std::string target = dir / "rec";
  const std::string backup = dir / "rec~";
  const std::string replacement = dir / ".rec.new";
  vektest::WriteFile(target, "old");
  vektest::WriteFile(replacement, "new");
  VEKFileState read;
  ASSERT_TRUE(VEKGetFileState(target.c_str(), &read).ok());

  // Another program wrote the target after it was read.
  VEKFileState before = read;
  // Altering the remembered size stands in for another program's write: the file has 3 bytes, the
  // caller claims to have read 4, and the mismatch is refused.
  before.size += 1;
  VEKReplaceOptions options;
  options.expected = &before;
  std::string notes;
  Status s = VEKReplaceFile(replacement.c_str(), target.c_str(), backup.c_str(), options, &notes);
  EXPECT_TRUE(s.IsChanged()) << s.ToString();
  EXPECT_EQ(s.message(), "another program changed or replaced it since it was read");

  // A second name, unless links may be broken.
  ASSERT_EQ(::link(target.c_str(), (dir / "other").c_str()), 0);
  // The new link changes the file's link count, so the state is taken afresh to match the target
  // as it is now.
  ASSERT_TRUE(VEKGetFileState(target.c_str(), &read).ok());
  // The options hold a pointer, not a copy, so read has to outlive the calls below that use it.
  options.expected = &read;
  s = VEKReplaceFile(replacement.c_str(), target.c_str(), backup.c_str(), options, &notes);
  EXPECT_TRUE(s.IsInvalidArgument()) << s.ToString();
  EXPECT_EQ(s.message(), "it has 2 names (hard links)");

  // A backup name that is taken.
  vektest::WriteFile(backup, "older");
  // This stays set for the rest of the test, since the target still has its second name and would
  // otherwise be refused for that first.
  options.break_links = true;
  s = VEKReplaceFile(replacement.c_str(), target.c_str(), backup.c_str(), options, &notes);
  EXPECT_TRUE(s.IsAlreadyExists()) << s.ToString();
  EXPECT_EQ(s.message(), "the backup " + backup + " exists");

  // Each refusal left everything as it was.
  EXPECT_EQ(vektest::ReadFile(target), "old");
  EXPECT_EQ(vektest::ReadFile(replacement), "new");
  EXPECT_EQ(vektest::ReadFile(backup), "older");

  // With the backup name free again, the same arguments succeed, which shows that the refusals
  // used nothing up. The old content moves to the backup name and the new content takes the
  // target's.
  ASSERT_TRUE(VEKRemoveFile(backup.c_str()).ok());
  s = VEKReplaceFile(replacement.c_str(), target.c_str(), backup.c_str(), options, &notes);
  EXPECT_TRUE(s.ok()) << s.ToString();
  EXPECT_EQ(vektest::ReadFile(target), "new");
  EXPECT_EQ(vektest::ReadFile(backup), "old");
}

TEST(FileStatus, AHeldLockIsBusy) {
  vektest::ScratchDir dir;
  const std::string file = dir / "rec";
  vektest::WriteFile(file, "x");
  VEKEditLock holder;
  ASSERT_TRUE(holder.Lock(file.c_str(), 0).ok());
  VEKEditLock other;
  // Both lock objects live in one process, so the lock must belong to its holder object; one owned
  // by the process would let this second request through.
  Status s = other.Lock(file.c_str(), 0);
  EXPECT_TRUE(s.IsBusy()) << s.ToString();
  holder.Release();
  // Releasing is enough to let the other holder in; the first object need not be destroyed.
  EXPECT_TRUE(other.Lock(file.c_str(), 0).ok());

  // An absent file is reported as such, so a caller won't wait for it as it might for a busy one.
  s = other.Lock((dir / "missing").c_str(), 0);
  EXPECT_TRUE(s.IsNotFound()) << s.ToString();
  EXPECT_EQ(s.message(), "No such file or directory");
}

}  // namespace
