#include "platform/VEKMarshal.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <type_traits>
#include <vector>

#include "platform/Coding.h"
#include "platform/RecordFormat.h"
#include "platform/VEKCrc32.h"
#include "platform/VEKPendingFiles.h"
#include "platform/VEKSystem.h"
#include "platform/VEKStandardInput.h"

namespace fmt = vek::format;

namespace {

// Per thread: readers in several threads each see their own last item.
thread_local int g_last_data_type = 0;

std::string ErrnoText(int err) { return std::strerror(err); }

std::uint32_t Crc(std::uint32_t crc, const void* data, std::size_t n) {
  return vek::Crc32(crc, data, n);
}

// ---------------------------------------------------------------------------
// The file writer's test seams (VEKMarshal.h): read from the environment
// once, or set by the tests in process.

enum FaultCall { kFaultWrite = 0, kFaultFsync = 1, kFaultLink = 2, kFaultCalls = 3 };

struct WriteSeams {
  std::atomic<int> named_temporary{0};
  std::atomic<int> fault_call{-1};     // a FaultCall, or -1: none
  std::atomic<long> fault_nth{0};      // 1 is the first call
  std::atomic<int> fault_errno{0};     // 0: stop the process instead
  std::atomic<long> calls[kFaultCalls] = {};
};

// "write:3:ENOSPC", "fsync:1:5", "link:1:stop": the call, its number, and
// an errno (a name of the table or a number) or "stop".
bool ParseFault(const char* spec, int* call, long* nth, int* err) {
  static const struct {
    const char* name;
    int value;
  } kErrnos[] = {{"ENOSPC", ENOSPC}, {"EIO", EIO},       {"EDQUOT", EDQUOT},
                 {"EFBIG", EFBIG},   {"EROFS", EROFS},   {"EACCES", EACCES},
                 {"EPERM", EPERM},   {"EEXIST", EEXIST}, {"EMLINK", EMLINK},
                 {"EINTR", EINTR},   {"stop", 0}};
  static const char* const kCalls[kFaultCalls] = {"write", "fsync", "link"};
  if (spec == nullptr) return false;
  const char* colon = std::strchr(spec, ':');
  if (colon == nullptr) return false;
  *call = -1;
  for (int c = 0; c < kFaultCalls; ++c) {
    if (static_cast<std::size_t>(colon - spec) == std::strlen(kCalls[c]) &&
        std::strncmp(spec, kCalls[c], static_cast<std::size_t>(colon - spec)) == 0)
      *call = c;
  }
  char* end = nullptr;
  *nth = std::strtol(colon + 1, &end, 10);
  if (*call < 0 || *nth < 1 || end == nullptr || *end != ':') return false;
  const char* what = end + 1;
  for (const auto& e : kErrnos) {
    if (std::strcmp(what, e.name) == 0) {
      *err = e.value;
      return true;
    }
  }
  *err = static_cast<int>(std::strtol(what, &end, 10));
  return *err > 0 && *end == '\0';
}

void SetFault(WriteSeams& seams, const char* spec) {
  int call = -1;
  long nth = 0;
  int err = 0;
  if (!ParseFault(spec, &call, &nth, &err)) call = -1;
  seams.fault_call.store(-1);
  for (auto& count : seams.calls) count.store(0);
  seams.fault_nth.store(nth);
  seams.fault_errno.store(err);
  seams.fault_call.store(call);
}

WriteSeams& Seams() {
  static WriteSeams seams;
  static std::once_flag once;
  std::call_once(once, [] {
    const char* named = VEKGetEnv("VEK_NAMED_TEMPORARY_FILES");
    seams.named_temporary.store(named != nullptr && *named != '\0' &&
                                std::strcmp(named, "0") != 0);
    SetFault(seams, VEKGetEnv("VEK_WRITE_FAULT"));
  });
  return seams;
}

// 0 when the call goes on; otherwise the errno it is to fail with. A fault
// that stops the process stops it here, before the call, and lets it go on
// when continued.
int InjectedFault(FaultCall call) {
  WriteSeams& seams = Seams();
  if (seams.fault_call.load(std::memory_order_relaxed) != call) return 0;
  if (seams.calls[call].fetch_add(1) + 1 != seams.fault_nth.load()) return 0;
  const int err = seams.fault_errno.load();
  if (err == 0) {
    ::raise(SIGSTOP);
    return 0;
  }
  return err;
}

bool WriteAll(int fd, const char* p, std::size_t n, std::string* error) {
  while (n > 0) {
    if (const int injected = InjectedFault(kFaultWrite)) {
      *error = ErrnoText(injected);
      return false;
    }
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      *error = ErrnoText(errno);
      return false;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

// Six characters of [A-Za-z0-9], as mkstemp would put in place of XXXXXX.
std::string RandomSuffix() {
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static std::atomic<unsigned long> counter{0};
  unsigned char bytes[6];
  if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
    unsigned long v = static_cast<unsigned long>(std::time(nullptr)) * 2654435761u ^
                      static_cast<unsigned long>(::getpid()) ^ (counter.fetch_add(1) << 20);
    for (unsigned char& b : bytes) {
      b = static_cast<unsigned char>(v);
      v = v * 6364136223846793005ul + 1442695040888963407ul;
      b ^= static_cast<unsigned char>(v >> 33);
    }
  }
  std::string suffix;
  for (unsigned char b : bytes) suffix.push_back(kAlphabet[b % 62]);
  return suffix;
}

}  // namespace

int MshLastDataType() { return g_last_data_type; }

// ---------------------------------------------------------------------------
// File reader: buffered reads over a descriptor, one whole item at a time.

class VEKMarshal::FileReader {
 public:
  // capacity: the room to start with; it grows only when an item needs
  // more. Nothing is filled that is not read.
  FileReader(int fd, std::size_t capacity)
      : fd_(fd), buf_(new char[capacity]), capacity_(capacity) {}
  ~FileReader() { Close(); }

  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  // Makes at least want bytes readable at Data() unless the file ends
  // first. Returns the number readable (may be less than want at the end).
  std::size_t Fill(std::size_t want) {
    if (Available() >= want) return Available();
    if (begin_ > 0) {
      std::memmove(buf_.get(), buf_.get() + begin_, Available());
      end_ -= begin_;
      begin_ = 0;
    }
    if (capacity_ < want) {
      std::unique_ptr<char[]> bigger(new char[want]);
      std::memcpy(bigger.get(), buf_.get(), end_);
      buf_ = std::move(bigger);
      capacity_ = want;
    }
    while (end_ < want && !eof_ && fd_ >= 0) {
      ssize_t r = ::read(fd_, buf_.get() + end_, capacity_ - end_);
      if (r < 0) {
        if (errno == EINTR) continue;
        read_error_ = errno;
        eof_ = true;
        break;
      }
      if (r == 0) {
        eof_ = true;
        break;
      }
      end_ += static_cast<std::size_t>(r);
    }
    return Available();
  }

  const char* Data() const { return buf_.get() + begin_; }
  std::size_t Available() const { return end_ - begin_; }
  void Consume(std::size_t n) {
    begin_ += n;
    offset_ += static_cast<long long>(n);
  }
  long long Offset() const { return offset_; }
  int ReadError() const { return read_error_; }

  // Appends n payload bytes to out, reading as it goes, so that memory
  // grows only with bytes that the file really holds: the buffer is never
  // made larger for it (a small file's buffer stays the file's size however
  // long an item claims to be). False when the file ends first.
  bool ReadInto(std::string* out, std::size_t n) {
    out->clear();
    while (out->size() < n) {
      std::size_t want = std::min(n - out->size(), capacity_);
      std::size_t got = Fill(want);
      if (got == 0) return false;
      std::size_t take = std::min(got, n - out->size());
      out->append(Data(), take);
      Consume(take);
    }
    return true;
  }

  static constexpr std::size_t kMaxCapacity = 1 << 20;

 private:
  int fd_;
  std::unique_ptr<char[]> buf_;
  std::size_t capacity_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  long long offset_ = 0;  // file offset of Data()
  bool eof_ = false;
  int read_error_ = 0;

 public:
  std::string block;  // payload of the item last measured
};

// ---------------------------------------------------------------------------
// File writer: writes beside the target, publishes by linking it in.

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
    if (Seams().named_temporary.load() == 0 && ::access("/proc/self/fd", X_OK) == 0) {
      fd_ = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    }
#endif
    if (fd_ < 0 && !CreateNamed(dir + "/." + NamedPrefix(dir, base) + ".part-", error))
      return false;
    buffer_.assign(fmt::kFileMagic, fmt::kFileHeaderSize);
    return true;
  }

  bool Append(const char* p, std::size_t n, std::string* error) {
    if (failed_) return false;
    if (n >= kBufferSize) {
      if (!Flush(error) || !WriteAll(fd_, p, n, error)) return Fail();
      return true;
    }
    buffer_.append(p, n);
    if (buffer_.size() >= kBufferSize) return Flush(error);
    return true;
  }

  bool Flush(std::string* error) {
    if (failed_) return false;
    if (!buffer_.empty()) {
      if (!WriteAll(fd_, buffer_.data(), buffer_.size(), error)) return Fail();
      written_ += buffer_.size();
      buffer_.clear();
      StartWriteBack();
    }
    return true;
  }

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
    if (const int injected = InjectedFault(kFaultFsync)) {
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
    if (const int injected = InjectedFault(kFaultLink)) {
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

  bool Fail() {
    failed_ = true;
    return false;
  }

  // NAME of ".NAME.part-XXXXXX": the target's name, cut short where the
  // whole would be longer than the folder's file system allows a name to be
  // (at the start of a UTF-8 character), so that every name that can be a
  // target can be written on this path too.
  static std::string NamedPrefix(const std::string& dir, const std::string& base) {
    constexpr std::size_t kAround = 1 + 6 + 6;  // ".", ".part-", XXXXXX
    long limit = ::pathconf(dir.c_str(), _PC_NAME_MAX);
    if (limit <= 0) limit = 255;
    const auto room = static_cast<std::size_t>(limit) > kAround
                          ? static_cast<std::size_t>(limit) - kAround
                          : std::size_t{1};
    if (base.size() <= room) return base;
    std::size_t cut = room;
    while (cut > 1 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80) --cut;
    return base.substr(0, cut);
  }

  // Creates ".NAME.part-XXXXXX" beside the target, its name armed for
  // VEKRecordRemoveTemporaryFiles before the file exists. The file's mode
  // is the one the process's umask gives a new file.
  bool CreateNamed(const std::string& prefix, std::string* error) {
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::string name = prefix + RandomSuffix();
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
  std::size_t written_ = 0;  // bytes written to the file
  std::size_t started_ = 0;  // bytes whose write-back has been started
};

namespace vek {

void SetNamedTemporaryFilesForTest(int on) {
  if (on < 0) {
    const char* named = VEKGetEnv("VEK_NAMED_TEMPORARY_FILES");
    on = named != nullptr && *named != '\0' && std::strcmp(named, "0") != 0;
  }
  Seams().named_temporary.store(on != 0);
}

void SetWriteFaultForTest(const char* spec) { SetFault(Seams(), spec); }

}  // namespace vek

// ---------------------------------------------------------------------------

VEKMarshal::VEKMarshal(int mode) : mode_(mode) {
  if (mode_ == VEKMarshalMemoryWriter) OpenArchiving();
}

VEKMarshal::~VEKMarshal() = default;

int VEKMarshal::OpenArchiving() {
  if (mode_ == VEKMarshalMemoryWriter) {
    items_.assign(1, static_cast<char>(fmt::kMemoryMagic));
    items_.push_back(static_cast<char>(fmt::kMemoryVersion));
  }
  status_ = 0;
  return 1;
}

int VEKMarshal::OpenArchiveBuffer(const char* path, const char* how) {
  if (path == nullptr || how == nullptr) {
    open_failure_ = kOpenSystem;
    last_error_ = "no file name";
    return 0;
  }
  std::string_view h(how);
  if (mode_ == VEKMarshalFileReader && h == "rb") {
    std::string name;
    if (!VEKInputName(path, &name, &last_error_)) {
      open_failure_ = kOpenSystem;
      return 0;
    }
    int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      open_failure_ = errno == ENOENT ? kOpenMissing : kOpenSystem;
      last_error_ = ErrnoText(errno);
      return 0;
    }
    if (fd < 1) {  // keep the result positive even when stdin was closed
      int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
      ::close(fd);
      fd = moved;
      if (fd < 0) {
        open_failure_ = kOpenSystem;
        last_error_ = ErrnoText(errno);
        return 0;
      }
    }
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
      ::close(fd);
      open_failure_ = kOpenSystem;
      last_error_ = ErrnoText(EISDIR);
      return 0;
    }
    // The read buffer holds the whole of a small file, and 1 MiB of a
    // large one.
    std::size_t capacity = FileReader::kMaxCapacity;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 &&
        static_cast<unsigned long long>(st.st_size) < capacity)
      capacity = std::max<std::size_t>(static_cast<std::size_t>(st.st_size), 16);
    reader_ = std::make_unique<FileReader>(fd, capacity);
    if (reader_->Fill(fmt::kFileHeaderSize) < fmt::kFileHeaderSize ||
        std::memcmp(reader_->Data(), fmt::kFileMagic, fmt::kFileHeaderSize) !=
            0) {
      const int read_error = reader_->ReadError();
      reader_.reset();
      if (read_error != 0) {
        open_failure_ = kOpenSystem;
        last_error_ = ErrnoText(read_error);
      } else {
        open_failure_ = kOpenNotRecord;
        last_error_ = "not a record file";
      }
      return 0;
    }
    reader_->Consume(fmt::kFileHeaderSize);
    damage_ = VEKArchiveDamage();
    blocks_read_ = 0;
    status_ = 0;
    open_failure_ = kOpenNone;
    return fd;
  }
  if (mode_ == VEKMarshalFileWriter && h == "wb") {
    auto writer = std::make_unique<FileWriter>();
    if (!writer->Open(path, &last_error_, &open_failure_)) return 0;
    open_failure_ = kOpenNone;
    writer_ = std::move(writer);
    status_ = 0;
    return 1;
  }
  open_failure_ = kOpenSystem;
  last_error_ = "the archive's mode does not allow this opening";
  return -10;
}

int VEKMarshal::CloseArchiveBuffer() {
  if (mode_ == VEKMarshalFileWriter) {
    if (!writer_) return 0;
    bool ok = writer_->Publish(&last_error_);
    writer_.reset();
    if (!ok) {
      status_ = 1;
      return -1;
    }
    return 0;
  }
  if (mode_ == VEKMarshalMemoryReader) {
    mem_ = nullptr;
    mem_size_ = 0;
    pos_ = 0;
    pending_ = false;
  }
  return 0;
}

void VEKMarshal::AbandonArchive() {
  if (writer_) writer_->Discard();
  writer_.reset();
}

int VEKMarshal::FlushArchiving() {
  if (mode_ == VEKMarshalFileWriter && writer_) {
    if (!writer_->Flush(&last_error_)) {
      status_ = 1;
      return -1;
    }
  }
  return 0;
}

int VEKMarshal::CloseArchiving() {
  if (mode_ == VEKMarshalFileReader && reader_) reader_->Close();
  return 0;
}

int VEKMarshal::CleanArchiving() {
  pending_ = false;
  pending_data_ = nullptr;
  pending_size_ = 0;
  return 0;
}

// ---------------------------------------------------------------------------
// Writing.

int VEKMarshal::WriteItem(std::uint8_t code, const void* data, std::size_t n) {
  return WriteItem(code, data, n, vek::VarintLength(static_cast<std::uint32_t>(
                                      std::min<std::size_t>(n, fmt::kMaxItemLength))));
}

int VEKMarshal::WriteItem(std::uint8_t code, const void* data, std::size_t n,
                          std::size_t length_size) {
  if (n > fmt::kMaxItemLength || (n > 0 && data == nullptr)) {
    status_ = 1;
    return -1;
  }
  if (length_size < vek::VarintLength(static_cast<std::uint32_t>(n)) ||
      length_size > fmt::kMaxVarintBytes) {
    status_ = 1;
    return -1;
  }
  char head[1 + fmt::kMaxVarintBytes];
  head[0] = static_cast<char>(code);
  vek::EncodeVarint32Padded(head + 1, static_cast<std::uint32_t>(n), length_size);
  const std::size_t head_size = 1 + length_size;
  if (mode_ == VEKMarshalMemoryWriter) {
    items_.append(head, head_size);
    if (n > 0) items_.append(static_cast<const char*>(data), n);
    return 0;
  }
  if (mode_ == VEKMarshalFileWriter) {
    if (!writer_) {
      status_ = 1;
      return -1;
    }
    std::uint32_t crc = Crc(0, head, head_size);
    crc = Crc(crc, data, n);
    char tail[fmt::kCrcSize];
    vek::EncodeFixed32(tail, crc);
    if (!writer_->Append(head, head_size, &last_error_) ||
        (n > 0 &&
         !writer_->Append(static_cast<const char*>(data), n, &last_error_)) ||
        !writer_->Append(tail, sizeof tail, &last_error_)) {
      status_ = 1;
      return -1;
    }
    return 0;
  }
  status_ = 1;
  return -1;
}

int VEKMarshal::WriteFileItem(std::uint8_t code, std::string_view payload,
                              std::size_t length_size, std::uint32_t crc) {
  if (mode_ != VEKMarshalFileWriter || !writer_ || payload.size() > fmt::kMaxItemLength ||
      length_size < vek::VarintLength(static_cast<std::uint32_t>(payload.size())) ||
      length_size > fmt::kMaxVarintBytes) {
    status_ = 1;
    return -1;
  }
  char head[1 + fmt::kMaxVarintBytes];
  head[0] = static_cast<char>(code);
  vek::EncodeVarint32Padded(head + 1, static_cast<std::uint32_t>(payload.size()),
                            length_size);
  char tail[fmt::kCrcSize];
  vek::EncodeFixed32(tail, crc);
  if (!writer_->Append(head, 1 + length_size, &last_error_) ||
      (!payload.empty() &&
       !writer_->Append(payload.data(), payload.size(), &last_error_)) ||
      !writer_->Append(tail, sizeof tail, &last_error_)) {
    status_ = 1;
    return -1;
  }
  return 0;
}

std::uint32_t VEKMarshal::FileItemCrc(std::uint8_t code, std::string_view payload) {
  char head[1 + fmt::kMaxVarintBytes];
  head[0] = static_cast<char>(code);
  const std::size_t length_size = vek::VarintLength(static_cast<std::uint32_t>(
      std::min<std::size_t>(payload.size(), fmt::kMaxItemLength)));
  vek::EncodeVarint32Padded(head + 1, static_cast<std::uint32_t>(payload.size()), length_size);
  return Crc(Crc(0, head, 1 + length_size), payload.data(), payload.size());
}

int VEKMarshal::Write(const char* data, int n) {
  if (n < 0) {
    status_ = 1;
    return -1;
  }
  return WriteItem(fmt::kChar, data, static_cast<std::size_t>(n));
}

int VEKMarshal::Write(const unsigned char* data, int n) {
  if (n < 0) {
    status_ = 1;
    return -1;
  }
  return WriteItem(fmt::kUChar, data, static_cast<std::size_t>(n));
}

template <typename T>
VEKMarshal& VEKMarshal::AppendTyped(std::uint8_t code, T bits,
                                    std::size_t width) {
  char buf[8];
  auto v = static_cast<std::uint64_t>(bits);
  for (std::size_t i = 0; i < width; ++i)
    buf[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  WriteItem(code, buf, width);
  return *this;
}

VEKMarshal& VEKMarshal::operator<<(const short* v) {
  return AppendTyped(fmt::kShort, static_cast<std::uint16_t>(*v), 2);
}
VEKMarshal& VEKMarshal::operator<<(const unsigned short* v) {
  return AppendTyped(fmt::kUShort, static_cast<std::uint16_t>(*v), 2);
}
VEKMarshal& VEKMarshal::operator<<(const int* v) {
  return AppendTyped(fmt::kInt, static_cast<std::uint32_t>(*v), 4);
}
VEKMarshal& VEKMarshal::operator<<(const unsigned int* v) {
  return AppendTyped(fmt::kUnsigned, static_cast<std::uint32_t>(*v), 4);
}
VEKMarshal& VEKMarshal::operator<<(const VEKLong* v) {
  return AppendTyped(fmt::kLong, static_cast<std::uint32_t>(*v), 4);
}
VEKMarshal& VEKMarshal::operator<<(const VEKULong* v) {
  return AppendTyped(fmt::kULong, static_cast<std::uint32_t>(*v), 4);
}
VEKMarshal& VEKMarshal::operator<<(const float* v) {
  std::uint32_t bits;
  std::memcpy(&bits, v, 4);
  return AppendTyped(fmt::kFloat, bits, 4);
}
VEKMarshal& VEKMarshal::operator<<(const double* v) {
  std::uint64_t bits;
  std::memcpy(&bits, v, 8);
  return AppendTyped(fmt::kDouble, bits, 8);
}
VEKMarshal& VEKMarshal::operator<<(const unsigned char* v) {
  std::size_t n = v != nullptr ? std::strlen(reinterpret_cast<const char*>(v)) : 0;
  WriteItem(fmt::kUChar, v, n);
  return *this;
}

int VEKMarshal::FlushDataLength() const {
  if (mode_ != VEKMarshalMemoryWriter ||
      items_.size() <= fmt::kMemoryHeaderSize)
    return 0;
  return static_cast<int>(items_.size());
}

int VEKMarshal::FlushMarshalData(char* buf, int size) {
  int f = FlushDataLength();
  if (size == -1) size = f;
  if (buf == nullptr || size < f) return -1;
  if (f > 0) std::memcpy(buf, items_.data(), static_cast<std::size_t>(f));
  return f;
}

std::string_view VEKMarshal::FlushedView() const {
  if (FlushDataLength() == 0) return {};
  return items_;
}

// ---------------------------------------------------------------------------
// Reading.

void VEKMarshal::GetMarshalFile(char& code, int& value) const {
  code = fmt::kByteOrderCode;
  value = fmt::kFormatVersion;
}

int VEKMarshal::SetMarshalFile(char code, int value) {
  if (code != fmt::kByteOrderCode || value != fmt::kFormatVersion) {
    status_ = 1;
    return -1;
  }
  return 0;
}

int VEKMarshal::OpenMemoryBuffer(const char* buf, int size) {
  pending_ = false;
  pos_ = 0;
  if (mode_ != VEKMarshalMemoryReader || buf == nullptr || size < 0) {
    mem_ = nullptr;
    mem_size_ = 0;
    status_ = 1;
    return -1;
  }
  mem_ = buf;
  mem_size_ = static_cast<std::size_t>(size);
  status_ = 0;
  return 0;
}

int VEKMarshal::InitHeader() {
  if (mode_ != VEKMarshalMemoryReader || mem_ == nullptr ||
      mem_size_ < fmt::kMemoryHeaderSize ||
      static_cast<std::uint8_t>(mem_[0]) != fmt::kMemoryMagic ||
      static_cast<std::uint8_t>(mem_[1]) != fmt::kMemoryVersion) {
    status_ = 1;
    return -1;
  }
  pos_ = fmt::kMemoryHeaderSize;
  return 0;
}

int VEKMarshal::ReadNextLength() {
  pending_ = false;
  if (status_ != 0) return 0;
  if (mode_ == VEKMarshalMemoryReader) return ReadNextLengthMemory();
  if (mode_ == VEKMarshalFileReader) return ReadNextLengthFile();
  status_ = 1;
  return 0;
}

int VEKMarshal::ReadNextLengthMemory() {
  if (mem_ == nullptr || pos_ >= mem_size_) {
    status_ = 1;
    return 0;
  }
  const char* p = mem_ + pos_;
  const char* limit = mem_ + mem_size_;
  std::uint32_t length = 0;
  std::size_t used = 0;
  if (vek::GetVarint32(p + 1, limit, &length, &used) !=
      vek::VarintResult::kOk) {
    status_ = 1;
    return 0;
  }
  const std::size_t remaining =
      static_cast<std::size_t>(limit - (p + 1 + used));
  if (length > remaining) {
    status_ = 1;
    return 0;
  }
  g_last_data_type = static_cast<std::uint8_t>(p[0]);
  last_length_size_ = static_cast<int>(used);
  pending_data_ = p + 1 + used;
  pending_size_ = length;
  pending_ = length > 0;
  pos_ += 1 + used + length;
  return static_cast<int>(length);
}

int VEKMarshal::ReadNextLengthFile() {
  if (!reader_) {
    status_ = 1;
    return 0;
  }
  FileReader& r = *reader_;
  const long long item_offset = r.Offset();
  const int block = blocks_read_ + 1;
  auto stop = [&](VEKArchiveDamage::Kind kind, const char* what) {
    damage_.kind = kind;
    damage_.block = block;
    damage_.offset = item_offset;
    damage_.what = what;
    status_ = 1;
    return 0;
  };
  std::size_t got = r.Fill(1 + fmt::kMaxVarintBytes);
  if (got == 0) {
    if (r.ReadError() != 0)
      return stop(VEKArchiveDamage::kTruncated, "read error");
    return stop(VEKArchiveDamage::kCleanEnd, "end of file");
  }
  const char* p = r.Data();
  std::uint32_t length = 0;
  std::size_t used = 0;
  switch (vek::GetVarint32(p + 1, p + got, &length, &used)) {
    case vek::VarintResult::kOk:
      break;
    case vek::VarintResult::kTruncated:
      return stop(VEKArchiveDamage::kTruncated, "item header cut by the end of the file");
    case vek::VarintResult::kCorrupt:
      return stop(VEKArchiveDamage::kCorrupt, "corrupt item length");
  }
  if (length == 0) return stop(VEKArchiveDamage::kCorrupt, "empty block");
  const auto type = static_cast<std::uint8_t>(p[0]);
  std::uint32_t crc = Crc(0, p, 1 + used);
  r.Consume(1 + used);
  if (!r.ReadInto(&r.block, length))
    return stop(VEKArchiveDamage::kTruncated, "block cut by the end of the file");
  crc = Crc(crc, r.block.data(), r.block.size());
  if (r.Fill(fmt::kCrcSize) < fmt::kCrcSize)
    return stop(VEKArchiveDamage::kTruncated, "checksum cut by the end of the file");
  const std::uint32_t stored = vek::DecodeFixed32(r.Data());
  r.Consume(fmt::kCrcSize);
  if (stored != crc) return stop(VEKArchiveDamage::kCorrupt, "checksum mismatch");

  ++blocks_read_;
  last_crc_ = stored;
  g_last_data_type = type;
  last_length_size_ = static_cast<int>(used);
  pending_data_ = r.block.data();
  pending_size_ = length;
  pending_ = true;
  return static_cast<int>(length);
}

const char* VEKMarshal::TakePayload(std::size_t* n) {
  if (!pending_) {
    status_ = 1;
    *n = 0;
    return nullptr;
  }
  pending_ = false;
  *n = pending_size_;
  return pending_data_;
}

std::string_view VEKMarshal::TakePendingPayload() {
  std::size_t size = 0;
  const char* data = TakePayload(&size);
  if (data == nullptr) return {};
  return std::string_view(data, size);
}

int VEKMarshal::Read(char* buf, int* n) {
  std::size_t size = 0;
  const char* data = TakePayload(&size);
  if (data == nullptr) {
    if (n != nullptr) *n = 0;
    return -1;
  }
  std::size_t want = (n != nullptr && *n > 0) ? static_cast<std::size_t>(*n) : 0;
  std::size_t take = std::min(want, size);
  if (take > 0) std::memcpy(buf, data, take);
  if (n != nullptr) *n = static_cast<int>(take);
  return 0;
}

int VEKMarshal::Read(unsigned char* buf, int* n) {
  return Read(reinterpret_cast<char*>(buf), n);
}

template <typename T>
int VEKMarshal::ReadTyped(T* v, int* n, std::size_t width) {
  std::size_t size = 0;
  const char* data = TakePayload(&size);
  if (data == nullptr) {
    if (n != nullptr) *n = 0;
    return -1;
  }
  unsigned char bytes[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  std::size_t take = std::min(width, size);
  std::memcpy(bytes, data, take);
  std::uint64_t bits = 0;
  for (std::size_t i = 0; i < width; ++i)
    bits |= static_cast<std::uint64_t>(bytes[i]) << (8 * i);
  if constexpr (std::is_floating_point_v<T>) {
    if constexpr (sizeof(T) == 4) {
      auto b32 = static_cast<std::uint32_t>(bits);
      std::memcpy(v, &b32, 4);
    } else {
      std::memcpy(v, &bits, 8);
    }
  } else if constexpr (std::is_enum_v<T>) {
    *v = static_cast<T>(static_cast<std::underlying_type_t<T>>(bits));
  } else {
    *v = static_cast<T>(bits);
  }
  if (n != nullptr) *n = static_cast<int>(take);
  return 0;
}

int VEKMarshal::Read(short* v, int* n) { return ReadTyped(v, n, 2); }
int VEKMarshal::Read(unsigned short* v, int* n) { return ReadTyped(v, n, 2); }
int VEKMarshal::Read(int* v, int* n) { return ReadTyped(v, n, 4); }
int VEKMarshal::Read(unsigned int* v, int* n) { return ReadTyped(v, n, 4); }
int VEKMarshal::Read(VEKLong* v, int* n) { return ReadTyped(v, n, 4); }
int VEKMarshal::Read(VEKULong* v, int* n) { return ReadTyped(v, n, 4); }
int VEKMarshal::Read(float* v, int* n) { return ReadTyped(v, n, 4); }
int VEKMarshal::Read(double* v, int* n) { return ReadTyped(v, n, 8); }
