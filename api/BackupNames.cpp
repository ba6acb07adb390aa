/*
 * Decides what becomes of a record's old version when an edited one replaces it, and tells backup
 * and temporary names apart from records. ResolveBackupPolicy turns option words and environment
 * variables into a control and a suffix; PlanBackup then looks at the disk and turns these into
 * one action and one name for a given record. Both numbering and lookup rest on NumberedBackupOf,
 * which parses a folder entry's name. Nothing is renamed or written here: a plan describes the
 * disk as it was when it was made, and the caller carries it out.
 */
#include "api/BackupNames.h"

#include <algorithm>

#include "api/MirrorPath.h"
#include "platform/VEKFolder.h"
#include "platform/VEKSystem.h"
#include "platform/VEKTemporaryName.h"

namespace vek::suite {
namespace {

struct ControlWord {
  const char* word;
  BackupControl control;
};

// No word leads to kFirst, so that control cannot be asked for by name. The words are also spelled
// out in kBackupControlWords for the error messages; a change here has to be made there too.
constexpr ControlWord kWords[] = {
    {"none", BackupControl::kNone},         {"off", BackupControl::kNone},
    {"simple", BackupControl::kSimple},     {"never", BackupControl::kSimple},
    {"numbered", BackupControl::kNumbered}, {"t", BackupControl::kNumbered},
    {"existing", BackupControl::kExisting}, {"nil", BackupControl::kExisting},
};

bool EndsWith(std::string_view s, std::string_view tail) {
  // The size test comes first because the subtraction is unsigned and would wrap for a tail longer
  // than s.
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

std::string BaseOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A suffix that can name backups: not empty, no '/', and not one that
// would make a backup look like a record (.rec files are always read).
bool SuffixRule(const std::string& suffix, const std::string& what, std::string* error) {
  // An empty suffix would give the backup the record's own name, and a '/' would put it in another
  // folder.
  if (suffix.empty() || suffix.find('/') != std::string::npos) {
    *error = what + " takes a suffix of the file name, not empty, without '/': " + suffix;
    return false;
  }
  if (EndsWith(suffix, ".rec")) {
    *error = what + " " + suffix +
             ": a backup ending in .rec would be read as a record; choose another suffix";
    return false;
  }
  return true;
}

// The numbered backups of path: the highest N of NAME.~N~ in its folder.
bool HighestNumbered(const std::string& path, unsigned long* highest, std::string* error) {
  *highest = 0;
  std::vector<VEKFolderEntry> entries;
  // A folder that cannot be listed is an error rather than a highest of 0, which would restart the
  // numbering at 1 over backups that may be there.
  if (const vek::Status s = VEKListFolder(FolderOf(path).c_str(), &entries); !s.ok()) {
    *error = s.message();
    return false;
  }
  const std::string base = BaseOf(path);
  for (const VEKFolderEntry& e : entries)
    *highest = std::max(*highest, NumberedBackupOf(e.name, base));
  return true;
}

bool Exists(const std::string& path) {
  // The link itself is looked at, not what it points to, so a dangling symbolic link still counts
  // as a name in use.
  return VEKPathKindOf(path.c_str(), false) != VEKPathKind::kMissing;
}

bool AllOf(std::string_view s, std::size_t from, bool (*in)(char)) {
  // An empty range fails, so a name that lacks its digits does not pass.
  if (from >= s.size()) return false;
  for (std::size_t i = from; i < s.size(); ++i)
    if (!in(s[i])) return false;
  return true;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f'); }

// ".NAME.vekrec-ID-N" (ID 16 hexadecimal digits, N a counter): the name
// vekrec apply gave its temporary files before all writers took the one
// scheme of platform/VEKTemporaryName.h. A run of an older version killed
// half way may have left one behind; scans still pass over it for this
// version, so that it is never read as a record. To go with the next one.
bool IsOlderApplyTemporaryName(std::string_view name) {
  constexpr std::string_view kMark = ".vekrec-";
  if (name.empty() || name[0] != '.') return false;
  const std::size_t at = name.rfind(kMark);
  if (at == std::string_view::npos || at < 2) return false;
  const std::string_view rest = name.substr(at + kMark.size());
  return rest.size() >= 18 && AllOf(rest.substr(0, 16), 0, IsHex) && rest[16] == '-' &&
         AllOf(rest, 17, IsDigit);
}

}  // namespace

const char kBackupControlWords[] = "none off simple never numbered t existing nil";

bool ParseBackupControl(std::string_view word, BackupControl* control) {
  for (const ControlWord& w : kWords) {
    // Whole words match, in this case only; an abbreviation such as "num" is refused.
    if (word == w.word) {
      *control = w.control;
      return true;
    }
  }
  return false;
}

bool ResolveBackupPolicy(const BackupWords& words, BackupPolicy* policy, std::string* error) {
  *policy = BackupPolicy();
  if (words.backup) {
    policy->control = BackupControl::kExisting;
    std::string control = words.control;
    std::string what = "--backup";
    // An empty VERSION_CONTROL counts as unset, and the control then stays kExisting.
    if (control.empty()) {
      const char* env = VEKGetEnv("VERSION_CONTROL");
      if (env != nullptr && *env != '\0') {
        control = env;
        what = "VERSION_CONTROL";
      }
    }
    if (!control.empty() && !ParseBackupControl(control, &policy->control)) {
      if (what == "--backup")
        *error = "--backup takes a CONTROL (" + std::string(kBackupControlWords) +
                 "), not a suffix: " + control + "; for backups named NAME" + control +
                 " give --suffix " + control +
                 " (--backup without CONTROL goes before another option or after the paths)";
      else
        *error = "VERSION_CONTROL names no backup control (" + std::string(kBackupControlWords) +
                 "): " + control;
      return false;
    }
    // This tests the option's own word, not the local control, so a control taken from
    // VERSION_CONTROL still lets the environment choose the suffix.
    if (words.control.empty() && !words.suffix_given) {
      // As GNU reads it: a name of a file, without '/', else left aside.
      const char* env = VEKGetEnv("SIMPLE_BACKUP_SUFFIX");
      if (env != nullptr && *env != '\0' && std::string_view(env).find('/') == std::string_view::npos) {
        policy->suffix = env;
        if (!SuffixRule(policy->suffix, "SIMPLE_BACKUP_SUFFIX", error)) return false;
      }
    }
  }
  // Checked even when no backup was asked for, since the suffix also serves the policy's default
  // control.
  if (words.suffix_given) {
    if (!SuffixRule(words.suffix, "--suffix", error)) return false;
    policy->suffix = words.suffix;
  }
  return true;
}

bool PlanBackup(const BackupPolicy& policy, const std::string& path, BackupPlan* plan,
                std::string* error) {
  *plan = BackupPlan();
  BackupControl control = policy.control;
  unsigned long highest = 0;
  if (control == BackupControl::kNumbered || control == BackupControl::kExisting) {
    if (!HighestNumbered(path, &highest, error)) return false;
    // Settled here, before the switch: one numbered backup is enough to go on numbering, otherwise
    // the simple name is used.
    if (control == BackupControl::kExisting)
      control = highest != 0 ? BackupControl::kNumbered : BackupControl::kSimple;
  }
  const std::string simple = path + policy.suffix;
  switch (control) {
    case BackupControl::kNone:
      break;
    case BackupControl::kFirst:
      plan->kind = Exists(simple) ? BackupPlan::kKeep : BackupPlan::kMake;
      plan->name = simple;
      break;
    case BackupControl::kSimple:
      plan->kind = Exists(simple) ? BackupPlan::kReplace : BackupPlan::kMake;
      plan->name = simple;
      break;
    case BackupControl::kNumbered:
    case BackupControl::kExisting:
      plan->kind = BackupPlan::kMake;
      // One past the highest, with gaps left unfilled: beside .~1~ and .~3~ the next is .~4~.
      plan->name = path + ".~" + std::to_string(highest + 1) + "~";
      break;
  }
  return true;
}

std::string ExistingBackup(const BackupPolicy& policy, const std::string& path) {
  if (policy.control == BackupControl::kNumbered || policy.control == BackupControl::kExisting) {
    unsigned long highest = 0;
    std::string ignored;
    // A folder that cannot be listed is treated like one without numbered backups; kExisting then
    // falls back to the simple name.
    if (HighestNumbered(path, &highest, &ignored) && highest != 0)
      return path + ".~" + std::to_string(highest) + "~";
    if (policy.control == BackupControl::kNumbered) return {};
  }
  const std::string simple = path + policy.suffix;
  return Exists(simple) ? simple : std::string();
}

// Returns N, or 0 for a name that is no numbered backup of base; a leading zero is refused, so 0
// is never a real number. For base a.rec, "a.rec.~12~" leaves ".~12~", five characters, of which
// substr(2, 2) is "12". At most nine digits are taken, so std::stoul cannot overflow even where
// unsigned long has 32 bits.
unsigned long NumberedBackupOf(std::string_view name, std::string_view base) {
  if (name.size() < base.size() + 4 || name.substr(0, base.size()) != base) return 0;
  std::string_view rest = name.substr(base.size());
  if (rest.substr(0, 2) != ".~" || rest.back() != '~') return 0;
  rest = rest.substr(2, rest.size() - 3);
  if (rest.empty() || rest.size() > 9 || rest[0] == '0' || !AllOf(rest, 0, IsDigit)) return 0;
  return std::stoul(std::string(rest));
}

bool IsBackupOrTemporaryName(std::string_view name,
                             const std::vector<std::string>& extra_suffixes) {
  // NAME~ and NAME.~N~ both end in '~'.
  if (name.size() > 1 && name.back() == '~') return true;
  if (IsTemporaryName(name) || IsOlderApplyTemporaryName(name)) return true;
  // Comes before the suffixes so that a short one cannot hide records: with the suffix "c", a.rec
  // would otherwise be passed over.
  if (EndsWith(name, ".rec")) return false;
  for (const std::string& s : extra_suffixes)
    if (!s.empty() && name.size() > s.size() && EndsWith(name, s)) return true;
  return false;
}

}  // namespace vek::suite
