// Replacing a file by a new one in one step: the new file is complete and
// synced beside the old one (in the same folder), the old one is kept under
// a backup name, and a rename puts the new one in its place. Whoever reads
// the name at any moment, even after the process was killed, finds either
// the old file or the new one, never a part of either.
#ifndef VEK_PLATFORM_VEKREPLACE_H_
#define VEK_PLATFORM_VEKREPLACE_H_

#include <string>

// Replaces target by replacement, a file in target's folder that is complete
// and synced. The old file is first linked under backup, which must not
// exist (an existing file is never replaced). replacement takes target's
// permission bits. Then the rename, and the folder is synced. 0 when done;
// -1 with the reason in *error, and then target is untouched, no backup is
// left and replacement is still there for the caller to remove.
int VEKReplaceFile(const char* replacement, const char* target, const char* backup,
                   std::string* error);

// Removes a file name. 0, or -1 with the reason in *error.
int VEKRemoveFile(const char* path, std::string* error);

// Renames from to to in one step, in place of what to names. 0, or -1 with
// the reason in *error.
int VEKRenameFile(const char* from, const char* to, std::string* error);

#endif  // VEK_PLATFORM_VEKREPLACE_H_
