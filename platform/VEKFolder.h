// Folders and the kinds of paths: what the suite program needs to find the
// record files under a folder and to lay out a tree of new ones. The OS is
// called here and nowhere else.
#ifndef VEK_PLATFORM_VEKFOLDER_H_
#define VEK_PLATFORM_VEKFOLDER_H_

#include <cstddef>
#include <string>
#include <vector>

#include "platform/Status.h"

enum class VEKPathKind {
  kMissing,  // nothing of that name
  kFile,     // a regular file
  kFolder,   // a directory
  kLink,     // a symbolic link (only when links are not followed)
  kOther,    // a FIFO, a device, a socket
  kError,    // the status cannot be read
};

// The kind of path into *kind; with follow, a symbolic link is taken for
// what it leads to (kMissing when it leads nowhere). A missing path is ok
// (kMissing); when its status cannot be read, *kind is kError and the
// Status an IO error with the system's reason.
vek::Status VEKGetPathKind(const char* path, bool follow, VEKPathKind* kind);

// The kind of path alone, for the callers that need no reason: kError when
// its status cannot be read.
VEKPathKind VEKPathKindOf(const char* path, bool follow);

struct VEKFolderEntry {
  std::string name;  // the name in the folder, never "." or ".."
  VEKPathKind kind;  // of the entry itself: links are not followed
};

// The entries of a folder, in the order the system gives them. Not ok with
// the system's reason as the message.
vek::Status VEKListFolder(const char* path, std::vector<VEKFolderEntry>* entries);

// Up to n bytes of the start of a file into *bytes (fewer when the file is
// shorter). Not ok with the system's reason as the message.
vek::Status VEKReadFileStart(const char* path, std::size_t n, std::string* bytes);

// The file a path leads to, as the system tells files apart (its device and
// inode): two paths with the same one name the same file. False when its
// status cannot be read.
struct VEKFileId {
  unsigned long long device = 0;
  unsigned long long inode = 0;
  bool operator<(const VEKFileId& o) const {
    return device != o.device ? device < o.device : inode < o.inode;
  }
};
bool VEKGetFileId(const char* path, VEKFileId* id);

// Makes the folder path and the folders above it that are missing; a folder
// that exists is fine. Not ok with "FOLDER: reason" as the message, FOLDER
// the one that could not be made.
vek::Status VEKMakeFolders(const char* path);

#endif  // VEK_PLATFORM_VEKFOLDER_H_
