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
#include "platform/Status.h"
#include "platform/VEKErrnoStatus.h"
#include "platform/VEKMarshal.h"
#include "platform/VEKPendingFiles.h"
#include "platform/VEKTemporaryName.h"
#include "platform/VEKWriteBehind.h"
#include "platform/VEKWriteSeams.h"

namespace vek {

// Writes all n bytes at p to fd, write(2) retried on EINTR; not ok with the
// system's reason when a write fails.
Status WriteAll(int fd, const char* p, std::size_t n);

}  // namespace vek

class VEKMarshal::FileWriter {
 public:
  ~FileWriter() { Discard(); }

  // Ok, or AlreadyExists when something of that name exists, or the reason
  // it cannot be made.
  vek::Status Open(const char* path) {
    path_ = path;
    struct stat st;
    if (::lstat(path, &st) == 0) return vek::Status::AlreadyExists("a file of that name exists");
    std::string dir = ".";
    std::string base = path_;
    if (std::size_t slash = path_.rfind('/'); slash != std::string::npos) {
      dir = slash == 0 ? "/" : path_.substr(0, slash);
      base = path_.substr(slash + 1);
    }
    if (base.empty()) return vek::Status::InvalidArgument("the name has no file part");
#ifdef O_TMPFILE
    // An unnamed file in the target's folder: nothing to clean up if the
    // process dies, linked in under the name when complete.
    if (!vek::NamedTemporaryFilesForced() && ::access("/proc/self/fd", X_OK) == 0) {
      fd_ = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    }
#endif
    if (fd_ < 0) {
      if (vek::Status s = CreateNamed(); !s.ok()) return s;
    }
    buffer_.assign(vek::format::kFileMagic, vek::format::kFileHeaderSize);
    return vek::Status::Ok();
  }

  // Bytes of a buffer's size or more are written as they are, behind what
  // is buffered; the file is written in pieces of that size otherwise. Past
  // its first pieces (a large record), a thread of its own writes them (the
  // writer's caller goes on making the next), in smaller pieces, and a
  // failed write is told by a later call. Once a write failed, every call
  // gives that failure again.
  vek::Status Append(const char* p, std::size_t n) {
    if (failed_) return failure_;
    if (n >= kBufferSize) {
      if (vek::Status s = Flush(false); !s.ok()) return s;
      if (behind_.Started()) {
        std::string piece(p, n);
        return Hand(&piece);
      }
      if (vek::Status s = WriteOut(std::string_view(p, n)); !s.ok()) return Fail(std::move(s));
      return vek::Status::Ok();
    }
    buffer_.append(p, n);
    if (buffer_.size() >= Piece()) return Flush(false);
    return vek::Status::Ok();
  }

  // A piece laid out elsewhere (many items at once): a large one goes to
  // the thread behind as it is, without a copy, what is buffered before it.
  // *piece comes back empty (with memory of its own, to fill again).
  vek::Status AppendPiece(std::string* piece) {
    if (failed_) return failure_;
    if (piece->size() < kPieceSize || !behind_.Started()) {
      vek::Status s = Append(piece->data(), piece->size());
      piece->clear();
      return s;
    }
    if (!buffer_.empty()) {
      if (vek::Status s = Hand(&buffer_); !s.ok()) return s;
    }
    if (!behind_.Put(piece)) return BehindFailed();
    return vek::Status::Ok();
  }

  // Writes everything appended; the file holds it when this returns.
  vek::Status Flush() { return Flush(true); }

  vek::Status Publish() {
    if (published_) return vek::Status::Ok();
    if (failed_ || fd_ < 0) {
      vek::Status s = failed_ && !failure_.ok()
                          ? failure_
                          : vek::Status::IOError("the record was not written");
      Discard();
      return s;
    }
    if (vek::Status s = Flush(); !s.ok()) {
      Discard();
      return s;
    }
    if (const int injected = vek::InjectedWriteFault(vek::kWriteFaultFsync)) {
      Discard();
      return vek::ErrnoStatus(injected);
    }
    if (::fsync(fd_) != 0) {
      const int err = errno;
      Discard();
      return vek::ErrnoStatus(err);
    }
    // No name is linked in once the process is ending on a signal: the
    // removal of the temporary files waits for this step, and none starts
    // after it.
    vek::PublishingStep step;
    if (!step.Allowed()) {
      Discard();
      return vek::Status::Aborted("the run is ending on a signal");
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
      const int err = errno;
      Discard();
      if (err == EEXIST)
        return vek::Status::AlreadyExists("a file of that name appeared while writing");
      return vek::ErrnoStatus(err);
    }
    published_ = true;
    Discard();  // closes the descriptor and removes the temporary name
    SyncDirectory();
    return vek::Status::Ok();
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

  // The writer fails from here on, with why.
  vek::Status Fail(vek::Status why) {
    failed_ = true;
    failure_ = std::move(why);
    return failure_;
  }

  // Passes the buffer on: to the thread behind, started once kWrittenAlone
  // bytes are written, or written here. wait: returns once the file holds it.
  vek::Status Flush(bool wait) {
    if (failed_) return failure_;
    if (!buffer_.empty()) {
      if (!behind_.Started() && !wait && written_ >= kWrittenAlone) behind_.Start();
      if (behind_.Started()) {
        if (vek::Status s = Hand(&buffer_); !s.ok()) return s;
      } else {
        if (vek::Status s = WriteOut(buffer_); !s.ok()) return Fail(std::move(s));
        buffer_.clear();
      }
    }
    if (wait && behind_.Started() && !behind_.Wait()) return BehindFailed();
    return vek::Status::Ok();
  }

  vek::Status Hand(std::string* piece) {
    if (!behind_.Put(piece)) return BehindFailed();
    piece->reserve(Piece());
    return vek::Status::Ok();
  }

  // The thread behind failed a write: its reason is the writer's.
  vek::Status BehindFailed() {
    behind_.Wait();  // the thread is done with behind_failure_
    return Fail(behind_failure_);
  }

  // Writes bytes to the file, in whichever thread writes.
  vek::Status WriteOut(std::string_view bytes) {
    if (vek::Status s = vek::WriteAll(fd_, bytes.data(), bytes.size()); !s.ok()) return s;
    written_ += bytes.size();
    StartWriteBack();
    return vek::Status::Ok();
  }

  // Creates the target's temporary file (".NAME.part-XXXXXX" beside it,
  // platform/VEKTemporaryName.h), its name armed for
  // VEKRecordRemoveTemporaryFiles before the file exists. The file's mode
  // is the one the process's umask gives a new file.
  vek::Status CreateNamed() {
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::string name = vek::TemporaryNameFor(path_);
      if (!pending_.Arm(name.c_str()))
        return vek::Status::IOError("no room is left to keep the name of its temporary file");
      vek::PublishingStep step;
      if (!step.Allowed()) {
        pending_.Disarm();
        return vek::Status::Aborted("the run is ending on a signal");
      }
      fd_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd_ >= 0) {
        temp_path_ = name;
        return vek::Status::Ok();
      }
      const int err = errno;
      pending_.Disarm();  // the name is another's, or nothing was made
      if (err != EEXIST && err != EINTR) return vek::ErrnoStatus(err);
    }
    // Every name tried was taken: not the target's own name, which was free.
    return vek::Status::IOError(std::strerror(EEXIST));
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
  vek::Status failure_;         // why the writer failed, once failed_
  vek::Status behind_failure_;  // why the thread's write failed
  vek::WriteBehind behind_{
      [this](std::string_view bytes) {
        behind_failure_ = WriteOut(bytes);
        return behind_failure_.ok();
      },
      2 * kBehindBufferSize};
};
#endif  // VEK_PLATFORM_VEKMARSHALFILEWRITER_H_
