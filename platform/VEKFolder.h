// Folders and the kinds of paths: what the suite program needs to find the
// record files under a folder and to lay out a tree of new ones. The OS is
// called here and nowhere else.
#ifndef VEK_PLATFORM_VEKFOLDER_H_
#define VEK_PLATFORM_VEKFOLDER_H_

#include <cstddef>
#include <string>
#include <vector>

enum class VEKPathKind {
  kMissing,  // nothing of that name
  kFile,     // a regular file
  kFolder,   // a directory
  kLink,     // a symbolic link (only when links are not followed)
  kOther,    // a FIFO, a device, a socket
  kError,    // the status cannot be read (the reason in *error)
};

// The kind of path; with follow, a symbolic link is taken for what it leads
// to (kMissing when it leads nowhere).
VEKPathKind VEKGetPathKind(const char* path, bool follow, std::string* error);

struct VEKFolderEntry {
  std::string name;  // the name in the folder, never "." or ".."
  VEKPathKind kind;  // of the entry itself: links are not followed
};

// The entries of a folder, in the order the system gives them. 0, or -1
// with the system's reason in *error.
int VEKListFolder(const char* path, std::vector<VEKFolderEntry>* entries, std::string* error);

// Up to n bytes of the start of a file into *bytes (fewer when the file is
// shorter). 0, or -1 with the system's reason in *error.
int VEKReadFileStart(const char* path, std::size_t n, std::string* bytes, std::string* error);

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
// that exists is fine. 0, or -1 with the reason in *error.
int VEKMakeFolders(const char* path, std::string* error);

#endif  // VEK_PLATFORM_VEKFOLDER_H_
