// The record that one path of a command line names, for the commands that
// take a record each (diff, salvage): a record file, or a folder that holds
// exactly one (a record folder NAME.rec and its capture.rec), found as
// api/RecordFinder.h finds records.
#ifndef VEK_SUITE_ONERECORD_H_
#define VEK_SUITE_ONERECORD_H_

#include <string>

namespace vek::suite {

// The record's path (as printed) in *record; a file that is not a record
// is its own path, for the reader to say so. False with *error (without the
// path) and *status: 1 for a path that cannot be read or names nothing, 2
// for a folder that holds no record or more than one.
bool FindOneRecord(const std::string& path, std::string* record, std::string* error,
                   int* status);

}  // namespace vek::suite

#endif  // VEK_SUITE_ONERECORD_H_
