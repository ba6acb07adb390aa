// The alignment under vekrec diff: on sequences small enough to check
// against the textbook table, it finds a longest common subsequence; on any
// sequences its steps take a to b; and on long sequences with a few edits
// it finds exactly those edits.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "api/SequenceAlign.h"

namespace vektest {
namespace {

using vek::suite::AlignSequences;
using vek::suite::AlignStep;
using Keys = std::vector<std::uint64_t>;

// The length of a longest common subsequence, by the quadratic table.
std::size_t LcsLength(const Keys& a, const Keys& b) {
  std::vector<std::size_t> row(b.size() + 1, 0), prev(b.size() + 1, 0);
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j)
      row[j] = a[i - 1] == b[j - 1] ? prev[j - 1] + 1 : std::max(prev[j], row[j - 1]);
    std::swap(row, prev);
  }
  return prev[b.size()];
}

// Replays the steps on a and b: every kept key is the same on both sides,
// and the steps use up both sequences. Returns the keys kept.
std::size_t Replay(const Keys& a, const Keys& b, const std::vector<AlignStep>& steps) {
  std::size_t i = 0, j = 0, same = 0;
  for (std::size_t s = 0; s < steps.size(); ++s) {
    EXPECT_GT(steps[s].count, 0u);
    if (s > 0) {
      EXPECT_NE(steps[s].kind, steps[s - 1].kind);
    }
    for (std::size_t k = 0; k < steps[s].count; ++k) {
      switch (steps[s].kind) {
        case AlignStep::kSame:
          EXPECT_LT(i, a.size());
          EXPECT_LT(j, b.size());
          if (i < a.size() && j < b.size()) {
            EXPECT_EQ(a[i], b[j]);
          }
          ++i, ++j, ++same;
          break;
        case AlignStep::kRemove:
          ++i;
          break;
        case AlignStep::kAdd:
          ++j;
          break;
      }
    }
  }
  EXPECT_EQ(i, a.size());
  EXPECT_EQ(j, b.size());
  return same;
}

Keys Random(std::mt19937_64& rng, std::size_t n, std::uint64_t alphabet) {
  Keys k(n);
  for (auto& v : k) v = rng() % alphabet;
  return k;
}

TEST(SequenceAlign, FindsALongestCommonSubsequence) {
  std::mt19937_64 rng(7);
  for (int round = 0; round < 400; ++round) {
    const std::size_t n = rng() % 60, m = rng() % 60;
    const std::uint64_t alphabet = 1 + rng() % 8;
    const Keys a = Random(rng, n, alphabet), b = Random(rng, m, alphabet);
    SCOPED_TRACE("round " + std::to_string(round));
    EXPECT_EQ(Replay(a, b, AlignSequences(a, b)), LcsLength(a, b));
  }
}

TEST(SequenceAlign, TableOfSmallCases) {
  struct Case {
    Keys a, b;
    std::vector<AlignStep> steps;
  };
  const Case cases[] = {
      {{}, {}, {}},
      {{1, 2, 3}, {1, 2, 3}, {{AlignStep::kSame, 3}}},
      {{1, 2, 3}, {}, {{AlignStep::kRemove, 3}}},
      {{}, {4, 5}, {{AlignStep::kAdd, 2}}},
      {{1, 2, 3}, {1, 3}, {{AlignStep::kSame, 1}, {AlignStep::kRemove, 1}, {AlignStep::kSame, 1}}},
      {{1, 3}, {1, 2, 3}, {{AlignStep::kSame, 1}, {AlignStep::kAdd, 1}, {AlignStep::kSame, 1}}},
      {{1, 2, 3}, {1, 9, 3},
       {{AlignStep::kSame, 1}, {AlignStep::kRemove, 1}, {AlignStep::kAdd, 1}, {AlignStep::kSame, 1}}},
      {{1, 2}, {3, 4}, {{AlignStep::kRemove, 2}, {AlignStep::kAdd, 2}}},
  };
  for (const Case& c : cases) {
    const std::vector<AlignStep> steps = AlignSequences(c.a, c.b);
    ASSERT_EQ(steps.size(), c.steps.size());
    for (std::size_t s = 0; s < steps.size(); ++s) {
      EXPECT_EQ(steps[s].kind, c.steps[s].kind);
      EXPECT_EQ(steps[s].count, c.steps[s].count);
    }
  }
}

// Long sequences: a few edits among 200,000 unique keys are found as they
// were made; sequences with nothing in common, or with many repeats and
// many edits (past the bound of the search), still give steps that take a
// to b.
TEST(SequenceAlign, LongSequences) {
  Keys a(200000);
  for (std::size_t i = 0; i < a.size(); ++i) a[i] = i;
  Keys b = a;
  b.erase(b.begin() + 150000);
  b.insert(b.begin() + 100000, 1000000);
  b.erase(b.begin() + 5, b.begin() + 8);
  const std::vector<AlignStep> steps = AlignSequences(a, b);
  EXPECT_EQ(Replay(a, b, steps), a.size() - 4);
  EXPECT_EQ(steps.size(), 7u);

  Keys c(100000);
  for (std::size_t i = 0; i < c.size(); ++i) c[i] = 500000 + i;
  EXPECT_EQ(Replay(a, c, AlignSequences(a, c)), 0u);

  std::mt19937_64 rng(11);
  const Keys d = Random(rng, 30000, 50), e = Random(rng, 30000, 50);
  Replay(d, e, AlignSequences(d, e));
}

}  // namespace
}  // namespace vektest
