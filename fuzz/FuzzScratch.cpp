#include "fuzz/FuzzScratch.h"

#include <unistd.h>

#include <cstdlib>

#include "fuzz/FuzzTargets.h"

namespace vekfuzz {
namespace {
std::string g_folder;

// $TMPDIR when set; else /dev/shm where it can be written, since each input
// writes, syncs and removes a few files and memory does that fastest; else
// /tmp.
std::string TemporaryRoot() {
  const char* tmp = std::getenv("TMPDIR");
  if (tmp != nullptr && *tmp != '\0') return tmp;
  if (::access("/dev/shm", W_OK | X_OK) == 0) return "/dev/shm";
  return "/tmp";
}
}  // namespace

void SetScratchFolder(const char* folder) { g_folder = folder; }

const std::string& ScratchFolder() {
  if (g_folder.empty()) {
    std::string templ = TemporaryRoot() + "/vekfuzz.XXXXXX";
    if (mkdtemp(templ.data()) == nullptr) std::abort();
    g_folder = templ;
    std::atexit([] {
      for (const char* name : {"/source.rec", "/target.rec", "/rebuilt.rec"})
        ::unlink((g_folder + name).c_str());
      ::rmdir(g_folder.c_str());
    });
  }
  return g_folder;
}

}  // namespace vekfuzz
