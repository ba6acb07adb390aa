// Status: how a step of the library ended, as a value. ok(), or the kind of
// failure and a message for the person at the keyboard. The failures that
// a run has already framed on its error output carry the short message the
// frame gave, so that a caller that prints nothing more can still say why.
//
// The library returns a Status from the steps a caller takes (open a
// record, walk it, finish it) and throws only where no caller can be
// reached otherwise: deep inside a walk a record malformed beyond repair
// ends it with vek::RunAborted, which the walk itself turns into a Status.
#ifndef VEK_PLATFORM_STATUS_H_
#define VEK_PLATFORM_STATUS_H_

#include <string>
#include <string_view>
#include <utility>

namespace vek {

class Status {
 public:
  enum class Code {
    kOk = 0,
    kNotFound,         // a file that does not exist, or is not a record
    kCorruption,       // a record malformed beyond repair
    kInvalidArgument,  // a change refused: its value does not fit
    kIOError,          // the system refused a read or a write
    kAborted,          // the run ended early; its error is printed
    kAlreadyExists,    // a name that a new file was to take is taken
    kBusy,             // another program holds the file's lock
    kChanged,          // another program changed the file since it was read
  };

  Status() = default;  // ok
  static Status Ok() { return Status(); }
  static Status NotFound(std::string message) { return Status(Code::kNotFound, std::move(message)); }
  static Status Corruption(std::string message) {
    return Status(Code::kCorruption, std::move(message));
  }
  static Status InvalidArgument(std::string message) {
    return Status(Code::kInvalidArgument, std::move(message));
  }
  static Status IOError(std::string message) { return Status(Code::kIOError, std::move(message)); }
  static Status Aborted(std::string message) { return Status(Code::kAborted, std::move(message)); }
  static Status AlreadyExists(std::string message) {
    return Status(Code::kAlreadyExists, std::move(message));
  }
  static Status Busy(std::string message) { return Status(Code::kBusy, std::move(message)); }
  static Status Changed(std::string message) { return Status(Code::kChanged, std::move(message)); }

  bool ok() const { return code_ == Code::kOk; }
  Code code() const { return code_; }
  const std::string& message() const { return message_; }
  bool IsNotFound() const { return code_ == Code::kNotFound; }
  bool IsCorruption() const { return code_ == Code::kCorruption; }
  bool IsInvalidArgument() const { return code_ == Code::kInvalidArgument; }
  bool IsIOError() const { return code_ == Code::kIOError; }
  bool IsAborted() const { return code_ == Code::kAborted; }
  bool IsAlreadyExists() const { return code_ == Code::kAlreadyExists; }
  bool IsBusy() const { return code_ == Code::kBusy; }
  bool IsChanged() const { return code_ == Code::kChanged; }

  // "OK", or the kind and the message: "IO error: no space left on device".
  std::string ToString() const {
    std::string text;
    switch (code_) {
      case Code::kOk: return "OK";
      case Code::kNotFound: text = "Not found"; break;
      case Code::kCorruption: text = "Corruption"; break;
      case Code::kInvalidArgument: text = "Invalid argument"; break;
      case Code::kIOError: text = "IO error"; break;
      case Code::kAborted: text = "Aborted"; break;
      case Code::kAlreadyExists: text = "Already exists"; break;
      case Code::kBusy: text = "Busy"; break;
      case Code::kChanged: text = "Changed"; break;
    }
    if (!message_.empty()) {
      text += ": ";
      text += message_;
    }
    return text;
  }

  // The first failure of two steps wins: a.Update(b) keeps a when it failed.
  void Update(const Status& later) {
    if (ok() && !later.ok()) *this = later;
  }

 private:
  Status(Code code, std::string message) : code_(code), message_(std::move(message)) {}

  Code code_ = Code::kOk;
  std::string message_;
};

}  // namespace vek

#endif  // VEK_PLATFORM_STATUS_H_
