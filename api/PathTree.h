// A set of command paths seen as a tree: a path's components are separated
// by '/', a folder is what lies before one of them ("Main/Dialog" is a
// folder of "Main/Dialog/OK"), and a node is a path or a folder.
//
// Folders are named by their key, their path and a '/' ("Main/Dialog/"),
// the top of the tree by the empty key, so that a path that begins with '/'
// keeps a folder of its own (the component before it is empty). Paths are
// the bytes up to their first NUL, as the record tools compare them.
//
// Each node is held once; the views handed out point into the tree and stay
// valid as long as it does.
#ifndef VEK_SUITE_PATHTREE_H_
#define VEK_SUITE_PATHTREE_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace vek::suite {

struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
using TextSet = std::unordered_set<std::string, TextHash, std::equal_to<>>;

class PathTree {
 public:
  void Add(std::string_view path);

  bool Has(std::string_view path) const {
    const auto it = nodes_.find(path);
    return it != nodes_.end() && it->second;
  }
  // The tree's own copy of path when it holds that path, else null.
  const std::string* Held(std::string_view path) const {
    const auto it = nodes_.find(path);
    return it != nodes_.end() && it->second ? &it->first : nullptr;
  }
  // A path, or a folder of one.
  bool HasNode(std::string_view node) const { return nodes_.find(node) != nodes_.end(); }
  // Some path lies below node.
  bool HasFolder(std::string_view node) const { return children_.find(node) != children_.end(); }
  // The names right below a folder key ("" for the top), each once, in the
  // order they were first added.
  const std::vector<std::string_view>& Children(std::string_view folder_key) const;
  // Every node whose last component is name.
  const std::vector<std::string_view>& Named(std::string_view name) const;

 private:
  std::unordered_map<std::string, bool, TextHash, std::equal_to<>> nodes_;  // true: a path
  std::unordered_map<std::string_view, std::vector<std::string_view>> children_;  // by folder
  std::vector<std::string_view> top_;
  std::unordered_map<std::string_view, std::vector<std::string_view>> named_;
};

// The folder key of the folder a node lies in ("Main/" for "Main/Dialog",
// "" for "Main"), and its last component.
std::string_view FolderKeyOf(std::string_view node);
std::string_view NameOf(std::string_view node);

}  // namespace vek::suite

#endif  // VEK_SUITE_PATHTREE_H_
