/*
 * Keeps every node in two indexes, by the key of its folder and by its last component, so that a
 * lookup is one hash search. Add fills both; FolderKeyOf and NameOf cut a node at its last slash
 * into views of the caller's text.
 */
#include "suite/PathTree.h"

#include "platform/VEKString.h"

namespace vek::suite {

std::string_view FolderKeyOf(std::string_view node) {
  const std::size_t slash = node.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : node.substr(0, slash + 1);
}

std::string_view NameOf(std::string_view node) {
  return node.substr(FolderKeyOf(node).size());
}

void PathTree::Add(std::string_view path) {
  path = UpToNul(path);
  if (!paths_.emplace(path).second) return;
  // The path and each folder above it, deepest first, until one is known.
  std::string_view node = path;
  for (;;) {
    // A known node had its folders added with it, so the climb can stop here; this also keeps each
    // name once in its folder's list.
    if (!nodes_.emplace(node).second) return;
    const std::string_view key = FolderKeyOf(node);
    children_[std::string(key)].emplace_back(NameOf(node));
    named_[std::string(NameOf(node))].emplace_back(node);
    if (key.empty()) return;
    // For "/a" the key is "/", so the next node is the empty name, filed under the top.
    node = key.substr(0, key.size() - 1);
  }
}

bool PathTree::HasFolder(std::string_view node) const {
  std::string key(node);
  key += '/';
  return children_.find(key) != children_.end();
}

const std::vector<std::string>& PathTree::Children(std::string_view folder_key) const {
  static const std::vector<std::string> kNone;
  const auto it = children_.find(folder_key);
  return it == children_.end() ? kNone : it->second;
}

const std::vector<std::string>& PathTree::Named(std::string_view name) const {
  static const std::vector<std::string> kNone;
  const auto it = named_.find(name);
  return it == named_.end() ? kNone : it->second;
}

}  // namespace vek::suite
