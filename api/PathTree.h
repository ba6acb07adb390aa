// A set of command paths seen as a tree: a path's components are separated
// by '/', a folder is what lies before one of them ("Main/Dialog" is a
// folder of "Main/Dialog/OK"), and a node is a path or a folder.
//
// Folders are named by their key, their path and a '/' ("Main/Dialog/"),
// the top of the tree by the empty key, so that a path that begins with '/'
// keeps a folder of its own (the component before it is empty). Paths are
// the bytes up to their first NUL, as the record tools compare them.
//
// The tree is compact, since a known-paths file may list millions of paths:
// the text of each path added is held once, in blocks that never move, and
// the folders it brings are views of that same text; the nodes are numbered
// in the order they are made and found through one open-addressing table,
// their names through another. The views handed out point into the tree and
// stay valid as long as it does. A tree that is only read may be read from
// several threads at once.
#ifndef VEK_SUITE_PATHTREE_H_
#define VEK_SUITE_PATHTREE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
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
  // Nodes are numbered from 0 in the order they are made.
  using NodeId = std::uint32_t;
  static constexpr NodeId kNone = 0xFFFFFFFFu;

  // The nodes of a list, walked in the order they joined it: the names
  // right below a folder, or every node of one name.
  class Range {
   public:
    class iterator {
     public:
      using value_type = std::string_view;
      using difference_type = std::ptrdiff_t;
      iterator() = default;
      iterator(const PathTree* tree, NodeId at, bool names) : tree_(tree), at_(at), names_(names) {}
      std::string_view operator*() const;
      iterator& operator++();
      iterator operator++(int) {
        iterator was = *this;
        ++*this;
        return was;
      }
      bool operator==(const iterator& o) const { return at_ == o.at_; }
      bool operator!=(const iterator& o) const { return at_ != o.at_; }

     private:
      const PathTree* tree_ = nullptr;
      NodeId at_ = kNone;
      bool names_ = false;  // the children's names, else nodes of one name
    };
    Range(const PathTree* tree, NodeId first, bool names)
        : tree_(tree), first_(first), names_(names) {}
    iterator begin() const { return iterator(tree_, first_, names_); }
    iterator end() const { return iterator(tree_, kNone, names_); }
    bool empty() const { return first_ == kNone; }

   private:
    const PathTree* tree_;
    NodeId first_;
    bool names_;
  };

  PathTree() = default;
  PathTree(const PathTree&) = delete;
  PathTree& operator=(const PathTree&) = delete;
  PathTree(PathTree&&) = default;
  PathTree& operator=(PathTree&&) = default;

  void Add(std::string_view path);

  bool Has(std::string_view path) const { return FindPath(path) != kNone; }
  // The node of a path the tree holds, else kNone.
  NodeId FindPath(std::string_view path) const {
    const NodeId id = Find(path);
    return id != kNone && nodes_[id].path ? id : kNone;
  }
  // The node of a path or folder, else kNone.
  NodeId Find(std::string_view node) const;
  // A path, or a folder of one.
  bool HasNode(std::string_view node) const { return Find(node) != kNone; }
  // Some path lies below node.
  bool HasFolder(std::string_view node) const {
    const NodeId id = Find(node);
    return id != kNone && nodes_[id].first_child != kNone;
  }
  // The names right below a folder key ("" for the top), each once, in the
  // order they were first added.
  Range Children(std::string_view folder_key) const;
  // Every node whose last component is name, in the order they were made.
  Range Named(std::string_view name) const;

  // A node's text (the tree's own copy), the folder it lies in (kNone at the
  // top), whether it is a path, and how many nodes there are.
  std::string_view Text(NodeId id) const { return {nodes_[id].text, nodes_[id].size}; }
  NodeId Parent(NodeId id) const { return nodes_[id].parent; }
  bool IsPath(NodeId id) const { return nodes_[id].path; }
  std::size_t Nodes() const { return nodes_.size(); }

 private:
  struct Node {
    const char* text;
    std::size_t size;
    NodeId parent = kNone;
    NodeId first_child = kNone, last_child = kNone, next_sibling = kNone;
    NodeId next_named = kNone;
    bool path = false;
  };
  struct Name {
    const char* text;
    std::size_t size;
    NodeId first, last;
  };

  static std::uint32_t Hash(std::string_view text);
  NodeId Find(std::string_view node, std::uint32_t hash) const;
  std::uint32_t FindName(std::string_view name, std::uint32_t hash) const;
  NodeId Make(std::string_view text, std::uint32_t hash, bool path);
  void Join(NodeId id);  // into the list of its name
  const char* Keep(std::string_view text);

  std::vector<Node> nodes_;
  // Open-addressing tables of nodes and of names, a power of two long: in
  // each slot the hash above, the number + 1 below, 0 when empty.
  std::vector<std::uint64_t> slots_;
  std::vector<Name> names_;
  std::vector<std::uint64_t> name_slots_;
  NodeId top_first_ = kNone, top_last_ = kNone;
  // The texts of the paths added, in blocks that never move.
  std::vector<std::unique_ptr<char[]>> blocks_;
  char* free_ = nullptr;
  std::size_t room_ = 0;
};

// The folder key of the folder a node lies in ("Main/" for "Main/Dialog",
// "" for "Main"), and its last component.
std::string_view FolderKeyOf(std::string_view node);
std::string_view NameOf(std::string_view node);

}  // namespace vek::suite

#endif  // VEK_SUITE_PATHTREE_H_
