// The records that the paths of a command line name, in the order the
// output follows: the paths in the order given, and under each folder the
// records found in it and below, sorted byte-wise by path.
//
// A record is known by its file header (docs/record-format.md), not by its
// name; a record folder NAME.rec is a folder like any other, and its
// capture.rec is found in it. Paths are printed as given: a folder's records
// are the folder's path, a '/', and their path below it.
//
// In a folder, files that are not records are passed over, and symbolic
// links are not followed (a link to a folder could lead back up the tree).
// A file whose name ends in ".rec" (capture.rec among them) is never passed
// over: one that does not begin with the file header is found as
// kNotRecord, so that a record whose first bytes were overwritten is
// reported, not left out. Backups and the writers' temporary files
// (api/BackupNames.h) are passed over, and so are the names and paths
// that match a pattern of --exclude: a pattern without '/' is matched
// against the name of each file and folder, one with '/' against its path
// below the folder given (a folder that matches is not entered).
//
// A path named itself is followed when it is a link, and read whatever its
// name (a backup too); one that is not a record file is reported as such,
// so that a typo does not go unnoticed. "-" is standard input
// (platform/VEKStandardInput.h), printed as "-".
#ifndef VEK_SUITE_RECORDFINDER_H_
#define VEK_SUITE_RECORDFINDER_H_

#include <string>
#include <vector>

namespace vek::suite {

struct FoundPath {
  enum Kind {
    kRecord,     // a record file
    kNotRecord,  // a file named itself that is not a record file
    kError,      // a path that cannot be read, or names nothing
  };
  Kind kind = kRecord;
  std::string path;   // as printed
  std::string error;  // kError: why, without the path
  // kNotRecord: the file header is destroyed, but transaction blocks that
  // hold follow it (what salvage can recover).
  bool blocks_follow = false;
};

// What a folder scan passes over besides the files that are not records.
struct ScanRules {
  std::vector<std::string> backup_suffixes;  // besides "~" (BackupNames.h)
  std::vector<std::string> excludes;         // shell patterns
};

// The rules every command's scans follow: SIMPLE_BACKUP_SUFFIX, when set,
// is a backup suffix.
ScanRules DefaultScanRules();

std::vector<FoundPath> FindRecords(const std::vector<std::string>& paths,
                                   const ScanRules& rules = DefaultScanRules());

// What a command says of a kNotRecord path: NotRecordText, or for one with
// blocks_follow that it is damaged, its file header destroyed.
std::string NotRecordMessage(const FoundPath& found);

// The damage of a kNotRecord path with blocks_follow, as check reports it.
constexpr const char* kDestroyedStart = "the file header is destroyed";

// True when a file that does not begin with the file header holds a
// transaction block that holds (api/Resync.h) after its start.
bool HasBlocksAfterDestroyedStart(const std::string& path);

// True when the file at path begins with the record file header; false with
// *error empty when it does not, or with the system's reason when it cannot
// be read.
bool IsRecordFile(const std::string& path, std::string* error);

// What to say of a file that is not a record: "is not a record file (it
// begins with 3C 3F 78 6D 6C 20 76 65 (<?xml ve); a record begins with 56 45
// 4B 4D 53 48 01 4C (VEKMSH.L))".
std::string NotRecordText(const std::string& path);

}  // namespace vek::suite

#endif  // VEK_SUITE_RECORDFINDER_H_
