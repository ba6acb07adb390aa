/*
 * Turns a glob into a row of small states and matches a whole path against it without
 * backtracking. Compile fills states_ and counts the plain characters at both ends; Matches
 * compares those directly and runs only the states between them, moving the whole set of live
 * states on with each character. Add puts a state into that set together with those reachable
 * without reading anything. Compile must have succeeded before Matches, which changes only the
 * caller's Scratch.
 */
#include "api/PathGlob.h"

namespace vek::suite {
namespace {

// Folds the ASCII letters only; every other byte, such as those of multi-byte UTF-8 characters,
// has to match exactly.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool PathGlob::Compile(std::string_view glob, bool ignore_case, std::string* error) {
  states_.clear();
  prefix_ = suffix_ = 0;
  ignore_case_ = ignore_case;
  if (glob.empty()) {
    *error = "the glob is empty";
    return false;
  }
  // The segments, with runs of "**" segments taken as one.
  std::vector<std::string_view> segments;
  for (std::size_t at = 0;;) {
    const std::size_t slash = glob.find('/', at);
    const std::string_view s =
        glob.substr(at, slash == std::string_view::npos ? std::string_view::npos : slash - at);
    if (!(s == "**" && !segments.empty() && segments.back() == "**")) segments.push_back(s);
    if (slash == std::string_view::npos) break;
    at = slash + 1;
  }
  const std::size_t n = segments.size();
  for (std::size_t i = 0; i < n; ++i) {
    const std::string_view s = segments[i];
    const bool last = i + 1 == n;
    if (s == "**") {
      if (n == 1) {
        states_.push_back({Op::kAll, 0});
      } else if (last) {
        states_.push_back({Op::kBelow, 0});
        states_.push_back({Op::kAll, 0});
      } else {
        states_.push_back({Op::kSegments, 0});
        states_.push_back({Op::kInside, 0});
      }
      continue;  // its slash is its own
    }
    for (const char c : s) {
      if (c == '*') {
        if (states_.empty() || states_.back().op != Op::kSegment)
          states_.push_back({Op::kSegment, 0});
      } else if (c == '?') {
        states_.push_back({Op::kOne, 0});
      } else {
        states_.push_back({Op::kChar, ignore_case ? Lower(c) : c});
      }
    }
    if (!last && !(i + 2 == n && segments[i + 1] == "**")) states_.push_back({Op::kChar, '/'});
  }
  while (prefix_ < states_.size() && states_[prefix_].op == Op::kChar) ++prefix_;
  // Bounded by what the prefix left, so that no state is counted twice: "A/B" has prefix_ 3 and
  // suffix_ 0.
  while (suffix_ < states_.size() - prefix_ &&
         states_[states_.size() - 1 - suffix_].op == Op::kChar)
    ++suffix_;
  return true;
}

void PathGlob::Add(std::size_t s, std::vector<std::uint32_t>* list,
                   std::vector<std::uint32_t>* mark, std::uint32_t generation) const {
  // Every skip goes forward: the chain ends at the accepting state.
  const std::size_t accept = states_.size() - suffix_;
  for (;;) {
    // A state already listed for this character is not listed again, which keeps the list no
    // longer than the number of states plus one.
    if ((*mark)[s] == generation) return;
    (*mark)[s] = generation;
    list->push_back(static_cast<std::uint32_t>(s));
    if (s >= accept) return;
    switch (states_[s].op) {
      case Op::kSegment:
      case Op::kAll: s += 1; break;
      // Both are the first of a pair, so leaving them means stepping over kInside or kAll as well.
      case Op::kSegments:
      case Op::kBelow: s += 2; break;
      default: return;
    }
  }
}

bool PathGlob::Matches(std::string_view text, Scratch* scratch) const {
  const std::size_t n = states_.size();
  auto same = [this](char c, char want) { return (ignore_case_ ? Lower(c) : c) == want; };
  // The plain characters at both ends.
  if (text.size() < prefix_ + suffix_) return false;
  for (std::size_t i = 0; i < prefix_; ++i)
    if (!same(text[i], states_[i].c)) return false;
  for (std::size_t i = 0; i < suffix_; ++i)
    if (!same(text[text.size() - suffix_ + i], states_[n - suffix_ + i].c)) return false;
  if (prefix_ == n) return text.size() == n;
  // The automaton between them, from state prefix_ to the accepting state
  // n - suffix_.
  const std::size_t accept = n - suffix_;
  const std::string_view middle = text.substr(prefix_, text.size() - prefix_ - suffix_);
  std::vector<std::uint32_t>& now = scratch->now;
  std::vector<std::uint32_t>& next = scratch->next;
  std::vector<std::uint32_t>& mark = scratch->mark;
  // One mark for each state and one for the accepting state. Generations start at 1, so the zeros
  // mean "not listed yet", and raising the number clears all marks at once.
  mark.assign(n + 1, 0);
  now.clear();
  std::uint32_t generation = 1;
  Add(prefix_, &now, &mark, generation);
  for (std::size_t at = 0; at < middle.size(); ++at) {
    const char ch = ignore_case_ ? Lower(middle[at]) : middle[at];
    next.clear();
    ++generation;
    for (const std::uint32_t i : now) {
      // The accepting state reads nothing: reached before the middle is used up, it simply drops
      // out.
      if (i >= accept) continue;
      const State& s = states_[i];
      std::size_t to = n + 1;  // none
      switch (s.op) {
        case Op::kChar: if (ch == s.c) to = i + 1; break;
        case Op::kOne: if (ch != '/') to = i + 1; break;
        case Op::kSegment: if (ch != '/') to = i; break;
        case Op::kSegments: to = ch == '/' ? i : i + 1; break;
        case Op::kInside: to = ch == '/' ? i - 1 : i; break;
        case Op::kBelow: if (ch == '/') to = i + 1; break;
        case Op::kAll:
          // ".*" right before the end takes whatever is left.
          if (i + 1 == accept) return true;
          to = i;
          break;
      }
      if (to <= accept) Add(to, &next, &mark, generation);
    }
    if (next.empty()) return false;
    std::swap(now, next);
  }
  for (const std::uint32_t i : now)
    if (i == accept) return true;
  return false;
}

}  // namespace vek::suite
