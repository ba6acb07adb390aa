// vekrec diff [--by ident|path] [--date] [--json | --html] A B: the handler of
// suite/RecordDiff.h; of suite/TreeDiff.h when A and B are folders, or
// with --against-backups PATH....
#include <CLI/CLI.hpp>


#include "platform/VEKOutput.h"
#include "api/BackupNames.h"
#include "suite/ByteProgress.h"
#include "suite/Command.h"
#include "suite/InputOptions.h"
#include "suite/SuiteOutput.h"
#include "api/OneRecord.h"
#include "suite/RecordDiff.h"
#include "suite/TreeDiff.h"

namespace vek::suite {
namespace {

// Compares two records, two folders of records, or records with their backups. Define binds the
// options to the members and keeps two option pointers, which Run dereferences, so Define has to
// come first. Run settles the options, refuses combinations the parser does not catch, and then
// hands over to one of three comparisons, whose result is the exit status.
class DiffCommand : public Command {
 public:
  void Define(CLI::App& app) override {
    // Bound to a vector without a fixed count because --against-backups takes any number of paths;
    // Run checks for exactly two in the other modes.
    app.add_option("A", paths_,
                   "the two records (files, or record folders), or two folders of records\n"
                   "to compare as trees; with --against-backups the records and folders")
        ->required()
        ->type_name("A B");
    app.add_option("--by", by_,
                   "align the interactions by ident (the default), or by path and event\n"
                   "(for two captures whose idents differ)")
        ->check(CLI::Validator(
            [](const std::string& word) -> std::string {
              return word == "ident" || word == "path" ? "" : "ident or path: " + word;
            },
            "", "BY"))
        ->type_name("ident|path");
    app.add_flag("--date", options_.compare_date, "compare the dates of the headers too");
    CLI::Option* json = app.add_flag("--json", options_.json,
                 "the difference as one JSON object (of trees: JSON Lines, a line a pair)");
    app.add_flag("--html", options_.html,
                 "the difference of two records as one HTML page, side by side (not with --json)")
        ->excludes(json);
    app.add_flag("--details", tree_.details,
                 "of trees: each changed pair's lines follow its line");
    app.add_flag("--against-backups", against_backups_,
                 "compare each record under PATH... with its backup (NAME~ unless --backup\n"
                 "or --suffix says another)");
    // expected(0, 1) lets --backup stand without a value, so Run asks count() whether it was given
    // and does not judge by the string. Completion takes its words from the text after "one of:":
    // simple, never, numbered, t, existing and nil.
    backup_option_ =
        app.add_option("--backup", backup_words_.control,
                       "with --against-backups, the backups to compare with, CONTROL one of:\n"
                       "simple never (NAME~), numbered t (the newest NAME.~N~), existing nil\n"
                       "(the newest numbered one, else NAME~)")
            ->expected(0, 1)
            ->type_name("[=CONTROL]");
    suffix_option_ = app.add_option("--suffix", backup_words_.suffix,
                                    "with --against-backups: the backup is NAME + SUFFIX")
                         ->type_name("SUFFIX");
    // allow_extra_args(false) limits each --exclude to one value. Without it the vector option
    // would also swallow the paths in "--exclude GLOB A B".
    app.add_option("--exclude", tree_.rules.excludes,
                   "folder scans pass over the files and folders that match GLOB: its name,\n"
                   "or with a '/' its path below the folder given (repeatable)")
        ->type_name("GLOB")
        ->allow_extra_args(false);
    app.add_option("-j,--jobs", jobs_, "threads to work in over trees (default: the machine's cores)")
        ->type_name("N")
        ->check(CLI::Range(1, 1024));
    app.footer(
        "Each line: '-' only in A, '+' only in B, '~' a field that differs (path, event,\n"
        "data N, transaction), 'header' a header field that differs; fields separated\n"
        "by tabs.\n"
        "Of trees and backups, a line a pair: 'REL same', 'REL changed N', 'REL only-in-a',\n"
        "'REL only-in-b', then '# ' summary lines.\n"
        "Exit status: 0 the records are the same (nothing is printed); 1 a record cannot\n"
        "be read or is not a record; 2 refused; 3 a record is damaged (the readable part\n"
        "is compared); 4 they differ.");
  }

  int Run(const CommandContext&) override {
    // by_path has to be set before options_ is copied into tree_.diff, or tree comparisons would
    // miss --by path.
    options_.by_path = by_ == "path";
    tree_.diff = options_;
    tree_.jobs = jobs_ != 0 ? jobs_ : DefaultJobs();
    const ScanRules defaults = DefaultScanRules();
    // Copies the suffixes alone: assigning the whole of the defaults would wipe the globs that
    // --exclude has already stored in tree_.rules.
    tree_.rules.backup_suffixes = defaults.backup_suffixes;
    if ((backup_option_->count() != 0 || suffix_option_->count() != 0) && !against_backups_)
      return Refuse("--backup and --suffix go with --against-backups");
    if (options_.html && against_backups_)
      return Refuse("--html shows two records: not with --against-backups");
    if (against_backups_) {
      // A copy, completed with what the strings cannot tell: whether each option appeared at all.
      BackupWords words = backup_words_;
      words.backup = backup_option_->count() != 0;
      words.suffix_given = suffix_option_->count() != 0;
      BackupPolicy policy;
      std::string error;
      if (!ResolveBackupPolicy(words, &policy, &error)) return Refuse(error);
      // Without --backup, the first backup: NAME + SUFFIX.
      if (!words.backup) policy.control = BackupControl::kSimple;
      // Tested after the override above, so it can only catch a --backup whose control resolves to
      // none, not a default.
      if (policy.control == BackupControl::kNone)
        return Refuse("--against-backups compares with backups: --backup=none names none");
      // Adds the resolved suffix to the default ones, so that the scan rules also cover a suffix
      // chosen with --suffix.
      tree_.rules.backup_suffixes.push_back(policy.suffix);
      return DiffAgainstBackups(paths_, policy, tree_);
    }
    // paths_[2] is read only when there are more than two paths; from here on there are exactly
    // two.
    if (paths_.size() != 2)
      return Refuse(paths_.size() < 2 ? "B is required: name two records, or two folders"
                                      : "a word too many: " + paths_[2]);
    const bool tree_a = IsTree(paths_[0]), tree_b = IsTree(paths_[1]);
    if (tree_a && tree_b && options_.html)
      return Refuse("--html shows two records: a page of two trees is not made");
    if (tree_a && tree_b) return DiffTrees(paths_[0], paths_[1], tree_);
    // Exactly one is a folder here, and the message names that one: with a folder as A and a file
    // as B, index 0.
    if (tree_a != tree_b)
      return Refuse(paths_[tree_a ? 0 : 1] +
                    " is a folder of records: a tree is compared with a tree, a record with a "
                    "record");
    std::string a, b, error;
    int status = 0;
    // A is resolved completely before B, so when both fail, A's error and status are reported.
    if (!FindOneRecord(paths_[0], &a, &error, &status)) return Fail(paths_[0], error, status);
    if (!FindOneRecord(paths_[1], &b, &error, &status)) return Fail(paths_[1], error, status);
    // With "-" on either side the list is left empty. The object is a named local so that it lives
    // until DiffRecords has returned.
    ByteProgress bytes("vekrec diff",
                       a == "-" || b == "-" ? std::vector<std::string>{}
                                            : std::vector<std::string>{a, b});
    return DiffRecords(a, b, options_, StandardOutput(), StandardError());
  }

 private:
  // For a command line that parsed but makes no sense: status 2, with no path in front of the
  // message.
  static int Refuse(const std::string& message) {
    SayError("", message);
    return 2;
  }
  // For a record that could not be found; the status is the one FindOneRecord set.
  static int Fail(const std::string& path, const std::string& error, int status) {
    SayError(path, error);
    return status;
  }

  std::vector<std::string> paths_;
  std::string by_ = "ident";
  DiffOptions options_;
  // Its diff member is overwritten from options_ in Run, so flags shared with record comparisons
  // belong in options_.
  TreeDiffOptions tree_;
  bool against_backups_ = false;
  BackupWords backup_words_;
  CLI::Option* backup_option_ = nullptr;
  CLI::Option* suffix_option_ = nullptr;
  // 0 means not given and selects DefaultJobs(); the range check keeps a user from entering it.
  unsigned jobs_ = 0;
};

}  // namespace

std::unique_ptr<Command> MakeDiffCommand() { return std::make_unique<DiffCommand>(); }

}  // namespace vek::suite
