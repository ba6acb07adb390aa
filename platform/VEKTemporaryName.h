// The one name every writer gives a file it writes beside its target until
// the file is complete and takes the target's place: ".NAME.part-XXXXXX" in
// the target's folder, NAME the target's file name and XXXXXX six random
// letters and digits. NAME is cut short (at the start of a UTF-8 character)
// where the whole would be longer than the folder's file system allows a
// name to be, so that every name that can be a target has one.
//
// The record writer (VEKMarshal's file mode, where the system has no unnamed
// temporary files) and vekrec apply (the new version of a record, and the
// old one while the new one takes its place) make their names here; a folder
// scan passes over exactly the names VEKIsTemporaryName accepts.
#ifndef VEK_PLATFORM_VEKTEMPORARYNAME_H_
#define VEK_PLATFORM_VEKTEMPORARYNAME_H_

#include <string>
#include <string_view>

namespace vek {

// A temporary name beside target (a path; "NAME" alone is in the current
// folder, written "./.NAME.part-XXXXXX"), of a file that did not exist when
// the name was made. The caller still makes the file without replacing one
// (O_EXCL, or a link that fails on an existing name). Empty when target has
// no file part (it ends in '/').
std::string TemporaryNameFor(const std::string& target);

// Whether name, a file name without its folder, is one TemporaryNameFor
// makes: '.', at least one character, ".part-", six of [A-Za-z0-9].
bool IsTemporaryName(std::string_view name);

}  // namespace vek

#endif  // VEK_PLATFORM_VEKTEMPORARYNAME_H_
