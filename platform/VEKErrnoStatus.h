// The Status of a failed system call: its kind from errno (a name that is
// missing, a name that is taken, anything else the system refused) and the
// system's words for it, after what the caller puts before them. Inline, as
// both the library and the programs' own services make them.
#ifndef VEK_PLATFORM_VEKERRNOSTATUS_H_
#define VEK_PLATFORM_VEKERRNOSTATUS_H_

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "platform/Status.h"

namespace vek {

// NotFound for ENOENT and ENOTDIR, AlreadyExists for EEXIST, IOError
// otherwise; the message is prefix followed by strerror(err).
inline Status ErrnoStatus(int err, std::string prefix = std::string()) {
  std::string message = std::move(prefix);
  message += std::strerror(err);
  switch (err) {
    case ENOENT:
    case ENOTDIR: return Status::NotFound(std::move(message));
    case EEXIST: return Status::AlreadyExists(std::move(message));
    default: return Status::IOError(std::move(message));
  }
}

}  // namespace vek

#endif  // VEK_PLATFORM_VEKERRNOSTATUS_H_
