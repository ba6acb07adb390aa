// Environment, file status and path splitting.
#ifndef VEK_PLATFORM_VEKSYSTEM_H_
#define VEK_PLATFORM_VEKSYSTEM_H_

#include <cstddef>
#include <cstdint>

// Room for a full path in the buffers handed to VEKSplitPath, NUL included.
constexpr std::size_t VEK_MAX_PATH = 4096;

// The value of an environment variable, null when it is not set.
const char* VEKGetEnv(const char* name);

struct VEKFileInfo {
  std::uint16_t mode = 0;  // 0x8000 regular file, 0x4000 directory
};
constexpr std::uint16_t VEK_MODE_REGULAR = 0x8000;
constexpr std::uint16_t VEK_MODE_DIRECTORY = 0x4000;

// Status of path (symbolic links followed). 0 when the path exists.
int VEKGetFileInfo(const char* path, VEKFileInfo* info);

// 0 when something of that name exists, whatever it is (a folder, a FIFO,
// a device, a symbolic link, even one that leads nowhere); -1 otherwise.
int VEKPathExists(const char* path);

// 1 when path cannot name a file on its file system: its last component is
// longer than the folder's file system allows, or the whole is longer than
// any path; 0 otherwise.
int VEKNameTooLong(const char* path);

// Splits path at its last '/': the directory part (empty when there is no
// '/'; "/" for a name in the root) and the file part, each NUL-terminated,
// into buffers of VEK_MAX_PATH bytes. Returns 0; -1 (both parts empty) when
// path is null or does not fit.
int VEKSplitPath(const char* path, char* directory, char* file);

#endif  // VEK_PLATFORM_VEKSYSTEM_H_
