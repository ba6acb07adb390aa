// A file made for writing under a name that does not exist yet: an
// existing file or link of that name is never written over (nor through),
// so what a writer makes can never destroy what was there.
#ifndef VEK_PLATFORM_VEKNEWFILE_H_
#define VEK_PLATFORM_VEKNEWFILE_H_

#include <string>
#include <string_view>

class VEKNewFile {
 public:
  VEKNewFile() = default;
  ~VEKNewFile();
  VEKNewFile(const VEKNewFile&) = delete;
  VEKNewFile& operator=(const VEKNewFile&) = delete;

  // Makes path, which must not exist. False with the system's reason in
  // *error (an existing name among them).
  bool Create(const char* path, std::string* error);
  // Appends bytes. False with the reason in *error.
  bool Write(std::string_view bytes, std::string* error);
  // Closes the file. False with the reason in *error (the bytes may not all
  // be there).
  bool Close(std::string* error);

 private:
  int fd_ = -1;
};

#endif  // VEK_PLATFORM_VEKNEWFILE_H_
