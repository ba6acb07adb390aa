/*
 * Works on paths purely as text, without looking at the disk: MirrorPath resolves the parts and
 * joins them under a folder, and FolderOf cuts off the last part.
 */
#include "api/MirrorPath.h"

#include <vector>

namespace vek::suite {

bool MirrorPath(const std::string& folder, const std::string& path, std::string* mirrored,
                std::string* error) {
  const bool absolute = !path.empty() && path[0] == '/';
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    // With folder "out", "runs/../a//b.rec" becomes "out/a/b.rec". At the root of an absolute path
    // ".." is dropped, so "/../x" gives "out/x", while the relative "../x" is refused.
    if (part == "..") {
      if (!parts.empty()) {
        parts.pop_back();
      } else if (!absolute) {
        *error = "the path leads out of the current folder, so it has no place under " + folder +
                 ": name it from a folder above it";
        return false;
      }
      continue;
    }
    parts.push_back(part);
  }
  if (parts.empty()) {
    *error = "the path names no file";
    return false;
  }
  std::string m = folder;
  for (const std::string& part : parts) {
    if (m.empty() || m.back() != '/') m += '/';
    m += part;
  }
  *mirrored = std::move(m);
  return true;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  // The slash of "/x" is itself the folder, so it is kept rather than cut to an empty text.
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace vek::suite
