/*
 * Turns a census of the paths that recordings use into edit text, giving each path the known tree
 * lacks either one new path or a reason for having none. Proposer makes one Decision per stale
 * path and groups them by the node where they leave the tree. Folder rules run over whole groups
 * first, then leaf and learned rules run path by path, adding answers, doubts or a block to the
 * Decision. A choice is made from these, targets claimed twice are withdrawn, and Write merges and
 * prints what remains. UsedPaths answers throughout whether a candidate place is occupied.
 */
#include "suite/Migrate.h"

#include <algorithm>
#include <deque>
#include <map>
#include <unordered_set>
#include <vector>

#include "api/CloseNames.h"
#include "api/EditList.h"
#include "suite/FieldText.h"

namespace vek::suite {
namespace {

// What one rule says of a stale path. The texts of reasons are held once
// by the Proposer, for every path they are said of.
struct Answer {
  // The whole new path, not just the new folder: for a folder rule it is the new folder plus the
  // rest of the stale path, so that answers of different rules can be compared as strings.
  std::string target;
  // Points into Proposer's reasons_. The text must start with a short label and a colon, because
  // Choose prints the part before the first colon when rules disagree.
  const std::string* why = nullptr;
  bool folder = false;  // the changed folder's rule
};

// The state of one stale path as it passes through the rules. After Choose and RefuseSharedTargets
// exactly one of target and unresolved is set, and Write relies on that: it dereferences
// unresolved whenever target is empty.
struct Decision {
  const PathUse* use = nullptr;
  std::string_view changed;  // the node where the path leaves the known tree
  std::vector<Answer> answers;
  // Read only when no rule gave an answer; a single answer outweighs every doubt collected here.
  std::vector<const std::string*> doubts;  // why a rule had no answer
  // Set by the learned rule alone. It outranks the answers, even when the other rules agree on a
  // target.
  const std::string* blocked = nullptr;    // why nothing may be proposed
  std::string target;                      // the new path chosen, or empty
  const std::string* unresolved = nullptr; // why, when no target is chosen
  // An index into the items of Write as they stand before sorting; -1 means that no folder edit
  // has covered this path.
  int item = -1;                    // the output item it belongs to
  bool in_folder = false;           // changed is a folder
};

// A folder key or node as words: "Main/Dialog", "the top of the tree".
std::string FolderWords(std::string_view key) {
  // A key ends in its slash, which is cut off for display: "Main/Dialog/" becomes "Main/Dialog".
  // The empty key has no character to cut, so it is answered first.
  if (key.empty()) return "the top of the tree";
  std::string s;
  AppendField(&s, key.substr(0, key.size() - 1), false);
  return s;
}

std::string Field(std::string_view text) {
  std::string s;
  AppendField(&s, text, false);
  return s;
}

std::string List(const std::vector<std::string>& paths) {
  std::string s;
  for (std::size_t k = 0; k < paths.size(); ++k) s += (k == 0 ? "" : ", ") + Field(paths[k]);
  return s;
}

// One takes the singular, zero and everything else the plural: "1 record", "0 records".
std::string Counted(std::int64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The first node of path that known does not hold; empty when every node of
// it is known (the path is a folder of known paths).
std::string_view ChangedNode(const PathTree& known, std::string_view path) {
  // Tests ever longer prefixes that end at a slash or at the end of the path. With "Main" known
  // and "Main/Dialog" not, "Main/Dialog/ok" passes at "Main" and returns "Main/Dialog". The result
  // is a view into path and lives no longer than it.
  std::size_t end = 0;
  for (;;) {
    end = path.find('/', end);
    if (end == std::string_view::npos) end = path.size();
    if (!known.HasNode(path.substr(0, end))) return path.substr(0, end);
    if (end == path.size()) return {};
    // Steps past the slash just found; without this the next search would find the same one again
    // and the loop would not end.
    ++end;
  }
}

// The paths that recordings use: the stale ones as sorted lists, the known
// ones marked on the nodes of the known tree with the folders above them. A
// node is used when a path is the node or lies below it.
class UsedPaths {
 public:
  explicit UsedPaths(const PathTree& known) : known_(known), marks_(known.Nodes(), 0) {}

  // Each list must be in ascending byte order, since Has and HasNode search it by halves. Only
  // views are held, so the strings behind them must outlive this object.
  void AddSorted(std::vector<std::string_view> paths) { lists_.push_back(std::move(paths)); }
  void AddKnown(PathTree::NodeId path) {
    // A path marked before has had its ancestors marked too, so a repeated path costs one test.
    if ((marks_[path] & kUsed) != 0) return;
    marks_[path] |= kUsed;
    for (PathTree::NodeId up = known_.Parent(path); up != PathTree::kNone;
         up = known_.Parent(up)) {
      // A node marked kBelow was reached by an earlier climb that went on to the root or to
      // another such node, so everything above it is marked already. kUsed alone does not stop the
      // climb, as it says nothing of the ancestors.
      if ((marks_[up] & kBelow) != 0) break;
      marks_[up] |= kBelow;
    }
  }

  // True only for a path that is itself used; a folder with used paths below it does not count
  // here, unlike in HasNode.
  bool Has(std::string_view path) const {
    const PathTree::NodeId id = known_.Find(path);
    if (id != PathTree::kNone && (marks_[id] & kUsed) != 0) return true;
    for (const auto& list : lists_)
      if (std::binary_search(list.begin(), list.end(), path)) return true;
    return false;
  }
  bool HasNode(std::string_view node) const {
    const PathTree::NodeId id = known_.Find(node);
    // Either mark will do: kUsed for the node itself, kBelow for a used path under it.
    if (id != PathTree::kNone && marks_[id] != 0) return true;
    for (const auto& list : lists_)
      if (std::binary_search(list.begin(), list.end(), node)) return true;
    // The slash keeps names with a common start apart: "Main/Dlg/" matches "Main/Dlg/ok" but not
    // "Main/Dlg2". Paths with this prefix stand together in a sorted list, so looking at the first
    // entry not less than it is enough.
    std::string below(node);
    below += '/';
    for (const auto& list : lists_) {
      const auto it = std::lower_bound(list.begin(), list.end(), std::string_view(below));
      if (it != list.end() && it->substr(0, below.size()) == below) return true;
    }
    return false;
  }

 private:
  // Separate bits, because a node can be a used path and also have used paths below it.
  static constexpr unsigned char kUsed = 1, kBelow = 2;
  const PathTree& known_;
  std::vector<std::vector<std::string_view>> lists_;
  std::vector<unsigned char> marks_;  // of each known node
};

// Holds the working state of one proposal. It keeps references to the census and the known tree,
// and views into their strings and the learned ones, so all of them must outlive it.
class Proposer {
 public:
  Proposer(const Census& census, const PathTree& known, const Learned* learned)
      : census_(census), known_(known), learned_(learned), used_(known) {
    std::vector<std::string_view> paths;
    paths.reserve(census.uses.size());
    for (const PathUse& u : census.uses) paths.push_back(u.path);  // sorted already
    // census.uses may hold every path used or the stale ones only, the
    // known ones then in used_known.
    used_.AddSorted(std::move(paths));
    // These are ids in the known tree, so they must come from the same tree that is passed as
    // known.
    for (const PathTree::NodeId p : census.used_known) used_.AddKnown(p);
    if (learned != nullptr) {
      // Paths from the old recordings count as used as well, which keeps the rules from choosing a
      // place that existed before the change. They are sorted here because AddSorted needs order.
      std::vector<std::string_view> old(learned->old_paths.begin(), learned->old_paths.end());
      std::sort(old.begin(), old.end());
      used_.AddSorted(std::move(old));
    }
  }

  // The order of the phases matters. All decisions exist before Groups takes pointers to them, all
  // folder rules finish before a leaf rule asks Taken, and shared targets can be found only once
  // every path has chosen.
  MigrateResult Run() {
    for (const PathUse& u : census_.uses) {
      if (known_.Has(u.path)) continue;
      Decision& d = decisions_.emplace_back();
      d.use = &u;
      d.changed = ChangedNode(known_, u.path);
    }
    // The stale paths below each changed node, which is a folder when any
    // lies below it.
    for (auto& [node, members] : Groups()) {
      if (!Folder(node, members)) continue;
      // Marks the members even when the folder rule finds nothing, so that the leaf rules, which
      // need the parent folder to be known, are not tried on them.
      for (Decision* d : members) d->in_folder = true;
      FolderRule(node, members);
    }
    for (Decision& d : decisions_) {
      // An empty path has no node that could have changed. Groups leaves it out too, and no rule
      // is asked about it.
      if (d.use->path.empty()) {
        d.unresolved = Keep("an empty path");
        continue;
      }
      if (d.changed.empty())
        d.doubts.push_back(Keep("it is a folder of known paths, not a known path itself"));
      else if (!d.in_folder) {
        // Its folder is still there: the leaf itself changed.
        LeafRenamed(d);
        LeafMoved(d);
      }
      // Runs for folder members and for folders of known paths as well, so recordings can confirm,
      // contradict or replace what the tree alone suggests.
      LearnedRule(d);
      Choose(d);
    }
    RefuseSharedTargets();
    return Write();
  }

 private:
  // Returns a pointer that stays good for the life of the Proposer, so one text can serve many
  // decisions.
  const std::string* Keep(std::string text) {
    reasons_.push_back(std::move(text));
    return &reasons_.back();
  }

  // The stale paths by the node where they leave the known tree.
  std::map<std::string_view, std::vector<Decision*>> Groups() {
    // The keys are views into the census paths and the values point into decisions_, so the groups
    // are valid only while no decision is added.
    std::map<std::string_view, std::vector<Decision*>> groups;
    for (Decision& d : decisions_)
      if (!d.changed.empty() && !d.use->path.empty()) groups[d.changed].push_back(&d);
    return groups;
  }

  // The node is a folder when a stale path lies below it.
  static bool Folder(std::string_view node, const std::vector<Decision*>& members) {
    // Every member starts with node, so a different length means that the path lies below it.
    return std::any_of(members.begin(), members.end(), [&](const Decision* d) {
      return d->use->path.size() != node.size();
    });
  }

  // Every folder that holds the counterpart of each member below node.
  void FolderRule(std::string_view node, const std::vector<Decision*>& members) {
    const std::string_view key = FolderKeyOf(node);
    const std::string_view name = NameOf(node);
    std::vector<std::string> candidates;
    std::vector<bool> moved;
    // Candidates come in two disjoint kinds: siblings with another name (renamed), then nodes of
    // the same name elsewhere (moved). moved runs parallel to candidates, to word the reason
    // later.
    for (const std::string_view c : known_.Children(key)) {
      if (c == name) continue;
      candidates.push_back(std::string(key).append(c));
      moved.push_back(false);
    }
    for (const std::string_view n : known_.Named(name)) {
      if (n == node) continue;
      candidates.push_back(std::string(n));
      moved.push_back(true);
    }
    std::vector<std::string> full;
    bool full_moved = false;
    std::string counterpart;
    for (std::size_t k = 0; k < candidates.size(); ++k) {
      const std::string& f = candidates[k];
      if (!known_.HasFolder(f)) continue;
      bool all = true;
      for (const Decision* d : members) {
        // Swaps the node for the candidate and keeps the rest: for node "Main/Dialog" and
        // candidate "Main/Dlg", "Main/Dialog/ok" gives "Main/Dlg/ok". A member that is the node
        // itself gives the bare candidate, which must then be a known path too.
        counterpart.assign(f).append(d->use->path, node.size());
        if (!known_.Has(counterpart)) {
          all = false;
          break;
        }
      }
      if (!all) continue;
      full.push_back(f);
      // Belongs to the last full match, and is read only when there is just one.
      full_moved = moved[k];
    }
    const std::string n = Counted(static_cast<std::int64_t>(members.size()), "stale path",
                                  "stale paths");
    // Being the only match is not enough: a folder that recordings use at or below its node was
    // there alongside the old one.
    if (full.size() == 1 && !used_.HasNode(full[0])) {
      const std::string* why = Keep(
          std::string(full_moved ? "folder moved" : "folder renamed") + ": its " + n +
          (members.size() == 1 ? " has its counterpart under "
                               : " all have their counterparts under ") +
          Field(full[0]));
      for (Decision* d : members)
        d->answers.push_back({full[0] + d->use->path.substr(node.size()), why, true});
      // Recorded so that Taken can see which places the members will fill.
      folder_renames_.push_back({full[0], node});
      return;
    }
    std::string doubt;
    if (full.size() == 1)
      doubt = "the one folder that holds the counterpart of every stale path below " +
              Field(node) + ", " + Field(full[0]) + ", is used by recordings already";
    else if (full.size() > 1)
      doubt = std::to_string(full.size()) +
              " folders hold the counterpart of every stale path below " + Field(node) + ": " +
              List(full);
    else
      doubt = "no folder holds the counterpart of every stale path below " + Field(node);
    const std::string* kept = Keep(std::move(doubt));
    for (Decision* d : members) d->doubts.push_back(kept);
  }

  // A path that recordings use, or that a stale path becomes by a folder's
  // rule: the place is taken.
  bool Taken(std::string_view path) const {
    if (used_.HasNode(path)) return true;
    // Maps the path back through each folder rename and asks whether the source is used. With
    // "Main/Dialog" becoming "Main/Dlg", the place "Main/Dlg/ok" is taken if recordings use
    // "Main/Dialog/ok".
    for (const auto& [to, from] : folder_renames_) {
      if (path.substr(0, to.size()) != to || (path.size() > to.size() && path[to.size()] != '/'))
        continue;
      if (used_.Has(std::string(from).append(path.substr(to.size())))) return true;
    }
    return false;
  }

  // Siblings already taken are set aside before counting, so one free close name is an answer even
  // when taken ones are close too. They are mentioned only when no free one is left.
  void LeafRenamed(Decision& d) {
    const std::string& path = d.use->path;
    const std::string_view key = FolderKeyOf(path);
    const std::string_view name = NameOf(path);
    std::vector<std::string> close, used_close;
    Closeness how = Closeness::kNone;
    for (const std::string_view c : known_.Children(key)) {
      const Closeness cl = CloseNames(name, c);
      if (cl == Closeness::kNone) continue;
      std::string sibling = std::string(key).append(c);
      // A child may be a mere folder; only one that is itself a known path can replace a leaf.
      if (!known_.Has(sibling)) continue;
      if (Taken(sibling)) {
        used_close.push_back(std::move(sibling));
      } else {
        close.push_back(std::move(sibling));
        how = cl;
      }
    }
    if (close.size() == 1) {
      d.answers.push_back({close[0],
                           Keep("leaf renamed: " + FolderWords(key) +
                                " holds one new sibling whose name is close (" +
                                ClosenessText(how) + ")"),
                           false});
      return;
    }
    if (close.size() > 1)
      d.doubts.push_back(Keep(std::to_string(close.size()) + " new siblings have close names: " +
                              List(close)));
    else if (!used_close.empty())
      d.doubts.push_back(Keep(std::string(used_close.size() == 1 ? "the sibling" : "the siblings") +
                              " with a close name " + (used_close.size() == 1 ? "is" : "are") +
                              " in use already: " + List(used_close)));
  }

  void LeafMoved(Decision& d) {
    const std::string& path = d.use->path;
    const std::string_view name = NameOf(path);
    std::vector<std::string_view> elsewhere;
    for (const std::string_view n : known_.Named(name))
      if (n != path && known_.Has(n)) elsewhere.push_back(n);
    // No match or several leave no doubt behind, so the reason shown comes from the other rules.
    // Unlike in LeafRenamed, uniqueness is judged before asking what is taken: a second place in
    // use still makes the name ambiguous.
    if (elsewhere.size() != 1) return;
    if (Taken(elsewhere[0])) {
      d.doubts.push_back(Keep("its name is known under one other folder only, as " +
                              Field(elsewhere[0]) + ", which is in use already"));
      return;
    }
    if (moved_why_ == nullptr)
      moved_why_ = Keep("leaf moved: its name is known under one other folder only");
    d.answers.push_back({std::string(elsewhere[0]), moved_why_, false});
  }

  // Goes from the strongest objection to the weakest. Contradictory pairs, a path that stayed, and
  // an unknown or used target all block the path, while thin evidence for another folder is only a
  // doubt that other rules may outweigh.
  void LearnedRule(Decision& d) {
    if (learned_ == nullptr) return;
    const auto it = learned_->pairs.find(d.use->path);
    if (it == learned_->pairs.end()) return;
    const auto& targets = it->second;
    if (targets.size() > 1) {
      std::string s = "learned pairs disagree:";
      bool first = true;
      for (const auto& [q, n] : targets) {
        s += std::string(first ? " " : ", ") + Field(q) + " (" + Counted(n.pairs, "pair", "pairs") +
             ")";
        first = false;
      }
      d.blocked = Keep(std::move(s));
      return;
    }
    const auto& [q, n] = *targets.begin();
    // A path paired with itself was still present in the new recording, so no rule may rename it.
    if (q == d.use->path) {
      d.blocked = Keep("the new recordings still use it (" +
                       Counted(n.pairs, "aligned pair", "aligned pairs") + ")");
      return;
    }
    if (!known_.Has(q)) {
      d.blocked = Keep("learned " + Field(q) + ", which the known paths do not hold");
      return;
    }
    // A path the old recordings use was there before: the pair is two
    // widgets that did alike, not one renamed.
    if (used_.Has(q)) {
      d.blocked = Keep("learned " + Field(q) + ", which recordings use already");
      return;
    }
    // Two interactions without data items look alike wherever they are:
    // such pairs alone say that a widget was renamed in its folder, not
    // that it went to another.
    if (n.with_data == 0 && FolderKeyOf(q) != FolderKeyOf(d.use->path)) {
      d.doubts.push_back(Keep("learned " + Field(q) +
                              " in another folder from pairs without data items only"));
      return;
    }
    d.answers.push_back(
        {q, Keep("learned from recordings: " +
                 Counted(n.pairs, "aligned pair agrees", "aligned pairs agree")),
         false});
  }

  void Choose(Decision& d) {
    if (d.blocked != nullptr) {
      d.unresolved = d.blocked;
      return;
    }
    // Compares targets, not answers: two rules that name the same path count as one target and
    // both appear in the evidence.
    std::vector<std::string_view> targets;
    for (const Answer& a : d.answers)
      if (std::find(targets.begin(), targets.end(), a.target) == targets.end())
        targets.push_back(a.target);
    if (targets.size() == 1) {
      d.target = targets[0];
      return;
    }
    if (targets.size() > 1) {
      std::string s = "the rules disagree:";
      for (std::size_t k = 0; k < d.answers.size(); ++k) {
        const Answer& a = d.answers[k];
        // Keeps the label before the colon, giving for example "the rules disagree: leaf renamed
        // gives Main/b; leaf moved gives Side/a".
        s += (k == 0 ? " " : "; ") + a.why->substr(0, a.why->find(':')) + " gives " +
             Field(a.target);
      }
      d.unresolved = Keep(std::move(s));
      return;
    }
    if (d.doubts.empty()) {
      if (nothing_ == nullptr) nothing_ = Keep("no known path takes its place");
      d.unresolved = nothing_;
      return;
    }
    if (d.doubts.size() == 1) {
      d.unresolved = d.doubts[0];
      return;
    }
    std::string s;
    for (std::size_t k = 0; k < d.doubts.size(); ++k) s += (k == 0 ? "" : "; ") + *d.doubts[k];
    d.unresolved = Keep(std::move(s));
  }

  // Two stale paths never become one: neither gets an edit.
  void RefuseSharedTargets() {
    std::vector<Decision*> chosen;
    for (Decision& d : decisions_)
      if (!d.target.empty()) chosen.push_back(&d);
    // Brings equal targets next to each other so that one pass finds each run. Stability keeps the
    // sources in census order within the message.
    std::stable_sort(chosen.begin(), chosen.end(),
                     [](const Decision* a, const Decision* b) { return a->target < b->target; });
    for (std::size_t k = 0; k < chosen.size();) {
      std::size_t end = k + 1;
      while (end < chosen.size() && chosen[end]->target == chosen[k]->target) ++end;
      if (end - k > 1) {
        std::vector<std::string> sources;
        for (std::size_t j = k; j < end; ++j) sources.push_back(chosen[j]->use->path);
        // The text must be built before the targets are cleared below, since it quotes one of
        // them.
        const std::string* why =
            Keep("the rules make " + List(sources) + " all " + Field(chosen[k]->target));
        for (std::size_t j = k; j < end; ++j) chosen[j]->unresolved = why;
        // An empty target is what marks a path unresolved in Write. It also stops a folder edit
        // from covering this path, so the rest of its folder falls back to single edits.
        for (std::size_t j = k; j < end; ++j) chosen[j]->target.clear();
      }
      k = end;
    }
  }

  struct Item {
    std::string old_path, new_path;  // of the edit, or the unresolved path
    bool prefix = false;
    std::string why;                 // the evidence, or why unresolved
    bool unresolved = false;
    std::int64_t interactions = 0, records = 0;
    std::int64_t paths = 0;
  };

  // Builds items first, folder edits before single paths, then counts, sorts and prints them. Each
  // decision ends up in exactly one item.
  MigrateResult Write() {
    MigrateResult r;
    std::vector<Item> items;
    // A changed folder whose every stale path goes where its rule says is
    // one edit; anything else one item a path.
    for (auto& [node, members] : Groups()) {
      if (!Folder(node, members)) continue;
      std::string folder_target;
      std::size_t learned_too = 0;
      bool whole = true;
      for (const Decision* d : members) {
        const Answer* folder = nullptr;
        for (const Answer& a : d->answers)
          if (a.folder) folder = &a;
        // One member without the folder's answer, or with its target blocked or withdrawn, rules
        // out the prefix edit, as that would rewrite the member as well.
        if (folder == nullptr || d->target != folder->target) {
          whole = false;
          break;
        }
        // A second answer here agrees with the folder rule, since the target would otherwise be
        // empty.
        if (d->answers.size() > 1) ++learned_too;
        // Recovers the new folder by cutting off the part below the node: "Main/Dlg/ok" has 11
        // characters, "Main/Dialog/ok" is 3 longer than its node, so the first 8 remain,
        // "Main/Dlg".
        if (folder_target.empty())
          folder_target = folder->target.substr(0, folder->target.size() -
                                                        (d->use->path.size() - node.size()));
      }
      if (!whole) continue;
      Item& item = items.emplace_back();
      item.old_path = node;
      item.new_path = folder_target;
      item.prefix = true;
      for (const Answer& a : members.front()->answers)
        if (a.folder) item.why = *a.why;
      if (learned_too != 0)
        item.why += "; other rules agree for " + std::to_string(learned_too) + " of them";
      for (Decision* d : members) d->item = static_cast<int>(items.size() - 1);
    }
    for (Decision& d : decisions_) {
      if (d.item >= 0) continue;
      Item& item = items.emplace_back();
      item.old_path = d.use->path;
      if (d.target.empty()) {
        item.unresolved = true;
        item.why = *d.unresolved;
      } else {
        item.new_path = d.target;
        for (const Answer& a : d.answers) {
          if (!item.why.empty()) item.why += "; ";
          item.why += *a.why;
        }
      }
      d.item = static_cast<int>(items.size() - 1);
    }
    // The interactions and records of each item.
    std::vector<int> item_of(census_.uses.size(), -1);
    for (const Decision& d : decisions_) {
      // The distance from the start of uses is the path's index there, the same numbering that
      // record_uses holds. Known paths keep -1 and are skipped when counting records.
      item_of[static_cast<std::size_t>(d.use - census_.uses.data())] = d.item;
      Item& item = items[static_cast<std::size_t>(d.item)];
      item.interactions += d.use->interactions;
      ++item.paths;
    }
    std::int64_t stale_records = 0;
    std::vector<int> seen(items.size(), -1);
    int record = 0;
    for (const std::vector<std::uint32_t>& uses : census_.record_uses) {
      bool stale = false;
      for (const std::uint32_t u : uses) {
        const int at = item_of[u];
        if (at < 0) continue;
        stale = true;
        // seen holds the last record counted for each item. A record that uses two paths of one
        // folder edit therefore adds one to that item, not two.
        if (seen[static_cast<std::size_t>(at)] == record) continue;
        seen[static_cast<std::size_t>(at)] = record;
        ++items[static_cast<std::size_t>(at)].records;
      }
      // Counted once per record however many items it touches, so the records of the items can add
      // up to more than this total.
      stale_records += stale ? 1 : 0;
      ++record;
    }
    // Must come after the counting, because the item indexes in decisions_ and item_of no longer
    // fit once the items move.
    std::sort(items.begin(), items.end(),
              [](const Item& a, const Item& b) { return a.old_path < b.old_path; });

    for (const Decision& d : decisions_) {
      ++r.stale_paths;
      r.stale_interactions += d.use->interactions;
      if (d.target.empty()) {
        ++r.unresolved_paths;
      } else {
        ++r.fixed_paths;
        r.fixed_interactions += d.use->interactions;
      }
    }
    std::string& out = r.text;
    if (r.stale_paths == 0) {
      out = "# no stale path: the " + Counted(census_.interactions, "interaction", "interactions") +
            " of " + Counted(census_.records, "record", "records") +
            " use only known paths\n";
      return r;
    }
    for (const Item& item : items) r.edits += item.unresolved ? 0 : 1;
    // Reads for example "# 3 stale paths in 7 interactions of 2 records: 1 edit fixes 5
    // interactions; 1 path unresolved". The edit wording carries its own trailing space.
    out = "# " + Counted(r.stale_paths, "stale path", "stale paths") + " in " +
          Counted(r.stale_interactions, "interaction", "interactions") + " of " +
          Counted(stale_records, "record", "records") + ": " +
          Counted(r.edits, "edit fixes ", "edits fix ") +
          Counted(r.fixed_interactions, "interaction", "interactions") + "; " +
          Counted(r.unresolved_paths, "path", "paths") + " unresolved\n";
    for (const Item& item : items) {
      const std::string fixes = Counted(item.interactions, "interaction", "interactions") +
                                " in " + Counted(item.records, "record", "records");
      if (item.unresolved) {
        out += "# unresolved " + Field(item.old_path) + " (" + fixes + "): " + item.why + "\n";
        continue;
      }
      out += "# " + Field(item.old_path) + " -> " + Field(item.new_path) + ": fixes " + fixes +
             "; " + item.why + "\n";
      // The words take the paths as they are; Field is applied only for the comment lines.
      Edit edit;
      if (item.prefix)
        edit.words = {"--path-prefix", item.old_path, "replace-prefix", item.old_path,
                      item.new_path};
      else
        edit.words = {"--path", item.old_path, "set-path", item.new_path};
      out += edit.Text() + "\n";
    }
    return r;
  }

  const Census& census_;
  const PathTree& known_;
  const Learned* learned_;
  UsedPaths used_;
  // Each folder the folder rule gives a stale folder's place: new, old.
  std::vector<std::pair<std::string, std::string_view>> folder_renames_;
  // Filled completely at the start of Run and never grown after, since groups and chosen lists
  // hold pointers to its elements.
  std::vector<Decision> decisions_;
  // A deque, because adding at its end leaves existing elements in place; a vector could move the
  // strings and break the pointers that decisions hold.
  std::deque<std::string> reasons_;
  // Made at first use and then shared, as this text, like the one of nothing_, names no path.
  const std::string* moved_why_ = nullptr;
  const std::string* nothing_ = nullptr;
};

}  // namespace

// The Proposer lives only for this call; the result owns its text, so nothing in it refers back to
// the arguments.
MigrateResult ProposeEdits(const Census& census, const PathTree& known, const Learned* learned) {
  return Proposer(census, known, learned).Run();
}

}  // namespace vek::suite
