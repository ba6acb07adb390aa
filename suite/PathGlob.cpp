/*
 * Turns a glob into a row of states and runs them all at once over a text. Compile lays the states
 * out; Matches keeps one byte a state, plus one for acceptance, and moves the set on by a
 * character at a time, with Close adding what can be reached by skipping. Until a Compile succeeds
 * there are no states, and the empty text alone matches.
 */
#include "suite/PathGlob.h"

namespace vek::suite {
namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool PathGlob::Compile(std::string_view glob, bool ignore_case, std::string* error) {
  states_.clear();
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
  return true;
}

// The states reached without reading a character: every skip goes forward,
// so one pass from the front takes them all.
void PathGlob::Close(std::uint8_t* set) const {
  const std::size_t n = states_.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (set[i] == 0) continue;
    switch (states_[i].op) {
      case Op::kSegment:
      case Op::kAll: set[i + 1] = 1; break;
      case Op::kSegments:
      // i + 2 stays within the set: Compile puts kInside after each kSegments and kAll after each
      // kBelow.
      case Op::kBelow: set[i + 2] = 1; break;
      default: break;
    }
  }
}

bool PathGlob::Matches(std::string_view text, std::vector<std::uint8_t>* scratch) const {
  const std::size_t n = states_.size();
  scratch->assign(2 * (n + 1), 0);
  std::uint8_t* now = scratch->data();
  std::uint8_t* next = now + n + 1;
  now[0] = 1;
  Close(now);
  for (char ch : text) {
    if (ignore_case_) ch = Lower(ch);
    bool any = false;
    std::fill(next, next + n + 1, 0);
    for (std::size_t i = 0; i < n; ++i) {
      if (now[i] == 0) continue;
      const State& s = states_[i];
      std::size_t to = n + 1;  // none
      switch (s.op) {
        case Op::kChar: if (ch == s.c) to = i + 1; break;
        case Op::kOne: if (ch != '/') to = i + 1; break;
        case Op::kSegment: if (ch != '/') to = i; break;
        case Op::kSegments: to = ch == '/' ? i : i + 1; break;
        case Op::kInside: to = ch == '/' ? i - 1 : i; break;
        case Op::kBelow: if (ch == '/') to = i + 1; break;
        case Op::kAll: to = i; break;
      }
      if (to <= n) {
        next[to] = 1;
        any = true;
      }
    }
    if (!any) return false;
    Close(next);
    std::swap(now, next);
  }
  return now[n] != 0;
}

}  // namespace vek::suite
