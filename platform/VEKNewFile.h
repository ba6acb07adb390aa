// A file made for writing under a name that does not exist yet: an
// existing file or link of that name is never written over (nor through),
// so what a writer makes can never destroy what was there.
#ifndef VEK_PLATFORM_VEKNEWFILE_H_
#define VEK_PLATFORM_VEKNEWFILE_H_

#include <string>
#include <string_view>

#include "platform/Status.h"

class VEKNewFile {
 public:
  VEKNewFile() = default;
  ~VEKNewFile();
  VEKNewFile(const VEKNewFile&) = delete;
  VEKNewFile& operator=(const VEKNewFile&) = delete;

  // Makes path, which must not exist. Not ok with the system's reason as
  // the message; AlreadyExists for an existing name.
  vek::Status Create(const char* path);
  // Appends bytes. Not ok with the system's reason.
  vek::Status Write(std::string_view bytes);
  // Closes the file. Not ok with the system's reason (the bytes may not all
  // be there).
  vek::Status Close();

 private:
  int fd_ = -1;
};

#endif  // VEK_PLATFORM_VEKNEWFILE_H_
