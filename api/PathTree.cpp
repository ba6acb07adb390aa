#include "api/PathTree.h"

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
  auto [it, added] = nodes_.try_emplace(std::string(path), true);
  if (!added) {
    it->second = true;
    return;
  }
  // The path and each folder above it that is new, deepest first; the
  // views are of the held nodes, which never move.
  for (;;) {
    const std::string_view node = it->first;
    const std::string_view key = FolderKeyOf(node);
    const std::string_view name = NameOf(node);
    named_[name].push_back(node);
    if (key.empty()) {
      top_.push_back(name);
      return;
    }
    auto parent = nodes_.try_emplace(std::string(key.substr(0, key.size() - 1)), false);
    children_[parent.first->first].push_back(name);
    if (!parent.second) return;
    it = parent.first;
  }
}

const std::vector<std::string_view>& PathTree::Children(std::string_view folder_key) const {
  static const std::vector<std::string_view> kNone;
  if (folder_key.empty()) return top_;
  const auto it = children_.find(folder_key.substr(0, folder_key.size() - 1));
  return it == children_.end() ? kNone : it->second;
}

const std::vector<std::string_view>& PathTree::Named(std::string_view name) const {
  static const std::vector<std::string_view> kNone;
  const auto it = named_.find(name);
  return it == named_.end() ? kNone : it->second;
}

}  // namespace vek::suite
