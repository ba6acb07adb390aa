// A glob over interaction paths, matched against the whole path:
//
//   *    any run of characters within one segment (no '/')
//   ?    one character other than '/'
//   **   as a whole segment: zero or more whole segments ("A/**/B" is A/B,
//        A/x/B, A/x/y/B; "A/**" is A and every path below it; "**" alone
//        is every path); within a segment it is the same as *
//
// Every other character stands for itself. The glob is compiled to a small
// automaton and run over the path once, keeping the set of its states: the
// time is the path's length times the glob's, whatever the two hold, and no
// recursion is involved.
#ifndef VEK_SUITE_PATHGLOB_H_
#define VEK_SUITE_PATHGLOB_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vek::suite {

class PathGlob {
 public:
  // False with *error when the glob is empty.
  bool Compile(std::string_view glob, bool ignore_case, std::string* error);

  // The whole of text matches. scratch holds the state sets between calls
  // (one a thread).
  bool Matches(std::string_view text, std::vector<std::uint8_t>* scratch) const;

 private:
  enum class Op : std::uint8_t {
    kChar,      // the character c
    kOne,       // one character but '/'
    kSegment,   // [^/]*  (stays on itself)
    kSegments,  // ([^/]*/)*  at a segment's start: may exit
    kInside,    // ... inside one of those segments: may not exit
    kBelow,     // (/.*)?  the end of "A/**"
    kAll,       // .*  ("**" alone)
  };
  struct State {
    Op op;
    char c;
  };
  void Close(std::uint8_t* set) const;

  std::vector<State> states_;  // the last state + 1 is the accepting one
  bool ignore_case_ = false;
};

}  // namespace vek::suite

#endif  // VEK_SUITE_PATHGLOB_H_
