// Where the text form of a record may be cut into parts that are compiled
// apart from each other: before an element that opens a transaction of its
// own at the level of <Interactions>, written on a line of its own with the
// indent the dump gives it ("\n  <Interaction" without BLOC, "\n  <Transaction",
// "\n  <Block").
//
// The places found are guesses made from the bytes alone: one may lie in a
// comment, or the element may stand elsewhere. Whoever cuts there checks,
// by parsing, that each part is what the guess says it is.
#ifndef VEK_TEXTFORM_TEXTFORMPARTS_H_
#define VEK_TEXTFORM_TEXTFORMPARTS_H_

#include <cstddef>
#include <string_view>

namespace vek::textform {

// The offset of the '<' of the first such element whose start tag begins
// at or after from, when the tag lies whole within text; npos when none
// does (more text may show one).
std::size_t FindPartStart(std::string_view text, std::size_t from);

}  // namespace vek::textform

#endif  // VEK_TEXTFORM_TEXTFORMPARTS_H_
