// How a call of the record API went: ok, or a code and a message that says
// why not. Nothing of the API prints, and nothing ends the process; what
// went wrong comes back as a Status.
#ifndef VEK_STATUS_H_
#define VEK_STATUS_H_

#include <string>
#include <utility>

#include "vek/Export.h"

// The names of the API live in an inline namespace of their version: vek::X
// to programs, and apart from any internal name of the library.
namespace vek {
inline namespace v1 {

class Status {
 public:
  enum class Code {
    kOk = 0,
    kNotFound,     // no file of that name
    kNotARecord,   // the file does not begin as a record file does
    kExists,       // something of that name exists, and is never overwritten
    kInvalid,      // the caller's value cannot be written (a field too long, ...)
    kIoError,      // the system refused a read or a write
  };

  Status() = default;
  Status(Code code, std::string message) : code_(code), message_(std::move(message)) {}

  bool ok() const { return code_ == Code::kOk; }
  Code code() const { return code_; }
  // Why, in words; empty when ok.
  const std::string& message() const { return message_; }

 private:
  Code code_ = Code::kOk;
  std::string message_;
};

}  // namespace v1
}  // namespace vek

#endif  // VEK_STATUS_H_
