#include "fuzz/FuzzScratch.h"

#include <unistd.h>

#include <cstdlib>

#include "fuzz/FuzzTargets.h"

namespace vekfuzz {
namespace {
std::string g_folder;
}  // namespace

void SetScratchFolder(const char* folder) { g_folder = folder; }

const std::string& ScratchFolder() {
  if (g_folder.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/vekfuzz.XXXXXX";
    if (mkdtemp(templ.data()) == nullptr) std::abort();
    g_folder = templ;
    std::atexit([] {
      ::unlink((g_folder + "/source.rec").c_str());
      ::unlink((g_folder + "/target.rec").c_str());
      ::rmdir(g_folder.c_str());
    });
  }
  return g_folder;
}

}  // namespace vekfuzz
