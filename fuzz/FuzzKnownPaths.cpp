// Known-paths files: any bytes as one. Every line written back as vekrec
// paths writes it must read back to its very bytes (up to a NUL), a leading
// '#' included; the nearest known path of any line must be empty or a known
// path; closeness of two lines' names is the same both ways round.
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzTargets.h"
#include "platform/VEKString.h"
#include "api/CloseNames.h"
#include "suite/FieldText.h"
#include "api/KnownPaths.h"
#include "api/PathTree.h"

namespace vekfuzz {

int KnownPaths(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  vek::suite::PathTree known;
  vek::suite::ParseKnownPaths(text, &known);

  std::vector<std::string_view> lines;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(std::string_view(text).substr(start, end - start));
    start = end + 1;
  }
  std::string written;
  for (const std::string_view line : lines) {
    const std::string_view path = vek::UpToNul(line);
    const std::string nearest = vek::suite::NearestKnown(known, line);
    if (!nearest.empty() && !known.Has(nearest)) std::abort();
    if (path.empty()) continue;
    vek::suite::AppendField(&written, path, false);
    written += "\t1\t1\n";
  }
  vek::suite::PathTree again;
  vek::suite::ParseKnownPaths(written, &again);
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const std::string_view path = vek::UpToNul(lines[k]);
    if (!path.empty() && !again.Has(path)) std::abort();
    if (k + 1 < lines.size()) {
      const std::string_view a = vek::suite::NameOf(path);
      const std::string_view b = vek::suite::NameOf(vek::UpToNul(lines[k + 1]));
      const bool ab = vek::suite::CloseNames(a, b) == vek::suite::Closeness::kNone;
      const bool ba = vek::suite::CloseNames(b, a) == vek::suite::Closeness::kNone;
      if (ab != ba) std::abort();
    }
  }
  return 0;
}

}  // namespace vekfuzz

#ifndef VEK_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return vekfuzz::KnownPaths(data, size);
}
#endif
