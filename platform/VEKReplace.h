// Replacing a file by a new one in one step: the new file is complete and
// synced beside the old one (in the same folder), the old one is kept under
// a backup name, and a rename puts the new one in its place. Whoever reads
// the name at any moment, even after the process was killed, finds either
// the old file or the new one, never a part of either.
#ifndef VEK_PLATFORM_VEKREPLACE_H_
#define VEK_PLATFORM_VEKREPLACE_H_

#include <string>

#include "platform/Status.h"
#include "platform/VEKEditLock.h"

struct VEKReplaceOptions {
  // What target was when it was read; the replacement is refused when it
  // is not that file any more (another writer replaced or changed it).
  const VEKFileState* expected = nullptr;
  // A target with more than one name is replaced all the same (its other
  // names keep the old file); otherwise it is refused.
  bool break_links = false;
  // The folder is synced after the rename; a caller that replaces many
  // files in a few folders may sync each folder once instead
  // (VEKSyncFolderOf).
  bool sync_folder = true;
};

// Replaces target by replacement, a file in target's folder that is complete
// and synced. replacement takes target's owner and group where the process
// may give them (what it may not is said in *notes, one sentence each), its
// permission bits and the extended attributes that can be set. The old
// file is first linked under backup, which must not exist (an existing
// file is never replaced). Then the rename, and the folder is synced
// unless options say otherwise. Ok when done; otherwise the reason as the
// message (Changed when target is not the expected file any more,
// InvalidArgument when it has other names, AlreadyExists when backup
// exists), and then target is untouched, no backup is left and
// replacement is still there for the caller to remove.
vek::Status VEKReplaceFile(const char* replacement, const char* target, const char* backup,
                           const VEKReplaceOptions& options, std::string* notes);

// Gives file, complete and synced in name's folder, the name (never over
// an existing file) and removes its own name; the folder is synced when
// sync_folder. Not ok with the reason as the message (AlreadyExists when
// the name was taken meanwhile), and then file is still there for the
// caller to remove.
vek::Status VEKPublishFile(const char* file, const char* name, bool sync_folder);

// Syncs the folder that holds path, so that the names made in it last.
void VEKSyncFolderOf(const char* path);

// Removes a file name. Not ok with "PATH: reason" as the message.
vek::Status VEKRemoveFile(const char* path);

// Renames from to to in one step, in place of what to names. Not ok with
// "TO: reason" as the message.
vek::Status VEKRenameFile(const char* from, const char* to);

#endif  // VEK_PLATFORM_VEKREPLACE_H_
