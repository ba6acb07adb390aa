// A set of command paths seen as a tree: a path's components are separated
// by '/', a folder is what lies before one of them ("Main/Dialog" is a
// folder of "Main/Dialog/OK"), and a node is a path or a folder.
//
// Folders are keyed by their path and a '/' ("Main/Dialog/"), the top of the
// tree by the empty key, so that a path that begins with '/' keeps a folder
// of its own (the component before it is empty). Paths are the bytes up to
// their first NUL, as the record tools compare them.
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

  bool Has(std::string_view path) const { return paths_.find(path) != paths_.end(); }
  // A path, or a folder of one.
  bool HasNode(std::string_view node) const {
    return Has(node) || HasFolder(node);
  }
  // Some path lies below node.
  bool HasFolder(std::string_view node) const;
  // The names right below a folder key ("" for the top), each once, in the
  // order they were first added.
  const std::vector<std::string>& Children(std::string_view folder_key) const;
  // Every node whose last component is name.
  const std::vector<std::string>& Named(std::string_view name) const;

  std::size_t size() const { return paths_.size(); }

 private:
  TextSet paths_;
  std::unordered_map<std::string, std::vector<std::string>, TextHash, std::equal_to<>> children_;
  TextSet nodes_;
  std::unordered_map<std::string, std::vector<std::string>, TextHash, std::equal_to<>> named_;
};

// The folder key of the folder a node lies in ("Main/" for "Main/Dialog",
// "" for "Main"), and its last component.
std::string_view FolderKeyOf(std::string_view node);
std::string_view NameOf(std::string_view node);

}  // namespace vek::suite

#endif  // VEK_SUITE_PATHTREE_H_
