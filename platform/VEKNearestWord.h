// The known word nearest to a word that names nothing, so that an error can
// name what was probably meant: "chek" gives "check", "--exat" "--exact".
#ifndef VEK_PLATFORM_VEKNEARESTWORD_H_
#define VEK_PLATFORM_VEKNEARESTWORD_H_

#include <string>
#include <string_view>
#include <vector>

namespace vek {

// The candidate nearest to word when it is close (at most two edits, and at
// most one edit in three letters of the candidate, leading dashes aside;
// letter case and swapped neighbours count as one edit or none); the first
// of equally near ones; empty when none is close.
std::string NearestWord(std::string_view word, const std::vector<std::string>& candidates);

// word, followed by "; did you mean W?" when a candidate W is close.
std::string WithNearest(std::string_view word, const std::vector<std::string>& candidates);

}  // namespace vek

#endif  // VEK_PLATFORM_VEKNEARESTWORD_H_
