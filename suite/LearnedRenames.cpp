/*
 * Learns how paths were renamed by comparing an old and a new recording of the same work.
 * ReadSteps turns each record into a list of steps with two hash keys, one over path and values,
 * one over the values alone. LearnPair aligns the lists by the first key to find what stayed the
 * same, and AlignStretch pairs what lies between by the second. Pair counts each old and new path
 * that met in *learned. LearnRenames runs this for two records, or for each record of a folder
 * that has a counterpart in the other.
 */
#include "suite/LearnedRenames.h"

#include <functional>
#include <new>
#include <string_view>
#include <unordered_map>

#include "platform/VEKFolder.h"
#include "platform/VEKString.h"
#include "record/BlockInteractions.h"
#include "api/CanonicalValues.h"
#include "record/RecordReader.h"
#include "api/RecordFinder.h"
#include "api/SequenceAlign.h"
#include "suite/SuiteOutput.h"

namespace vek::suite {
namespace {

struct Step {
  std::string path;    // up to its NUL
  std::string values;  // event and data items, canonical
  std::uint64_t whole = 0, by_values = 0;  // keys of the two alignments
  bool data = false;                       // it has data items
};

// The keys are compared only within one run, so it does not matter that std::hash may differ
// between libraries.
std::uint64_t Hash(std::string_view bytes) { return std::hash<std::string_view>{}(bytes); }

// The interactions of a record, up to any damage (said in *err).
bool ReadSteps(const std::string& path, std::vector<Step>* steps, std::string* err,
               bool terminal) {
  RecordReader blocks;
  const RecordReader::Opened opened = blocks.Open(path);
  const std::string& error = blocks.Error();
  if (opened != RecordReader::Opened::kYes) {
    AppendMessage(err, path,
                  opened == RecordReader::Opened::kNotRecord ? "not a record file"
                                                             : "cannot be read: " + error,
                  terminal);
    return false;
  }
  RecordBlock block;
  BlocInteraction f;
  std::string whole;
  while (blocks.Next(&block)) {
    BlockInteractions walk(block.payload);
    while (walk.Next(&f)) {
      // s is good only until the next emplace_back, which may move the steps.
      Step& s = steps->emplace_back();
      s.path = UpToNul(f.path);
      AppendSizedBytes(&s.values, UpToNul(f.event));
      AppendCanonicalData(&s.values, f.data);
      s.data = !f.data.empty();
      whole.clear();
      AppendSizedBytes(&whole, s.path);
      whole += s.values;
      s.whole = Hash(whole);
      s.by_values = Hash(s.values);
    }
    // A defect ends the walk of this transaction only; the loop goes on with the next. Neither a
    // defect nor damage makes the result false: the steps read so far are still used.
    if (walk.Defect() != nullptr)
      AppendMessage(err, path,
                    "transaction " + std::to_string(blocks.Transactions()) + ": " +
                        walk.Defect() + "; learned from up to there",
                    terminal);
  }
  if (const RecordDamage* d = blocks.Damage())
    AppendMessage(err, path,
                  "damaged at block " + std::to_string(d->block) + ", byte offset " +
                      std::to_string(d->offset) + ": " + d->what + "; learned from up to there",
                  terminal);
  return true;
}

// Equal paths are counted too: they are the evidence that a path was kept, to be weighed against
// that for a rename.
void Pair(const Step& x, const Step& y, Learned* learned) {
  if (x.values != y.values) return;  // keys alike by their digest alone
  LearnedPairs& p = learned->pairs[x.path][y.path];
  ++p.pairs;
  p.with_data += x.data ? 1 : 0;
}

// The stretch a[i, i + n) against b[j, j + m), both unpaired. Two stretches
// of the same length whose interactions agree one for one in event and data
// values pair in order; otherwise only an interaction whose event and data
// values occur once in each stretch pairs, and only with its one
// counterpart, where the alignment by those values pairs them: a pair that
// the alignment could have made otherwise is no evidence.
void AlignStretch(const std::vector<Step>& a, std::size_t i, std::size_t n,
                  const std::vector<Step>& b, std::size_t j, std::size_t m, Learned* learned) {
  if (n == 0 || m == 0) return;
  if (n == m) {
    bool alike = true;
    for (std::size_t k = 0; k < n && alike; ++k) alike = a[i + k].values == b[j + k].values;
    if (alike) {
      for (std::size_t k = 0; k < n; ++k) Pair(a[i + k], b[j + k], learned);
      return;
    }
  }
  std::vector<std::uint64_t> ka(n), kb(m);
  std::unordered_map<std::uint64_t, int> in_a, in_b;
  // Counted over the whole stretches before any pairing. With values P, Q, P against Q, R, only Q
  // occurs once on each side, so Q pairs; a P could have been either of two.
  for (std::size_t k = 0; k < n; ++k) ++in_a[ka[k] = a[i + k].by_values];
  for (std::size_t k = 0; k < m; ++k) ++in_b[kb[k] = b[j + k].by_values];
  for (const AlignStep& s : AlignSequences(ka, kb)) {
    if (s.kind == AlignStep::kSame)
      for (std::size_t k = 0; k < s.count; ++k)
        if (in_a[a[i + k].by_values] == 1 && in_b[b[j + k].by_values] == 1)
          Pair(a[i + k], b[j + k], learned);
    // A kSame step moves both sides, a removal only a, an addition only b. i and j change from
    // here on, so the keys above had to be taken first.
    if (s.kind != AlignStep::kAdd) i += s.count;
    if (s.kind != AlignStep::kRemove) j += s.count;
  }
}

// For example, old steps (/x, 1), (/old, 2), (/y, 3) against (/x, 1), (/new, 2), (/y, 3): /x and
// /y align, which leaves a stretch of one step on each side, and its equal values pair /old with
// /new.
void LearnPair(const std::vector<Step>& a, const std::vector<Step>& b, Learned* learned) {
  std::vector<std::uint64_t> ka(a.size()), kb(b.size());
  for (std::size_t k = 0; k < a.size(); ++k) ka[k] = a[k].whole;
  for (std::size_t k = 0; k < b.size(); ++k) kb[k] = b[k].whole;
  std::size_t i = 0, j = 0;
  std::size_t gap_i = 0, gap_j = 0;  // where the unpaired stretch began
  for (const AlignStep& s : AlignSequences(ka, kb)) {
    if (s.kind == AlignStep::kSame) {
      // The stretch before this run is settled first, while i and j still mark its end; gap_i and
      // gap_j then move past the run.
      AlignStretch(a, gap_i, i - gap_i, b, gap_j, j - gap_j, learned);
      for (std::size_t k = 0; k < s.count; ++k) {
        const Step& x = a[i + k];
        const Step& y = b[j + k];
        // The keys are hashes, so equal keys do not prove equal paths; Pair checks the values in
        // the same way.
        if (x.path == y.path) Pair(x, y, learned);
      }
      i += s.count;
      j += s.count;
      gap_i = i;
      gap_j = j;
    } else if (s.kind == AlignStep::kRemove) {
      i += s.count;
    } else {
      j += s.count;
    }
  }
  // What follows the last common run; without this call a rename at the end of the records would
  // be missed.
  AlignStretch(a, gap_i, i - gap_i, b, gap_j, j - gap_j, learned);
}

bool LearnRecords(const std::string& old_path, const std::string& new_path, Learned* learned,
                  std::string* err, bool terminal) {
  std::vector<Step> a, b;
  try {
    if (!ReadSteps(old_path, &a, err, terminal) || !ReadSteps(new_path, &b, err, terminal))
      return false;
    // The path of every old step, paired or not and with repeats, so that a path without a pair is
    // known too.
    for (const Step& s : a) learned->old_paths.push_back(s.path);
    LearnPair(a, b, learned);
  } catch (const std::bad_alloc&) {
    // Caught here, for one pair of records, so that a folder run can go on with the next pair.
    AppendMessage(err, old_path, "memory ran out", terminal);
    return false;
  }
  ++learned->recordings;
  return true;
}

}  // namespace

bool LearnRenames(const std::string& old_arg, const std::string& new_arg, Learned* learned,
                  std::string* err, bool terminal) {
  const VEKPathKind old_kind = VEKPathKindOf(old_arg.c_str(), true);
  const VEKPathKind new_kind = VEKPathKindOf(new_arg.c_str(), true);
  if (old_kind == VEKPathKind::kFile && new_kind == VEKPathKind::kFile)
    return LearnRecords(old_arg, new_arg, learned, err, terminal);
  if (old_kind != VEKPathKind::kFolder || new_kind != VEKPathKind::kFolder) {
    AppendMessage(err, old_arg,
                  "--learn takes two records or two folders, and " + new_arg +
                      " is not of the same kind (or either is missing)",
                  terminal);
    return false;
  }
  bool ok = true;
  std::size_t paired = 0;
  for (const FoundPath& f : FindRecords({old_arg})) {
    if (f.kind != FoundPath::kRecord) {
      AppendMessage(err, f.path, f.error.empty() ? "not a record file" : f.error, terminal);
      ok = false;
      continue;
    }
    // With old_arg "old" and new_arg "new", old/a/b gives "/a/b", then "a/b", then new/a/b. The
    // slash is dropped here and put back below only when needed, so "old/" and "new/" give the
    // same result.
    std::string below = f.path.substr(old_arg.size());
    if (!below.empty() && below.front() == '/') below.erase(0, 1);
    const std::string counterpart =
        new_arg + (!new_arg.empty() && new_arg.back() == '/' ? "" : "/") + below;
    std::string why;
    // A record without a counterpart is reported but leaves ok as it is, unlike a file that is not
    // a record.
    if (VEKPathKindOf(counterpart.c_str(), true) != VEKPathKind::kFile ||
        !IsRecordFile(counterpart, &why)) {
      AppendMessage(err, f.path, "no record " + counterpart + " to learn from; passed over",
                    terminal);
      continue;
    }
    ++paired;
    // LearnRecords stands before ok in the && so that it still runs after an earlier record has
    // failed.
    ok = LearnRecords(f.path, counterpart, learned, err, terminal) && ok;
  }
  // Said only while ok holds; otherwise a message above has already told what went wrong.
  if (paired == 0 && ok)
    AppendMessage(err, old_arg, "no record with a counterpart in " + new_arg + " to learn from",
                  terminal);
  return ok;
}

}  // namespace vek::suite
