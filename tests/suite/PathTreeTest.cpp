// The known-paths tree against a plain model of it (maps of strings, built
// the obvious way): every node, folder, list of children and list of names,
// in the order they were made, over awkward paths (empty components, a
// leading '/', a NUL, texts longer than the tree's blocks) and over enough
// paths that its tables grow many times.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "api/PathTree.h"

namespace vektest {
namespace {

using vek::suite::FolderKeyOf;
using vek::suite::NameOf;
using vek::suite::PathTree;

// What the tree must answer, kept in maps.
struct Model {
  std::map<std::string, bool> nodes;  // true: a path
  std::map<std::string, std::vector<std::string>> children;  // by folder key
  std::map<std::string, std::vector<std::string>> named;

  void Add(std::string path) {
    path = path.substr(0, path.find('\0'));
    const auto [it, added] = nodes.emplace(path, true);
    if (!added) {
      it->second = true;
      return;
    }
    std::string node = path;
    for (;;) {
      const std::string key(FolderKeyOf(node));
      named[std::string(NameOf(node))].push_back(node);
      children[key].push_back(std::string(NameOf(node)));
      if (key.empty()) return;
      node = key.substr(0, key.size() - 1);
      if (!nodes.emplace(node, false).second) return;
    }
  }
};

std::vector<std::string> Listed(PathTree::Range range) {
  std::vector<std::string> out;
  for (const std::string_view s : range) out.emplace_back(s);
  return out;
}

void ExpectSame(const PathTree& tree, const Model& model, const std::vector<std::string>& probes) {
  EXPECT_EQ(tree.Nodes(), model.nodes.size());
  for (const auto& [node, path] : model.nodes) {
    ASSERT_TRUE(tree.HasNode(node)) << node;
    EXPECT_EQ(tree.Has(node), path) << node;
    const PathTree::NodeId id = tree.Find(node);
    EXPECT_EQ(tree.Text(id), node);
    const std::string key(FolderKeyOf(node));
    const PathTree::NodeId parent = tree.Parent(id);
    ASSERT_EQ(parent == PathTree::kNone, key.empty()) << node;
    if (!key.empty()) {
      EXPECT_EQ(tree.Text(parent), key.substr(0, key.size() - 1));
    }
    const auto c = model.children.find(node + "/");
    EXPECT_EQ(tree.HasFolder(node), c != model.children.end()) << node;
    EXPECT_EQ(Listed(tree.Children(node + "/")),
              c == model.children.end() ? std::vector<std::string>() : c->second)
        << node;
  }
  for (const auto& [name, nodes] : model.named) EXPECT_EQ(Listed(tree.Named(name)), nodes) << name;
  const auto top = model.children.find("");
  EXPECT_EQ(Listed(tree.Children("")),
            top == model.children.end() ? std::vector<std::string>() : top->second);
  for (const std::string& p : probes) {
    EXPECT_EQ(tree.HasNode(p), model.nodes.count(p) != 0) << p;
    EXPECT_EQ(tree.Has(p), model.nodes.count(p) != 0 && model.nodes.at(p)) << p;
    EXPECT_EQ(tree.FindPath(p) != PathTree::kNone, tree.Has(p)) << p;
    EXPECT_TRUE(Listed(tree.Named(p + "\x01")).empty()) << p;
  }
}

TEST(PathTree, AnswersAsTheModelOverAwkwardPaths) {
  const std::string long_name(300'000, 'L');  // longer than a quarter of a block
  const std::string mid_name(200'000, 'M');   // shorter: shares a block
  const std::vector<std::string> paths = {
      "Main/Dialog/OK", "Main/Dialog", "/lead", "a//b", "//", "/", "x/x/x", "x/x", "a/b/",
      std::string("nul/here\0after", 14), "Main/Dialog/OK", "", "Main/" + long_name + "/OK",
      mid_name + "/one", mid_name + "/two", "Main/Other/OK", "Main/Dialog/Cancel",
  };
  PathTree tree;
  Model model;
  for (const std::string& p : paths) {
    tree.Add(p);
    model.Add(p);
  }
  std::vector<std::string> probes = {"Main/Dialog/O", "Main/Dialog/OK/", "Main/Dialog/OK\x01",
                                     "nul/here", std::string("nul/here\0after", 14), "nul",
                                     "a/b", "a", "a/", "b", "Main/" + long_name};
  ExpectSame(tree, model, probes);
  EXPECT_FALSE(tree.Has(std::string("nul/here\0after", 14)));  // queries are not cut at a NUL
}

TEST(PathTree, AnswersAsTheModelOverManyPaths) {
  PathTree tree;
  Model model;
  std::vector<std::string> probes;
  std::uint64_t state = 7;
  const auto next = [&](std::uint64_t n) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return (state >> 33) % n;
  };
  for (int i = 0; i < 60'000; ++i) {
    std::string p = "Root" + std::to_string(next(5));
    const std::uint64_t depth = 1 + next(5);
    for (std::uint64_t d = 0; d < depth; ++d) p += "/N" + std::to_string(next(d < 2 ? 8 : 900));
    tree.Add(p);
    model.Add(p);
    if (i % 97 == 0) probes.push_back(p + "x");
  }
  ExpectSame(tree, model, probes);
}

}  // namespace
}  // namespace vektest
