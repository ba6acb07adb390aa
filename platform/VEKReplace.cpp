/*
 * Puts a finished file in place of an existing one, or gives it a name not yet taken. A
 * replacement first takes over the target's owner, mode and attributes while it still has its own
 * name; then the target's state is checked, a second link keeps the old file under the backup
 * name, and a rename makes the switch. A refused owner or attribute adds a note rather than an
 * error; a refused mode stops the replacement.
 */
#include "platform/VEKReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/VEKErrnoStatus.h"

namespace {

// "a/b" gives "a", "/b" gives "/" and a bare "b" gives ".".
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

void AddNote(std::string* notes, const std::string& note) {
  if (!notes->empty()) *notes += "; ";
  *notes += note;
}

// The owner and group of st on replacement, or as much of them as the
// process may give: the group alone when only the owner is refused.
void KeepOwner(const char* replacement, const struct stat& st, std::string* notes) {
  struct stat now;
  if (::lstat(replacement, &now) != 0) return;
  if (now.st_uid == st.st_uid && now.st_gid == st.st_gid) return;
  if (::lchown(replacement, st.st_uid, st.st_gid) == 0) return;
  // Kept now, since the calls below may overwrite errno before the note uses it.
  const int err = errno;
  // An owner of -1 leaves the owner as it is, so only the group is asked for.
  const bool group_kept =
      now.st_gid == st.st_gid || ::lchown(replacement, static_cast<uid_t>(-1), st.st_gid) == 0;
  if (::lstat(replacement, &now) != 0) return;
  std::string note = group_kept ? "its owner " + std::to_string(st.st_uid)
                                : "its owner and group " + std::to_string(st.st_uid) + ":" +
                                      std::to_string(st.st_gid);
  note += " could not be kept (" + std::string(std::strerror(err)) + "), it is now " +
          (group_kept ? std::to_string(now.st_uid)
                      : std::to_string(now.st_uid) + ":" + std::to_string(now.st_gid));
  AddNote(notes, note);
}

// Every extended attribute of target that replacement can take.
void KeepAttributes(const char* target, const char* replacement, std::string* notes) {
  // A null buffer asks only for the size; 0 means no attributes, and a failure is treated alike.
  ssize_t n = ::llistxattr(target, nullptr, 0);
  if (n <= 0) return;
  std::vector<char> names(static_cast<std::size_t>(n));
  n = ::llistxattr(target, names.data(), names.size());
  if (n <= 0) return;
  std::vector<char> value;
  // The names lie one after another, each ended by its NUL, so the step is the length plus one.
  for (std::size_t at = 0; at < static_cast<std::size_t>(n);) {
    const char* name = names.data() + at;
    at += std::strlen(name) + 1;
    ssize_t size = ::lgetxattr(target, name, nullptr, 0);
    if (size < 0) continue;
    // One spare byte keeps the buffer non-empty for an empty value: a size of 0 would ask for the
    // length again instead of reading.
    value.resize(static_cast<std::size_t>(size) + 1);
    size = ::lgetxattr(target, name, value.data(), value.size());
    if (size < 0) continue;
    if (::lsetxattr(replacement, name, value.data(), static_cast<std::size_t>(size), 0) != 0)
      AddNote(notes, "its extended attribute " + std::string(name) + " could not be kept (" +
                         std::strerror(errno) + ")");
  }
}

}  // namespace

vek::Status VEKReplaceFile(const char* replacement, const char* target, const char* backup,
                           const VEKReplaceOptions& options, std::string* notes) {
  struct stat st;
  if (::lstat(target, &st) != 0) return vek::ErrnoStatus(errno, std::string(target) + ": ");
  if (!S_ISREG(st.st_mode))
    return vek::Status::InvalidArgument(std::string(target) + ": not a regular file");
  KeepOwner(replacement, st, notes);
  // After the owner: a change of owner may clear the set-user-ID bits.
  if (::chmod(replacement, st.st_mode & 07777) != 0)
    return vek::ErrnoStatus(errno, std::string(replacement) + ": ");
  KeepAttributes(target, replacement, notes);
  // The last look before the name changes hands.
  VEKFileState now;
  if (const vek::Status s = VEKGetFileState(target, &now); !s.ok())
    return vek::Status::IOError(std::string(target) + ": " + s.message());
  if (options.expected != nullptr && !now.SameAs(*options.expected))
    return vek::Status::Changed("another program changed or replaced it since it was read");
  // Counted before the backup link below, which itself adds a name.
  if (now.links > 1 && !options.break_links)
    return vek::Status::InvalidArgument("it has " + std::to_string(now.links) +
                                        " names (hard links)");
  // link fails on a taken name instead of replacing it, and target keeps its own name meanwhile,
  // so there is no moment without it.
  if (::link(target, backup) != 0) {
    const int err = errno;
    if (err == EEXIST)
      return vek::Status::AlreadyExists(std::string("the backup ") + backup + " exists");
    return vek::ErrnoStatus(err, std::string(backup) + ": ");
  }
  if (::rename(replacement, target) != 0) {
    // Saved before unlink, which may change errno; dropping the backup leaves target with its
    // names as before.
    const int err = errno;
    ::unlink(backup);
    return vek::ErrnoStatus(err, std::string(target) + ": ");
  }
  if (options.sync_folder) VEKSyncFolderOf(target);
  return vek::Status::Ok();
}

vek::Status VEKPublishFile(const char* file, const char* name, bool sync_folder) {
  // rename would silently replace an existing name; link refuses with EEXIST.
  if (::link(file, name) != 0) {
    const int err = errno;
    if (err == EEXIST)
      return vek::Status::AlreadyExists(std::string(name) +
                                        ": a file of that name appeared while writing");
    return vek::ErrnoStatus(err, std::string(name) + ": ");
  }
  ::unlink(file);
  if (sync_folder) VEKSyncFolderOf(name);
  return vek::Status::Ok();
}

// Makes a best effort: a folder that can't be opened or synced is not reported to the caller.
void VEKSyncFolderOf(const char* path) {
  const std::string folder = FolderOf(path);
  const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
}

vek::Status VEKRemoveFile(const char* path) {
  if (::unlink(path) == 0) return vek::Status::Ok();
  return vek::ErrnoStatus(errno, std::string(path) + ": ");
}

vek::Status VEKRenameFile(const char* from, const char* to) {
  if (::rename(from, to) == 0) return vek::Status::Ok();
  return vek::ErrnoStatus(errno, std::string(to) + ": ");
}
