#include "platform/VEKReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

int VEKReplaceFile(const char* replacement, const char* target, const char* backup,
                   std::string* error) {
  struct stat st;
  if (::lstat(target, &st) != 0) {
    *error = std::string(target) + ": " + std::strerror(errno);
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    *error = std::string(target) + ": not a regular file";
    return -1;
  }
  if (::chmod(replacement, st.st_mode & 07777) != 0) {
    *error = std::string(replacement) + ": " + std::strerror(errno);
    return -1;
  }
  if (::link(target, backup) != 0) {
    const int err = errno;
    *error = err == EEXIST ? std::string("the backup ") + backup + " exists"
                           : std::string(backup) + ": " + std::strerror(err);
    return -1;
  }
  if (::rename(replacement, target) != 0) {
    const int err = errno;
    ::unlink(backup);
    *error = std::string(target) + ": " + std::strerror(err);
    return -1;
  }
  const std::string folder = FolderOf(target);
  const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return 0;
}

int VEKRemoveFile(const char* path, std::string* error) {
  if (::unlink(path) == 0) return 0;
  *error = std::string(path) + ": " + std::strerror(errno);
  return -1;
}

int VEKRenameFile(const char* from, const char* to, std::string* error) {
  if (::rename(from, to) == 0) return 0;
  *error = std::string(to) + ": " + std::strerror(errno);
  return -1;
}
