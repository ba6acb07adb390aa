// Backups of the records that vekrec apply --in-place replaces, named and
// chosen as cp and mv of GNU do with --backup[=CONTROL] and --suffix, and
// the names that folder scans pass over as backups.
//
// The controls, each under two words:
//   none, off        no backup
//   simple, never    NAME + SUFFIX, replacing an older one of that name
//   numbered, t      NAME.~N~, N one above the highest there is
//   existing, nil    numbered when NAME has numbered backups, else simple
// and, without --backup, kFirst: NAME + SUFFIX is made when there is none,
// and one from an earlier run is left as it is, so that the record as it
// was before the first edit stays at hand. The words are taken whole, not
// cut short: "--backup WORD" also takes WORD as its CONTROL, and a path
// there must not be taken for one.
//
// SUFFIX is "~" unless --suffix gives another; only where --backup is given
// without CONTROL are VERSION_CONTROL (the control) and
// SIMPLE_BACKUP_SUFFIX (the suffix, unless --suffix is given) read from
// the environment.
#ifndef VEK_SUITE_BACKUPNAMES_H_
#define VEK_SUITE_BACKUPNAMES_H_

#include <string>
#include <string_view>
#include <vector>

namespace vek::suite {

enum class BackupControl { kFirst, kNone, kSimple, kNumbered, kExisting };

struct BackupPolicy {
  BackupControl control = BackupControl::kFirst;
  std::string suffix = "~";
};

// The words of the command line: whether --backup was given, with what
// CONTROL (empty: none given), and --suffix.
struct BackupWords {
  bool backup = false;
  std::string control;
  bool suffix_given = false;
  std::string suffix;
};

// The words the controls take, for the help and for completion.
extern const char kBackupControlWords[];

// The control a word names; false when it names none.
bool ParseBackupControl(std::string_view word, BackupControl* control);

// The policy of the command line and the environment; false with *error
// (the whole message) for a CONTROL or SUFFIX that is refused.
bool ResolveBackupPolicy(const BackupWords& words, BackupPolicy* policy, std::string* error);

// What is to become of the old record at path when it is replaced.
struct BackupPlan {
  enum Kind {
    kNone,     // no backup is kept
    kMake,     // the old record is kept under name, which does not exist
    kReplace,  // the old record is kept under name, in place of an older backup
    kKeep,     // name, a backup from an earlier run, is left as it is
  };
  Kind kind = kNone;
  std::string name;
};

// The plan for path under policy, from what its folder holds now; false
// with *error when the folder cannot be read.
bool PlanBackup(const BackupPolicy& policy, const std::string& path, BackupPlan* plan,
                std::string* error);

// The backup of path that diff --against-backups compares it with: NAME +
// SUFFIX, or for kNumbered (and kExisting where there are numbered ones)
// the newest numbered one. Empty when there is none.
std::string ExistingBackup(const BackupPolicy& policy, const std::string& path);

// The number N of a name "BASE.~N~", 0 when name is not one.
unsigned long NumberedBackupOf(std::string_view name, std::string_view base);

// The names a folder scan passes over: backups (NAME~, NAME.~N~, and NAME
// + each of extra_suffixes) and the temporary files the writers make
// beside their targets (".NAME.part-XXXXXX", platform/VEKTemporaryName.h;
// and ".NAME.vekrec-ID-N", which vekrec apply made before that). A name
// that ends in ".rec", or is "capture.rec", is never passed over by a
// suffix of extra_suffixes.
bool IsBackupOrTemporaryName(std::string_view name, const std::vector<std::string>& extra_suffixes);

}  // namespace vek::suite

#endif  // VEK_SUITE_BACKUPNAMES_H_
