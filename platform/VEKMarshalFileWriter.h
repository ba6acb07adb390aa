// The file writer behind VEKMarshal's file mode: writes beside the target,
// publishes by linking it in (VEKMarshal.h says how). Only VEKMarshal.cpp
// uses it.
#ifndef VEK_PLATFORM_VEKMARSHALFILEWRITER_H_
#define VEK_PLATFORM_VEKMARSHALFILEWRITER_H_

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/RecordFormat.h"
#include "platform/VEKMarshal.h"
#include "platform/VEKPendingFiles.h"
#include "platform/VEKTemporaryName.h"
#include "platform/VEKWriteBehind.h"
#include "platform/VEKWriteSeams.h"

namespace vek {

// Writes all n bytes at p to fd, write(2) retried on EINTR; false with
// *error set when a write fails.
bool WriteAll(int fd, const char* p, std::size_t n, std::string* error);

}  // namespace vek

class VEKMarshal::FileWriter {
 public:
  ~FileWriter() { Discard(); }

  bool Open(const char* path, std::string* error, int* failure) {
    path_ = path;
    struct stat st;
    if (::lstat(path, &st) == 0) {
      *failure = kOpenExists;
      *error = "a file of that name exists";
      return false;
    }
    *failure = kOpenSystem;
    std::string dir = ".";
    std::string base = path_;
    if (std::size_t slash = path_.rfind('/'); slash != std::string::npos) {
      dir = slash == 0 ? "/" : path_.substr(0, slash);
      base = path_.substr(slash + 1);
    }
    if (base.empty()) {
      *error = "the name has no file part";
      return false;
    }
#ifdef O_TMPFILE
    // An unnamed file in the target's folder: nothing to clean up if the
    // process dies, linked in under the name when complete.
    if (!vek::NamedTemporaryFilesForced() && ::access("/proc/self/fd", X_OK) == 0) {
      fd_ = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    }
#endif
    if (fd_ < 0 && !CreateNamed(error)) return false;
    buffer_.assign(vek::format::kFileMagic, vek::format::kFileHeaderSize);
    return true;
  }

  // Bytes of a buffer's size or more are written as they are, behind what
  // is buffered; the file is written in pieces of that size otherwise. Past
  // its first pieces (a large record), a thread of its own writes them (the
  // writer's caller goes on making the next), in smaller pieces, and a
  // failed write is told by a later call.
  bool Append(const char* p, std::size_t n, std::string* error) {
    if (failed_) return false;
    if (n >= kBufferSize) {
      if (!Flush(error, false)) return false;
      if (behind_.Started()) {
        std::string piece(p, n);
        return Hand(&piece, error);
      }
      if (!WriteOut(std::string_view(p, n), error)) return Fail();
      return true;
    }
    buffer_.append(p, n);
    if (buffer_.size() >= Piece()) return Flush(error, false);
    return true;
  }

  // A piece laid out elsewhere (many items at once): a large one goes to
  // the thread behind as it is, without a copy, what is buffered before it.
  // *piece comes back empty (with memory of its own, to fill again).
  bool AppendPiece(std::string* piece, std::string* error) {
    if (failed_) return false;
    if (piece->size() < kPieceSize || !behind_.Started()) {
      const bool ok = Append(piece->data(), piece->size(), error);
      piece->clear();
      return ok;
    }
    if (!buffer_.empty() && !Hand(&buffer_, error)) return false;
    if (!behind_.Put(piece)) return BehindFailed(error);
    return true;
  }

  // Writes everything appended; the file holds it when this returns.
  bool Flush(std::string* error) { return Flush(error, true); }

  bool Publish(std::string* error) {
    if (published_) return true;
    if (failed_ || fd_ < 0) {
      if (error->empty()) *error = "the record was not written";
      Discard();
      return false;
    }
    if (!Flush(error)) {
      Discard();
      return false;
    }
    if (const int injected = vek::InjectedWriteFault(vek::kWriteFaultFsync)) {
      *error = ErrnoText(injected);
      Discard();
      return false;
    }
    if (::fsync(fd_) != 0) {
      *error = ErrnoText(errno);
      Discard();
      return false;
    }
    // No name is linked in once the process is ending on a signal: the
    // removal of the temporary files waits for this step, and none starts
    // after it.
    vek::PublishingStep step;
    if (!step.Allowed()) {
      *error = "the run is ending on a signal";
      Discard();
      return false;
    }
    int rc;
    if (const int injected = vek::InjectedWriteFault(vek::kWriteFaultLink)) {
      errno = injected;
      rc = -1;
    } else if (temp_path_.empty()) {
      std::string proc = "/proc/self/fd/" + std::to_string(fd_);
      rc = ::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, path_.c_str(),
                    AT_SYMLINK_FOLLOW);
    } else {
      rc = ::link(temp_path_.c_str(), path_.c_str());
    }
    if (rc != 0) {
      *error = errno == EEXIST ? "a file of that name appeared while writing"
                               : ErrnoText(errno);
      Discard();
      return false;
    }
    published_ = true;
    Discard();  // closes the descriptor and removes the temporary name
    SyncDirectory();
    return true;
  }

  void Discard() {
    behind_.Stop();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temp_path_.empty()) {
      ::unlink(temp_path_.c_str());
      temp_path_.clear();
    }
    pending_.Disarm();  // only once the file is gone
    buffer_.clear();
  }

  bool Failed() const { return failed_; }

 private:
  static std::string ErrnoText(int err) { return std::strerror(err); }

  static constexpr std::size_t kBufferSize = 1 << 20;
  // The bytes the caller's thread writes before the thread behind starts:
  // a small record is written without one.
  static constexpr std::size_t kWrittenAlone = std::size_t{2} << 20;
  // A piece of this size or more is worth a write of its own.
  static constexpr std::size_t kPieceSize = 64 << 10;
  // The buffer's size once the thread behind writes: smaller, since three
  // are then in hand (one filled, one waiting, one being written).
  static constexpr std::size_t kBehindBufferSize = 256 << 10;

  std::size_t Piece() const { return behind_.Started() ? kBehindBufferSize : kBufferSize; }

  bool Fail() {
    failed_ = true;
    return false;
  }

  // Passes the buffer on: to the thread behind, started once kWrittenAlone
  // bytes are written, or written here. wait: returns once the file holds it.
  bool Flush(std::string* error, bool wait) {
    if (failed_) return false;
    if (!buffer_.empty()) {
      if (!behind_.Started() && !wait && written_ >= kWrittenAlone) behind_.Start();
      if (behind_.Started()) {
        if (!Hand(&buffer_, error)) return false;
      } else {
        if (!WriteOut(buffer_, error)) return Fail();
        buffer_.clear();
      }
    }
    if (wait && behind_.Started() && !behind_.Wait()) return BehindFailed(error);
    return true;
  }

  bool Hand(std::string* piece, std::string* error) {
    if (!behind_.Put(piece)) return BehindFailed(error);
    piece->reserve(Piece());
    return true;
  }

  // The thread behind failed a write: its reason is the writer's.
  bool BehindFailed(std::string* error) {
    behind_.Wait();  // the thread is done with behind_error_
    *error = behind_error_;
    return Fail();
  }

  // Writes bytes to the file, in whichever thread writes.
  bool WriteOut(std::string_view bytes, std::string* error) {
    if (!vek::WriteAll(fd_, bytes.data(), bytes.size(), error)) return false;
    written_ += bytes.size();
    StartWriteBack();
    return true;
  }

  // Creates the target's temporary file (".NAME.part-XXXXXX" beside it,
  // platform/VEKTemporaryName.h), its name armed for
  // VEKRecordRemoveTemporaryFiles before the file exists. The file's mode
  // is the one the process's umask gives a new file.
  bool CreateNamed(std::string* error) {
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::string name = vek::TemporaryNameFor(path_);
      if (!pending_.Arm(name.c_str())) {
        *error = "no room is left to keep the name of its temporary file";
        return false;
      }
      vek::PublishingStep step;
      if (!step.Allowed()) {
        pending_.Disarm();
        *error = "the run is ending on a signal";
        return false;
      }
      fd_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd_ >= 0) {
        temp_path_ = name;
        return true;
      }
      const int err = errno;
      pending_.Disarm();  // the name is another's, or nothing was made
      if (err != EEXIST && err != EINTR) {
        *error = ErrnoText(err);
        return false;
      }
    }
    *error = ErrnoText(EEXIST);
    return false;
  }

  // Asks the system to start writing what is written so far to the disk,
  // without waiting, every few MiB: the sync before publishing then waits
  // for the last of it only, while the rest was written as the run went on.
  void StartWriteBack() {
#ifdef SYNC_FILE_RANGE_WRITE
    constexpr std::size_t kStep = std::size_t{8} << 20;
    if (written_ - started_ < kStep) return;
    ::sync_file_range(fd_, static_cast<off_t>(started_),
                      static_cast<off_t>(written_ - started_), SYNC_FILE_RANGE_WRITE);
    started_ = written_;
#endif
  }

  void SyncDirectory() {
    std::string dir = ".";
    if (std::size_t slash = path_.rfind('/'); slash != std::string::npos)
      dir = slash == 0 ? "/" : path_.substr(0, slash);
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
      ::fsync(dfd);
      ::close(dfd);
    }
  }

  std::string path_;
  std::string temp_path_;
  vek::PendingFile pending_;  // temp_path_, for the signal handlers
  int fd_ = -1;
  bool failed_ = false;
  bool published_ = false;
  std::string buffer_;
  // Touched by the thread that writes only, while it runs.
  std::size_t written_ = 0;  // bytes written to the file
  std::size_t started_ = 0;  // bytes whose write-back has been started
  std::string behind_error_;  // why the thread's write failed
  vek::WriteBehind behind_{
      [this](std::string_view bytes) { return WriteOut(bytes, &behind_error_); },
      2 * kBehindBufferSize};
};
#endif  // VEK_PLATFORM_VEKMARSHALFILEWRITER_H_
