// Whether two names of a path's component are close enough for one to be a
// rename of the other: the same letters in another case, one holding the
// other as its beginning or its end ("Save" and "SaveButton", "Code" and
// "PostCode"), or singular and plural ("Item" and "Items", "Box" and
// "Boxes", "Entry" and "Entries"). Letter case is ignored throughout (ASCII
// letters only); a name of one character is close to no other by its
// beginning or end. Never a bare edit distance: "Open" and "Oven" are not
// close.
#ifndef VEK_SUITE_CLOSENAMES_H_
#define VEK_SUITE_CLOSENAMES_H_

#include <string_view>

namespace vek::suite {

enum class Closeness { kNone, kCase, kPrefix, kSuffix, kPlural };

// How a and b are close; kNone for equal names too.
Closeness CloseNames(std::string_view a, std::string_view b);

// "letter case", "prefix", "suffix", "singular and plural".
const char* ClosenessText(Closeness c);

}  // namespace vek::suite

#endif  // VEK_SUITE_CLOSENAMES_H_
