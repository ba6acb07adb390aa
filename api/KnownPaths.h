// A known-paths file: the command paths an application has, one a line, as
// vekrec paths writes them or as the application writes them itself.
//
// Blank lines and lines beginning with '#' are passed over; every other
// line is a path, byte for byte, up to its line end (or its first NUL). A
// line in the form vekrec paths writes (fields separated by tabs, the last
// two whole numbers) is read for its first field instead, with the field
// escapes \t, \n, \r and \\ read back to the bytes they stand for, so that
// the paths vekrec paths lists are the paths read back; such a line is a
// path even when its path begins with '#'.
#ifndef VEK_SUITE_KNOWNPATHS_H_
#define VEK_SUITE_KNOWNPATHS_H_

#include <string>
#include <string_view>

#include "api/PathTree.h"

namespace vek::suite {

// The paths of a known-paths file's text.
void ParseKnownPaths(std::string_view text, PathTree* known);

// Reads the file name (- for standard input); false with *error saying why
// ("FILE: cannot be read").
bool ReadKnownPaths(const std::string& name, PathTree* known, std::string* error);

// The known path closest to a path that known does not hold, or empty when
// none is close: where the path leaves the tree (the first of its nodes
// known does not hold), the one name of that folder close to the missing
// name (api/CloseNames.h), else the nearest by spelling
// (platform/VEKNearestWord.h), with the rest of the path after it, when
// that is a known path.
std::string NearestKnown(const PathTree& known, std::string_view path);

}  // namespace vek::suite

#endif  // VEK_SUITE_KNOWNPATHS_H_
