// A glob over interaction paths, matched against the whole path:
//
//   *    any run of characters within one segment (no '/')
//   ?    one character other than '/'
//   **   as a whole segment: zero or more whole segments ("A/**/B" is A/B,
//        A/x/B, A/x/y/B; "A/**" is A and every path below it; "**" alone
//        is every path); within a segment it is the same as *
//
// Every other character stands for itself. The glob is compiled to a small
// automaton and run over the path once, keeping the list of its live
// states: the time is at most the path's length times the glob's, whatever
// the two hold, and no recursion is involved. The characters the glob
// begins and ends with are compared first, and a run that reaches a
// trailing "**" stops there.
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

  // What a match works in, kept from call to call (one a thread).
  struct Scratch {
    std::vector<std::uint32_t> now, next, mark;
  };

  // The whole of text matches.
  bool Matches(std::string_view text, Scratch* scratch) const;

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
  // Adds state s, and the states it reaches without a character, to list.
  void Add(std::size_t s, std::vector<std::uint32_t>* list, std::vector<std::uint32_t>* mark,
           std::uint32_t generation) const;

  std::vector<State> states_;  // the last state + 1 is the accepting one
  std::size_t prefix_ = 0;     // states of plain characters at the front
  std::size_t suffix_ = 0;     // ... and at the end (not counting the front)
  bool ignore_case_ = false;
};

}  // namespace vek::suite

#endif  // VEK_SUITE_PATHGLOB_H_
