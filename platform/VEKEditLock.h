// A file held for an edit: open for reading and under an advisory lock
// (flock, exclusive), so that two programs that lock before they edit
// edit it one after the other. What the file was when locked (its device,
// inode, size and modification time) is kept, to tell before its
// replacement whether another writer changed it meanwhile.
#ifndef VEK_PLATFORM_VEKEDITLOCK_H_
#define VEK_PLATFORM_VEKEDITLOCK_H_

#include <string>

#include "platform/Status.h"

// What a file is, from stat(2).
struct VEKFileState {
  unsigned long long device = 0, inode = 0;
  long long size = 0;
  long long mtime_sec = 0, mtime_nsec = 0;
  unsigned long long links = 0;
  unsigned uid = 0, gid = 0, mode = 0;
  // The same file, as it was: device, inode, size and modification time.
  bool SameAs(const VEKFileState& o) const {
    return device == o.device && inode == o.inode && size == o.size &&
           mtime_sec == o.mtime_sec && mtime_nsec == o.mtime_nsec;
  }
};

// The state of the file path names (not following a symbolic link). Not ok
// with the system's reason as the message.
vek::Status VEKGetFileState(const char* path, VEKFileState* state);

class VEKEditLock {
 public:
  VEKEditLock() = default;
  ~VEKEditLock() { Release(); }
  VEKEditLock(const VEKEditLock&) = delete;
  VEKEditLock& operator=(const VEKEditLock&) = delete;

  // Opens path and locks it: ok when locked. Another holder is waited for,
  // up to wait_seconds (Busy after that, or at once when the process is
  // ending on a signal). When the name was given to another file while
  // waiting (the holder replaced it), the new file is locked instead. On a
  // file system without locks the file is only opened. Not ok with the
  // system's reason as the message when it cannot be opened or locked.
  vek::Status Lock(const char* path, int wait_seconds);
  // What the file was when locked.
  const VEKFileState& State() const { return state_; }
  // Unlocks and closes it.
  void Release();

 private:
  int fd_ = -1;
  VEKFileState state_;
};

#endif  // VEK_PLATFORM_VEKEDITLOCK_H_
