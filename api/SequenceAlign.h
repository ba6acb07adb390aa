// The alignment of two sequences of keys by a longest common subsequence,
// in time close to linear when they differ in few places and in memory
// linear in their lengths: what vekrec diff aligns the interactions of two
// records with.
//
// The method is Myers' O((N+M)D) difference algorithm in its linear-space
// form (the middle snake, split and solved on each side), after three cheap
// steps: the common prefix and suffix are taken off, and the keys that the
// other sequence does not hold at all are set aside as removed or added
// before the search. The search of one split is bounded: past a cost of
// about the square root of N+M edits (at least 256, at most 1024) it takes
// the furthest point that either end has reached as the split, so that two
// sequences with little in common still align in O((N+M) sqrt(N+M)) at
// most, with an alignment that is then not always the longest.
#ifndef VEK_SUITE_SEQUENCEALIGN_H_
#define VEK_SUITE_SEQUENCEALIGN_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vek::suite {

struct AlignStep {
  enum Kind : std::uint8_t {
    kSame,    // the next count keys of a and of b go together
    kRemove,  // the next count keys of a are not in b
    kAdd,     // the next count keys of b are not in a
  };
  Kind kind;
  std::size_t count;
};

// The steps that take a to b, in order: each run of removals comes before
// the additions that follow it; consecutive steps are of different kinds.
std::vector<AlignStep> AlignSequences(std::span<const std::uint64_t> a,
                                      std::span<const std::uint64_t> b);

}  // namespace vek::suite

#endif  // VEK_SUITE_SEQUENCEALIGN_H_
