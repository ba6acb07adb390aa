/*
 * Stores paths and their folders as numbered nodes that are linked into lists and found by hash.
 * Add keeps one copy of a new path, makes its node and climbs through the folders until it meets
 * one that exists. Each node joins two lists, the children of its parent and the nodes of the same
 * name, and Children and Named hand these out as Ranges. Nothing is ever removed, so numbers and
 * text views stay good and a probe may stop at the first empty slot.
 */
#include "api/PathTree.h"

#include <cstring>
#include <new>

#include "platform/VEKString.h"

namespace vek::suite {
namespace {

constexpr std::size_t kBlock = 1 << 20;

// A slot of a table: the entry's hash above, its number + 1 below (0 for
// an empty slot), so that a probe reads the entries it may match only.
using Slot = std::uint64_t;

// The + 1 keeps entry 0 with hash 0 apart from an empty slot. It cannot carry into the hash, since
// Make stops before the numbers reach kNone.
Slot SlotOf(std::uint32_t entry, std::uint32_t hash) {
  return static_cast<Slot>(hash) << 32 | (static_cast<Slot>(entry) + 1);
}
std::uint32_t EntryOf(Slot s) { return static_cast<std::uint32_t>(s) - 1; }
std::uint32_t HashOf(Slot s) { return static_cast<std::uint32_t>(s >> 32); }

// Puts a slot into a table that has room for it.
void Place(std::vector<Slot>* slots, Slot slot) {
  // Works as a mask because table lengths are powers of two: 64, then doubled. The loop ends
  // because Room leaves empty slots.
  const std::size_t mask = slots->size() - 1;
  for (std::size_t at = HashOf(slot) & mask;; at = (at + 1) & mask) {
    if ((*slots)[at] == 0) {
      (*slots)[at] = slot;
      return;
    }
  }
}

// Keeps a table at most half full for count entries.
void Room(std::vector<Slot>* slots, std::size_t count) {
  // Count includes the entry about to be placed: the 32nd entry turns 64 slots into 128. Slots
  // carry their hash, so growing reads no text.
  if (count * 2 < slots->size()) return;
  std::vector<Slot> bigger(slots->empty() ? 64 : slots->size() * 2, 0);
  for (const Slot s : *slots)
    if (s != 0) Place(&bigger, s);
  *slots = std::move(bigger);
}

}  // namespace

// "Main/Dialog/OK" gives "Main/Dialog/", and "/A" gives "/", whose folder is the node with empty
// text.
std::string_view FolderKeyOf(std::string_view node) {
  const std::size_t slash = node.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : node.substr(0, slash + 1);
}

std::string_view NameOf(std::string_view node) {
  return node.substr(FolderKeyOf(node).size());
}

std::string_view PathTree::Range::iterator::operator*() const {
  const std::string_view text = tree_->Text(at_);
  return names_ ? NameOf(text) : text;
}

PathTree::Range::iterator& PathTree::Range::iterator::operator++() {
  const Node& n = tree_->nodes_[at_];
  // A node is in both lists at once; names_ says which link to follow. The iterator must not be at
  // the end, as kNone is no index.
  at_ = names_ ? n.next_sibling : n.next_named;
  return *this;
}

std::uint32_t PathTree::Hash(std::string_view text) {
  const std::size_t h = std::hash<std::string_view>{}(text);
  return static_cast<std::uint32_t>(h ^ (static_cast<std::uint64_t>(h) >> 32));
}

PathTree::NodeId PathTree::Find(std::string_view node) const {
  return Find(node, Hash(node));
}

PathTree::NodeId PathTree::Find(std::string_view node, std::uint32_t hash) const {
  // Without slots the mask would wrap around and the probe would read outside the table.
  if (slots_.empty()) return kNone;
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    const Slot s = slots_[at];
    if (s == 0) return kNone;
    if (HashOf(s) != hash) continue;
    const Node& n = nodes_[EntryOf(s)];
    // The size test comes first because the text of an empty node may be a null pointer, which
    // memcmp must not be given.
    if (n.size == node.size() && (n.size == 0 || std::memcmp(n.text, node.data(), n.size) == 0))
      return EntryOf(s);
  }
}

std::uint32_t PathTree::FindName(std::string_view name, std::uint32_t hash) const {
  if (name_slots_.empty()) return kNone;
  const std::size_t mask = name_slots_.size() - 1;
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    const Slot s = name_slots_[at];
    if (s == 0) return kNone;
    if (HashOf(s) != hash) continue;
    const Name& n = names_[EntryOf(s)];
    if (n.size == name.size() && (n.size == 0 || std::memcmp(n.text, name.data(), n.size) == 0))
      return EntryOf(s);
  }
}

const char* PathTree::Keep(std::string_view text) {
  if (text.size() > room_) {
    // A text longer than a quarter block gets a block of its own, so that
    // the rest of the current one is not thrown away.
    const std::size_t size = text.size() > kBlock / 4 ? text.size() : kBlock;
    blocks_.push_back(std::make_unique<char[]>(size));
    // free_ and room_ are left alone here, so short texts go on filling the current block.
    if (size != kBlock) {
      std::memcpy(blocks_.back().get(), text.data(), text.size());
      return blocks_.back().get();
    }
    free_ = blocks_.back().get();
    room_ = size;
  }
  char* at = free_;
  if (!text.empty()) std::memcpy(at, text.data(), text.size());
  free_ += text.size();
  room_ -= text.size();
  return at;
}

PathTree::NodeId PathTree::Make(std::string_view text, std::uint32_t hash, bool path) {
  if (nodes_.size() >= kNone - 1) throw std::bad_alloc();
  const NodeId id = static_cast<NodeId>(nodes_.size());
  Node& n = nodes_.emplace_back();
  n.text = text.data();
  n.size = text.size();
  n.path = path;
  // Make room before placing: Place looks for an empty slot without growing the table.
  Room(&slots_, nodes_.size());
  Place(&slots_, SlotOf(id, hash));
  return id;
}

void PathTree::Join(NodeId id) {
  const std::string_view name = NameOf(Text(id));
  const std::uint32_t hash = Hash(name);
  std::uint32_t k = FindName(name, hash);
  if (k == kNone) {
    k = static_cast<std::uint32_t>(names_.size());
    // The name is a view of this first node's text, which stays in place for the life of the tree.
    names_.push_back({name.data(), name.size(), id, id});
    Room(&name_slots_, names_.size());
    Place(&name_slots_, SlotOf(k, hash));
    return;
  }
  nodes_[names_[k].last].next_named = id;
  names_[k].last = id;
}

void PathTree::Add(std::string_view path) {
  path = UpToNul(path);
  std::uint32_t hash = Hash(path);
  NodeId id = Find(path, hash);
  if (id != kNone) {
    // The node may have been made as a folder only. It is linked already, so the flag is all that
    // changes.
    nodes_[id].path = true;
    return;
  }
  // The path and each folder above it that is new, deepest first; the
  // folders are views of the path's one copy.
  std::string_view node(Keep(path), path.size());
  // In an empty tree "Main/Dialog/OK" makes nodes 0 to 2: itself, "Main/Dialog" and "Main".
  // "Main/Dialog/No" then makes only node 3 and follows node 0 among the children.
  id = Make(node, hash, true);
  for (;;) {
    Join(id);
    const std::string_view key = FolderKeyOf(node);
    NodeId parent = kNone;
    bool made = false;
    if (!key.empty()) {
      node = key.substr(0, key.size() - 1);
      hash = Hash(node);
      parent = Find(node, hash);
      if (parent == kNone) {
        parent = Make(node, hash, false);
        made = true;
      }
    }
    // These references are taken after Make, which may move nodes_ and would leave earlier ones
    // dangling.
    NodeId& first = parent == kNone ? top_first_ : nodes_[parent].first_child;
    NodeId& last = parent == kNone ? top_last_ : nodes_[parent].last_child;
    if (first == kNone)
      first = id;
    else
      nodes_[last].next_sibling = id;
    last = id;
    nodes_[id].parent = parent;
    // A parent that was there before is already linked upwards; at the top, made is false too.
    if (!made) return;
    id = parent;
  }
}

PathTree::Range PathTree::Children(std::string_view folder_key) const {
  if (folder_key.empty()) return Range(this, top_first_, true);
  // Drops the last character unchecked, so the key must end in '/'. An unknown folder gives an
  // empty range.
  const NodeId id = Find(folder_key.substr(0, folder_key.size() - 1));
  return Range(this, id == kNone ? kNone : nodes_[id].first_child, true);
}

PathTree::Range PathTree::Named(std::string_view name) const {
  const std::uint32_t k = FindName(name, Hash(name));
  return Range(this, k == kNone ? kNone : names_[k].first, false);
}

}  // namespace vek::suite
