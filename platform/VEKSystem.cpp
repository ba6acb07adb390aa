/*
 * Wraps environment, file status and path calls for callers that pass plain C strings; a null path
 * is answered with a result instead of reaching the system. The functions share no state.
 */
#include "platform/VEKSystem.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string>

#include <cstdlib>
#include <cstring>

const char* VEKGetEnv(const char* name) {
  return name != nullptr ? std::getenv(name) : nullptr;
}

int VEKGetFileInfo(const char* path, VEKFileInfo* info) {
  struct stat st;
  if (path == nullptr || stat(path, &st) != 0) return -1;
  std::uint16_t mode = 0;
  if (S_ISREG(st.st_mode)) mode |= VEK_MODE_REGULAR;
  if (S_ISDIR(st.st_mode)) mode |= VEK_MODE_DIRECTORY;
  // The permission bits fit below 0x1000, clear of the type flags: a regular file of mode 0644
  // gives 0x81A4.
  mode |= static_cast<std::uint16_t>(st.st_mode & 07777);
  if (info != nullptr) info->mode = mode;
  return 0;
}

int VEKPathExists(const char* path) {
  struct stat st;
  return path != nullptr && lstat(path, &st) == 0 ? 0 : -1;
}

int VEKNameTooLong(const char* path) {
  if (path == nullptr) return 0;
  const std::string p(path);
  // PATH_MAX counts the NUL, so a length equal to it is already too long.
  if (p.size() >= PATH_MAX) return 1;
  const std::size_t slash = p.rfind('/');
  const std::string dir =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : p.substr(0, slash));
  const std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
  long max = pathconf(dir.c_str(), _PC_NAME_MAX);
  // pathconf gives -1 when the folder can't be asked or states no limit.
  if (max < 0) max = NAME_MAX;
  return static_cast<long>(name.size()) > max ? 1 : 0;
}

int VEKSplitPath(const char* path, char* directory, char* file) {
  directory[0] = '\0';
  file[0] = '\0';
  if (path == nullptr) return -1;
  std::size_t len = std::strlen(path);
  if (len >= VEK_MAX_PATH) return -1;
  const char* slash = std::strrchr(path, '/');
  if (slash == nullptr) {
    std::memcpy(file, path, len + 1);
    return 0;
  }
  // "/a/b" gives "/a" and "b"; "a/" gives "a" and an empty file part.
  std::size_t dir_len = static_cast<std::size_t>(slash - path);
  if (dir_len == 0) dir_len = 1;  // "/name": the root
  std::memcpy(directory, path, dir_len);
  directory[dir_len] = '\0';
  std::strcpy(file, slash + 1);
  return 0;
}
