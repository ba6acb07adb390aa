/*
 * Answers questions about paths and does small jobs on folders with direct system calls. Kinds
 * come from stat or lstat through KindOf, which the listing also uses when an entry's type is not
 * given. Failures are reported through the returned Status, or as kError or false where the caller
 * asked for no reason.
 */
#include "platform/VEKFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/VEKErrnoStatus.h"
#include "platform/VEKStandardInput.h"

namespace {

VEKPathKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return VEKPathKind::kFile;
  if (S_ISDIR(mode)) return VEKPathKind::kFolder;
  if (S_ISLNK(mode)) return VEKPathKind::kLink;
  return VEKPathKind::kOther;
}

}  // namespace

vek::Status VEKGetPathKind(const char* path, bool follow, VEKPathKind* kind) {
  struct stat st;
  const int rc = follow ? ::stat(path, &st) : ::lstat(path, &st);
  if (rc != 0) {
    const int err = errno;
    // ENOTDIR counts as missing too: for "a/b" where a is a regular file, nothing of that name can
    // exist.
    if (err == ENOENT || err == ENOTDIR) {
      *kind = VEKPathKind::kMissing;
      return vek::Status::Ok();
    }
    *kind = VEKPathKind::kError;
    return vek::Status::IOError(std::strerror(err));
  }
  *kind = KindOf(st.st_mode);
  return vek::Status::Ok();
}

VEKPathKind VEKPathKindOf(const char* path, bool follow) {
  VEKPathKind kind = VEKPathKind::kError;
  VEKGetPathKind(path, follow, &kind);
  return kind;
}

vek::Status VEKListFolder(const char* path, std::vector<VEKFolderEntry>* entries) {
  entries->clear();
  DIR* dir = ::opendir(path);
  if (dir == nullptr) return vek::ErrnoStatus(errno);
  const std::string base = path;
  for (;;) {
    // readdir returns null both at the end and on an error, and leaves errno alone at the end.
    // Zeroing it before each call is what tells the two apart below.
    errno = 0;
    const dirent* e = ::readdir(dir);
    if (e == nullptr) break;
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    VEKFolderEntry entry{e->d_name, VEKPathKind::kOther};
    switch (e->d_type) {
      case DT_REG: entry.kind = VEKPathKind::kFile; break;
      case DT_DIR: entry.kind = VEKPathKind::kFolder; break;
      case DT_LNK: entry.kind = VEKPathKind::kLink; break;
      case DT_UNKNOWN: {
        // Some file systems do not say: ask for the entry's status.
        struct stat st;
        const std::string full = base + "/" + e->d_name;
        // An entry whose status cannot be read is listed as kError; it does not fail the whole
        // listing.
        entry.kind = ::lstat(full.c_str(), &st) == 0 ? KindOf(st.st_mode) : VEKPathKind::kError;
        break;
      }
      default: break;
    }
    entries->push_back(std::move(entry));
  }
  // Saved at once, since closedir may change errno.
  const int read_errno = errno;
  ::closedir(dir);
  if (read_errno != 0) return vek::ErrnoStatus(read_errno);
  return vek::Status::Ok();
}

vek::Status VEKReadFileStart(const char* path, std::size_t n, std::string* bytes) {
  bytes->clear();
  std::string name;
  if (vek::Status s = VEKInputName(path, &name); !s.ok()) return s;
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return vek::ErrnoStatus(errno);
  bytes->resize(n);
  std::size_t got = 0;
  while (got < n) {
    // A read may bring less than asked, for example from a pipe, so the loop goes on until n bytes
    // or the end.
    const ssize_t r = ::read(fd, bytes->data() + got, n - got);
    if (r < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      bytes->clear();
      return vek::ErrnoStatus(err);
    }
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  ::close(fd);
  // Cuts off the part of the buffer that a shorter file did not fill.
  bytes->resize(got);
  return vek::Status::Ok();
}

bool VEKGetFileId(const char* path, VEKFileId* id) {
  struct stat st;
  if (::stat(path, &st) != 0) return false;
  id->device = static_cast<unsigned long long>(st.st_dev);
  id->inode = static_cast<unsigned long long>(st.st_ino);
  return true;
}

vek::Status VEKMakeFolders(const char* path) {
  const std::string p = path;
  // Each prefix that ends before a '/', then the whole path.
  for (std::size_t at = 1; at <= p.size(); ++at) {
    // For "a/b/c" this makes "a", "a/b" and "a/b/c". Starting at 1 keeps the root of an absolute
    // path from becoming an empty prefix.
    if (at != p.size() && p[at] != '/') continue;
    const std::string prefix = p.substr(0, at);
    if (::mkdir(prefix.c_str(), 0777) == 0) continue;
    const int err = errno;
    struct stat st;
    // An existing folder, or a link to one, is fine. If something else has the name, the error
    // becomes ENOTDIR, which says more than "exists".
    if (err == EEXIST && ::stat(prefix.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
    return vek::ErrnoStatus(err == EEXIST ? ENOTDIR : err, prefix + ": ");
  }
  return vek::Status::Ok();
}
