// Where vekrec apply --out DIR puts the record it read at a path: the same
// path under DIR, so that the new tree mirrors the inputs (record folders
// stay folders). The path is taken as written: "." parts and empty parts
// are left out, ".." takes the part before it away, and an absolute path
// goes under DIR from its root. A relative path that leads above the
// current folder has no place under DIR.
#ifndef VEK_SUITE_MIRRORPATH_H_
#define VEK_SUITE_MIRRORPATH_H_

#include <string>

namespace vek::suite {

// False with *error when path has no place under folder.
bool MirrorPath(const std::string& folder, const std::string& path, std::string* mirrored,
                std::string* error);

// The folder part of a path ("." when it has none).
std::string FolderOf(const std::string& path);

}  // namespace vek::suite

#endif  // VEK_SUITE_MIRRORPATH_H_
