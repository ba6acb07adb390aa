#include "api/SequenceAlign.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace vek::suite {
namespace {

using Key = std::uint64_t;
using Index = std::int64_t;

constexpr Index kFar = std::numeric_limits<Index>::max() / 4;

// A split of a range by the middle snake, or by the bounded search: each
// side is then solved the same way, with the search of a side that the
// bounded search reached within its cost left unbounded (it is cheap).
struct Split {
  Index i1, i2;
  bool min_lo, min_hi;
};

class Search {
 public:
  Search(const Key* a, Index n1, const Key* b, Index n2) : a_(a), b_(b), n1_(n1), n2_(n2) {
    Index root = 1;
    while (root * root < n1 + n2 + 3) ++root;
    max_cost_ = std::clamp<Index>(root, 256, 1024);
  }

  // Forward (kvdf_) and backward (kvdb_) furthest reaches on each diagonal
  // d = i1 - i2, from both ends at once, until they overlap.
  Split At(Index off1, Index lim1, Index off2, Index lim2, bool need_min) {
    if (kvd_.empty()) {
      // Made at the first split: sequences that the prefix and the suffix
      // align whole need none.
      kvd_.resize(static_cast<std::size_t>(2 * (n1_ + n2_ + 3)));
      kvdf_ = kvd_.data() + n2_ + 1;
      kvdb_ = kvdf_ + (n1_ + n2_ + 3);
    }
    Index* const kvdf = kvdf_;
    Index* const kvdb = kvdb_;
    const Index dmin = off1 - lim2, dmax = lim1 - off2;
    const Index fmid = off1 - off2, bmid = lim1 - lim2;
    const bool odd = ((fmid - bmid) & 1) != 0;
    Index fmin = fmid, fmax = fmid, bmin = bmid, bmax = bmid;
    kvdf[fmid] = off1;
    kvdb[bmid] = lim1;
    for (Index cost = 1;; ++cost) {
      if (fmin > dmin)
        kvdf[--fmin - 1] = -1;
      else
        ++fmin;
      if (fmax < dmax)
        kvdf[++fmax + 1] = -1;
      else
        --fmax;
      for (Index d = fmax; d >= fmin; d -= 2) {
        Index i1 = kvdf[d - 1] >= kvdf[d + 1] ? kvdf[d - 1] + 1 : kvdf[d + 1];
        Index i2 = i1 - d;
        while (i1 < lim1 && i2 < lim2 && a_[i1] == b_[i2]) {
          ++i1;
          ++i2;
        }
        kvdf[d] = i1;
        if (odd && bmin <= d && d <= bmax && kvdb[d] <= i1) return {i1, i2, true, true};
      }
      if (bmin > dmin)
        kvdb[--bmin - 1] = kFar;
      else
        ++bmin;
      if (bmax < dmax)
        kvdb[++bmax + 1] = kFar;
      else
        --bmax;
      for (Index d = bmax; d >= bmin; d -= 2) {
        Index i1 = kvdb[d - 1] < kvdb[d + 1] ? kvdb[d - 1] : kvdb[d + 1] - 1;
        Index i2 = i1 - d;
        while (i1 > off1 && i2 > off2 && a_[i1 - 1] == b_[i2 - 1]) {
          --i1;
          --i2;
        }
        kvdb[d] = i1;
        if (!odd && fmin <= d && d <= fmax && i1 <= kvdf[d]) return {i1, i2, true, true};
      }
      if (need_min || cost < max_cost_) continue;

      // Too costly: the furthest point either search has reached.
      Index fbest = -1, fbest1 = -1;
      for (Index d = fmax; d >= fmin; d -= 2) {
        Index i1 = std::min(kvdf[d], lim1);
        Index i2 = i1 - d;
        if (lim2 < i2) {
          i1 = lim2 + d;
          i2 = lim2;
        }
        if (fbest < i1 + i2) {
          fbest = i1 + i2;
          fbest1 = i1;
        }
      }
      Index bbest = kFar, bbest1 = kFar;
      for (Index d = bmax; d >= bmin; d -= 2) {
        Index i1 = std::max(off1, kvdb[d]);
        Index i2 = i1 - d;
        if (i2 < off2) {
          i1 = off2 + d;
          i2 = off2;
        }
        if (i1 + i2 < bbest) {
          bbest = i1 + i2;
          bbest1 = i1;
        }
      }
      if ((lim1 + lim2) - bbest < fbest - (off1 + off2))
        return {fbest1, fbest - fbest1, true, false};
      return {bbest1, bbest - bbest1, false, true};
    }
  }

 private:
  const Key* a_;
  const Key* b_;
  Index n1_, n2_;
  std::vector<Index> kvd_;
  Index* kvdf_ = nullptr;
  Index* kvdb_ = nullptr;
  Index max_cost_ = 256;
};

// Marks in changed_a and changed_b the keys of a and b that the alignment
// leaves out.
void MarkChanges(const Key* a, Index n1, const Key* b, Index n2, std::vector<char>& changed_a,
                 std::vector<char>& changed_b) {
  struct Task {
    Index off1, lim1, off2, lim2;
    bool need_min;
  };
  Search search(a, n1, b, n2);
  std::vector<Task> tasks{{0, n1, 0, n2, false}};
  while (!tasks.empty()) {
    Task t = tasks.back();
    tasks.pop_back();
    while (t.off1 < t.lim1 && t.off2 < t.lim2 && a[t.off1] == b[t.off2]) {
      ++t.off1;
      ++t.off2;
    }
    while (t.off1 < t.lim1 && t.off2 < t.lim2 && a[t.lim1 - 1] == b[t.lim2 - 1]) {
      --t.lim1;
      --t.lim2;
    }
    if (t.off1 == t.lim1) {
      for (Index j = t.off2; j < t.lim2; ++j) changed_b[static_cast<std::size_t>(j)] = 1;
    } else if (t.off2 == t.lim2) {
      for (Index i = t.off1; i < t.lim1; ++i) changed_a[static_cast<std::size_t>(i)] = 1;
    } else {
      const Split s = search.At(t.off1, t.lim1, t.off2, t.lim2, t.need_min);
      tasks.push_back({s.i1, t.lim1, s.i2, t.lim2, s.min_hi});
      tasks.push_back({t.off1, s.i1, t.off2, s.i2, s.min_lo});
    }
  }
}

// Which keys of from occur in to at all.
std::vector<char> Occurs(std::span<const Key> from, std::span<const Key> to) {
  std::vector<Key> sorted(to.begin(), to.end());
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  std::vector<char> occurs(from.size());
  for (std::size_t i = 0; i < from.size(); ++i)
    occurs[i] = std::binary_search(sorted.begin(), sorted.end(), from[i]) ? 1 : 0;
  return occurs;
}

void Append(std::vector<AlignStep>* steps, AlignStep::Kind kind, std::size_t count) {
  if (count == 0) return;
  if (!steps->empty() && steps->back().kind == kind)
    steps->back().count += count;
  else
    steps->push_back({kind, count});
}

}  // namespace

std::vector<AlignStep> AlignSequences(std::span<const Key> a, std::span<const Key> b) {
  std::vector<AlignStep> steps;
  // The common prefix and suffix.
  std::size_t prefix = 0;
  while (prefix < a.size() && prefix < b.size() && a[prefix] == b[prefix]) ++prefix;
  std::size_t suffix = 0;
  while (suffix < a.size() - prefix && suffix < b.size() - prefix &&
         a[a.size() - 1 - suffix] == b[b.size() - 1 - suffix])
    ++suffix;
  Append(&steps, AlignStep::kSame, prefix);
  const std::span<const Key> ma = a.subspan(prefix, a.size() - prefix - suffix);
  const std::span<const Key> mb = b.subspan(prefix, b.size() - prefix - suffix);

  std::vector<char> changed_a(ma.size(), 0), changed_b(mb.size(), 0);
  if (ma.size() > UINT32_MAX || mb.size() > UINT32_MAX) {
    // Beyond what the index maps hold: the search runs over everything.
    MarkChanges(ma.data(), static_cast<Index>(ma.size()), mb.data(),
                static_cast<Index>(mb.size()), changed_a, changed_b);
  } else if (!ma.empty() && !mb.empty()) {
    // Keys that the other side lacks cannot be in any common subsequence:
    // they are changes, and the search runs over the others.
    const std::vector<char> a_in_b = Occurs(ma, mb);
    const std::vector<char> b_in_a = Occurs(mb, ma);
    std::vector<Key> ra, rb;
    std::vector<std::uint32_t> ia, ib;  // index in ma, mb of each kept key
    const auto kept_a = static_cast<std::size_t>(std::count(a_in_b.begin(), a_in_b.end(), 1));
    const auto kept_b = static_cast<std::size_t>(std::count(b_in_a.begin(), b_in_a.end(), 1));
    ra.reserve(kept_a);
    ia.reserve(kept_a);
    rb.reserve(kept_b);
    ib.reserve(kept_b);
    for (std::size_t i = 0; i < ma.size(); ++i) {
      if (a_in_b[i]) {
        ra.push_back(ma[i]);
        ia.push_back(static_cast<std::uint32_t>(i));
      } else {
        changed_a[i] = 1;
      }
    }
    for (std::size_t j = 0; j < mb.size(); ++j) {
      if (b_in_a[j]) {
        rb.push_back(mb[j]);
        ib.push_back(static_cast<std::uint32_t>(j));
      } else {
        changed_b[j] = 1;
      }
    }
    std::vector<char> rchanged_a(ra.size(), 0), rchanged_b(rb.size(), 0);
    MarkChanges(ra.data(), static_cast<Index>(ra.size()), rb.data(),
                static_cast<Index>(rb.size()), rchanged_a, rchanged_b);
    for (std::size_t k = 0; k < ra.size(); ++k)
      if (rchanged_a[k]) changed_a[ia[k]] = 1;
    for (std::size_t k = 0; k < rb.size(); ++k)
      if (rchanged_b[k]) changed_b[ib[k]] = 1;
  } else {
    std::fill(changed_a.begin(), changed_a.end(), 1);
    std::fill(changed_b.begin(), changed_b.end(), 1);
  }

  std::size_t i = 0, j = 0;
  while (i < ma.size() || j < mb.size()) {
    if (i < ma.size() && changed_a[i]) {
      Append(&steps, AlignStep::kRemove, 1);
      ++i;
    } else if (j < mb.size() && changed_b[j]) {
      Append(&steps, AlignStep::kAdd, 1);
      ++j;
    } else {
      Append(&steps, AlignStep::kSame, 1);
      ++i;
      ++j;
    }
  }
  Append(&steps, AlignStep::kSame, suffix);
  return steps;
}

}  // namespace vek::suite
