/*
 * Compares many pairs of records and prints a line for each pair it could compare, then a summary.
 * DiffTrees and DiffAgainstBackups only build the list of pairs; both hand it to RunPairs, which
 * has PairDiffer compare them through RunInOrder and writes the results in the order of the list.
 * A Pair points into the FoundPath vectors of the function that built it, so these must neither
 * move nor go away before RunPairs returns. A Compared carries finished text and counts, which
 * leaves the ordered step only to add and emit.
 */
#include "suite/TreeDiff.h"

#include <map>
#include <new>
#include <nlohmann/json.hpp>

#include "platform/VEKFolder.h"
#include "platform/VEKOutput.h"
#include "suite/FieldText.h"
#include "suite/OrderedRunner.h"
#include "suite/SuiteOutput.h"
#include "suite/TerminalChoices.h"
#include "textform/JsonText.h"

namespace vek::suite {
namespace {

// Two records to compare; a side is null where the pair has no record.
struct Pair {
  std::string rel;
  const FoundPath* a = nullptr;
  const FoundPath* b = nullptr;
};

struct Compared {
  // The values index the counts array in RunPairs, so a new kind needs a larger array there and a
  // word in KindWord.
  enum Kind { kSame, kChanged, kOnlyInA, kOnlyInB, kFailed };
  Kind kind = kSame;
  long long interactions = 0;  // that differ
  bool damaged = false;
  std::string out, err;
};

const char* KindWord(Compared::Kind kind) {
  switch (kind) {
    case Compared::kSame: return "same";
    case Compared::kChanged: return "changed";
    case Compared::kOnlyInA: return "only-in-a";
    case Compared::kOnlyInB: return "only-in-b";
    default: return "failed";
  }
}

// Compare is const and keeps what it finds in locals, so one object serves all the pairs of a run.
// The options are held by reference and must outlive it.
class PairDiffer {
 public:
  PairDiffer(const TreeDiffOptions& options, bool out_terminal, bool err_terminal)
      : o_(options), out_terminal_(out_terminal), err_terminal_(err_terminal) {}

  Compared Compare(const Pair& p) const {
    Compared c;
    // A side that is there but is no record to read.
    for (const FoundPath* side : {p.a, p.b}) {
      // The loop does not stop at the first bad side: when neither can be compared, both get their
      // message.
      if (side == nullptr || side->kind == FoundPath::kRecord) continue;
      c.kind = Compared::kFailed;
      AppendMessage(&c.err, side->path,
                    side->kind == FoundPath::kNotRecord ? NotRecordMessage(*side) : side->error,
                    err_terminal_);
    }
    if (c.kind == Compared::kFailed) return c;
    // The builders give every pair at least one side, so a null here means exactly one record, and
    // there is nothing to hand to DiffRecords.
    if (p.a == nullptr || p.b == nullptr) {
      c.kind = p.a == nullptr ? Compared::kOnlyInB : Compared::kOnlyInA;
      Line(&c, p.rel, {});
      return c;
    }
    OutputBuffer out, err;
    out.SetTerminal(out_terminal_);
    err.SetTerminal(err_terminal_);
    DiffCounts counts;
    // Starts as failed: when DiffRecords throws, the assignment below does not happen and the pair
    // still counts as failed.
    int status = 1;
    try {
      // The pair's own lines are made only where they are printed.
      DiffOptions diff = o_.diff;
      diff.counts_only = !o_.details;
      status = DiffRecords(p.a->path, p.b->path, diff, out, err, &counts);
    } catch (const std::bad_alloc&) {
      // What the comparison had said so far is dropped for this one message. The exception ends
      // here, so the other pairs are still compared.
      err.text().clear();
      AppendMessage(&c.err, p.b->path, "memory ran out", err_terminal_);
    }
    c.err += err.Take();
    if (status == 1) {
      c.kind = Compared::kFailed;
      return c;
    }
    c.damaged = status == 3;
    // With 2 changed, 1 removed and 3 added this is 6. A header that differs is not added, yet
    // makes the pair changed, so a line can read changed with 0 interactions.
    c.interactions = counts.changed + counts.removed + counts.added;
    c.kind = c.interactions != 0 || counts.header != 0 ? Compared::kChanged : Compared::kSame;
    Line(&c, p.rel, c.kind == Compared::kChanged && o_.details ? out.Take() : std::string());
    return c;
  }

 private:
  void Line(Compared* c, const std::string& rel, const std::string& details) const {
    if (o_.diff.json) {
      c->out += "{\"kind\":\"pair\",";
      textform::AppendJsonText(&c->out, "record", rel);
      c->out += ",\"status\":\"";
      c->out += KindWord(c->kind);
      c->out += '"';
      if (c->kind == Compared::kChanged) {
        c->out += ",\"interactions\":" + std::to_string(c->interactions);
        if (!details.empty()) {
          // diff --json's object, on the pair's one line.
          const nlohmann::json difference = nlohmann::json::parse(details, nullptr, false);
          // Text that does not parse gives a discarded value, not an exception, and the member is
          // then left out. Dumping the value again puts it on one line, whatever line breaks
          // details had.
          if (!difference.is_discarded())
            c->out += ",\"difference\":" +
                      difference.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        }
      }
      c->out += "}\n";
      return;
    }
    AppendField(&c->out, rel, out_terminal_);
    c->out += '\t';
    c->out += KindWord(c->kind);
    if (c->kind == Compared::kChanged) c->out += '\t' + std::to_string(c->interactions);
    c->out += '\n';
    c->out += details;
  }

  const TreeDiffOptions& o_;
  bool out_terminal_, err_terminal_;
};

int RunPairs(const std::vector<Pair>& pairs, const std::vector<const FoundPath*>& unpaired,
             const TreeDiffOptions& options) {
  SuiteOutput output("diff", pairs.size());
  const PairDiffer differ(options, output.OutTerminal(), output.ErrTerminal());
  std::size_t counts[5] = {0, 0, 0, 0, 0};
  long long interactions = 0;
  bool damaged = false;
  // What was found that belongs to no pair (a folder that cannot be read).
  for (const FoundPath* f : unpaired) {
    std::string err;
    AppendMessage(&err, f->path, f->error, output.ErrTerminal());
    output.Emit({}, err);
    // Counted as failed, so that the run ends with 1 even when all the pairs are the same.
    ++counts[Compared::kFailed];
  }
  std::size_t done = 0;
  RunInOrder<Compared>(
      pairs.size(), options.jobs, [&](std::size_t i) { return differ.Compare(pairs[i]); },
      [&](std::size_t, Compared& c) {
        ++done;
        ++counts[c.kind];
        interactions += c.interactions;
        damaged = damaged || c.damaged;
        output.Emit(c.out, c.err);
      },
      [&] { output.Tick(done); });

  // With 5 pairs and 1 unpaired folder the summary says 6 pairs, and its five kinds add up to 6.
  const std::size_t all = pairs.size() + unpaired.size();
  std::string summary;
  if (options.diff.json) {
    summary = "{\"kind\":\"summary\",\"pairs\":" + std::to_string(all) +
              ",\"same\":" + std::to_string(counts[Compared::kSame]) +
              ",\"changed\":" + std::to_string(counts[Compared::kChanged]) +
              ",\"only_in_a\":" + std::to_string(counts[Compared::kOnlyInA]) +
              ",\"only_in_b\":" + std::to_string(counts[Compared::kOnlyInB]) +
              ",\"failed\":" + std::to_string(counts[Compared::kFailed]) +
              ",\"interactions\":" + std::to_string(interactions) + "}\n";
  } else if (!Choices().quiet) {
    summary = "# pairs " + std::to_string(all) + "\tsame " +
              std::to_string(counts[Compared::kSame]) + "\tchanged " +
              std::to_string(counts[Compared::kChanged]) + "\tonly-in-a " +
              std::to_string(counts[Compared::kOnlyInA]) + "\tonly-in-b " +
              std::to_string(counts[Compared::kOnlyInB]) + "\tfailed " +
              std::to_string(counts[Compared::kFailed]) + "\n# interactions that differ " +
              std::to_string(interactions) + "\n";
  }
  output.Emit(summary, {});
  if (!output.Finish()) return 1;
  // The order of these tests ranks the outcomes: a run with a failed pair and a damaged one ends
  // with 1, not 3, and differences set the status only where neither was met.
  if (counts[Compared::kFailed] != 0) return 1;
  if (damaged) return 3;
  if (counts[Compared::kChanged] + counts[Compared::kOnlyInA] + counts[Compared::kOnlyInB] != 0)
    return 4;
  return 0;
}

// With the slash, the folder "A" does not match "AB/x", and cutting the prefix off leaves a path
// without a slash in front.
std::string WithSlash(const std::string& folder) {
  return !folder.empty() && folder.back() == '/' ? folder : folder + "/";
}

}  // namespace

bool IsTree(const std::string& path) {
  if (VEKPathKindOf(path.c_str(), true) != VEKPathKind::kFolder) return false;
  std::string name = path;
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  // Slashes at the end are gone by now, so "old.rec/" is not a tree either; a path of "/" alone is
  // kept and is one.
  return !(name.size() >= 4 && name.compare(name.size() - 4, 4, ".rec") == 0);
}

int DiffTrees(const std::string& a, const std::string& b, const TreeDiffOptions& options) {
  const std::vector<FoundPath> in_a = FindRecords({a}, options.rules);
  const std::vector<FoundPath> in_b = FindRecords({b}, options.rules);
  // The map both joins the sides and sorts them byte-wise. With the trees "old" and "new",
  // "old/x/1.rec" and "new/x/1.rec" meet under the key "x/1.rec"; a key seen in one tree only
  // leaves the other side null.
  std::map<std::string, Pair> by_rel;
  std::vector<const FoundPath*> unpaired;
  const std::string prefix_a = WithSlash(a), prefix_b = WithSlash(b);
  for (const FoundPath& f : in_a) {
    // A path that is not below the folder has no relative name to be paired by, as with the folder
    // itself; RunPairs reports its error instead.
    if (f.path.compare(0, prefix_a.size(), prefix_a) != 0) {
      unpaired.push_back(&f);
      continue;
    }
    Pair& p = by_rel[f.path.substr(prefix_a.size())];
    p.a = &f;
  }
  for (const FoundPath& f : in_b) {
    if (f.path.compare(0, prefix_b.size(), prefix_b) != 0) {
      unpaired.push_back(&f);
      continue;
    }
    Pair& p = by_rel[f.path.substr(prefix_b.size())];
    p.b = &f;
  }
  std::vector<Pair> pairs;
  pairs.reserve(by_rel.size());
  for (auto& [rel, p] : by_rel) {
    p.rel = rel;
    pairs.push_back(p);
  }
  return RunPairs(pairs, unpaired, options);
}

int DiffAgainstBackups(const std::vector<std::string>& paths, const BackupPolicy& policy,
                       const TreeDiffOptions& options) {
  const std::vector<FoundPath> records = FindRecords(paths, options.rules);
  // Made at full size at once, because the pairs keep pointers to its elements and growing it
  // would leave them dangling.
  std::vector<FoundPath> backups(records.size());
  std::vector<Pair> pairs;
  pairs.reserve(records.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    const FoundPath& f = records[i];
    Pair p;
    p.rel = f.path;
    // Side a stays null when no backup is found, and the pair then comes out as only-in-b.
    p.b = &f;
    // No backup is looked up for what is not a record; Compare reports it from side b alone, as
    // failed.
    if (f.kind == FoundPath::kRecord) {
      backups[i].path = ExistingBackup(policy, f.path);
      if (!backups[i].path.empty()) {
        std::string error;
        // Read like a record named on the command line.
        if (!IsRecordFile(backups[i].path, &error)) {
          // An empty error means that the file is simply not a record, a text that reading it
          // failed. The backup stays in the pair either way, so the pair counts as failed and not
          // as a record without a backup.
          backups[i].kind = error.empty() ? FoundPath::kNotRecord : FoundPath::kError;
          backups[i].error = "cannot be read: " + error;
        }
        p.a = &backups[i];
      }
    }
    pairs.push_back(p);
  }
  return RunPairs(pairs, {}, options);
}

}  // namespace vek::suite
