// vekrec apply [-e EDIT]... [-f FILE]... (--out DIR | --in-place | --dry-run)
// [OPTIONS] PATH...: the handler of suite/Apply.h. The edits are taken in
// the order of the command line, -e and -f mixed, and each list is checked
// whole before any record is read.
#include <CLI/CLI.hpp>

#include <iostream>
#include <iterator>
#include <sstream>

#include "platform/VEKWholeFile.h"
#include "suite/Apply.h"
#include "api/BackupNames.h"
#include "suite/Command.h"
#include "api/EditList.h"
#include "suite/InputOptions.h"
#include "suite/SuiteOutput.h"

namespace vek::suite {
namespace {

// Says the message through SayError and hands status back, so that Run can refuse in one return
// statement.
int Refuse(int status, const std::string& message, const std::string& path = {}) {
  SayError(path, message);
  return status;
}

bool ReadEditFile(const std::string& name, std::string* text) {
  if (name == "-") {
    // Empty input sets failbit on all, not on std::cin, so it counts as read and gives an empty
    // text.
    std::ostringstream all;
    all << std::cin.rdbuf();
    *text = all.str();
    return !std::cin.bad();
  }
  return VEKReadWholeFile(name.c_str(), text).ok();
}

// Define binds the options to the members, the parser fills them, and Run checks them, builds one
// edit list and calls RunApply. Define must come first, as Run reads the option pointers it
// stores; the object must outlive the parse, since the parser writes straight into its fields.
class ApplyCommand : public Command {
 public:
  void Define(CLI::App& app) override {
    app_ = &app;
    // allow_extra_args(false) makes each -e take one value. Otherwise the vector would also take
    // the words after it, such as the first PATH, and Run could not match occurrences with
    // entries.
    edit_option_ =
        app.add_option("-e,--edit", edit_texts_,
                       "an edit: \"-ChangePath OLD NEW\" as on vekrecord's command line, or "
                       "selector words and an edit: \"--path P set-event E\"")
            ->type_name("EDIT")
            ->allow_extra_args(false);
    file_option_ = app.add_option("-f,--edits-from", edit_files_,
                                  "edits from FILE, one a line (- reads standard input)")
                       ->type_name("FILE")
                       ->allow_extra_args(false);
    out_option_ =
        app.add_option("--out", options_.out_folder,
                       "write every record to a new tree under DIR, mirroring the inputs")
            ->type_name("DIR");
    app.add_flag("--in-place", in_place_,
                 "replace each changed record; its first backup NAME~ is made once and then\n"
                 "kept as it is");
    // The word may be left out, so Run looks at count() and not at the text to tell whether
    // --backup was given.
    backup_option_ =
        app.add_option("--backup", backup_words_.control,
                       "with --in-place: back up as GNU cp does, CONTROL one of: none off\n"
                       "(no backup), simple never (NAME~, replaced), numbered t (NAME.~N~),\n"
                       "existing nil (numbered if there are, else simple; the default)")
            ->expected(0, 1)
            ->type_name("[=CONTROL]");
    suffix_option_ =
        app.add_option("--suffix", backup_words_.suffix,
                       "with --in-place: the simple backup is NAME + SUFFIX (default ~)")
            ->type_name("SUFFIX");
    break_links_option_ = app.add_flag(
        "--break-links", options_.break_links,
        "with --in-place: replace a record that has other names (hard links) too; they keep "
        "the old record");
    app.add_flag("--dry-run", dry_run_, "write nothing; print what would change");
    app.add_flag("--json", options_.json, "the changes and the summary as JSON Lines");
    inputs_.Define(app);
    app.footer(
        "Exit status: 0 done; 1 a record could not be edited or written, or a path cannot\n"
        "be read; 2 refused (an edit, an existing target, a --backup word that is no\n"
        "CONTROL), nothing written; 3 damage or defects in a record; 4 nothing changed\n"
        "anywhere.");
  }

  int Run(const CommandContext&) override {
    std::vector<Edit> edits;
    std::size_t next_text = 0, next_file = 0;
    // parse_order() lists options as they were met, while the values lie in two vectors, so each
    // vector has its own cursor. For -e A -f F -e B the order is edit_texts_[0], edit_files_[0],
    // edit_texts_[1].
    for (const CLI::Option* option : app_->parse_order()) {
      EditListResult r;
      if (option == edit_option_) {
        const std::string& text = edit_texts_.at(next_text++);
        // next_text has already moved on, so the first text is labelled "-e 1".
        r = ParseEditList(text, "-e " + std::to_string(next_text), false);
      } else if (option == file_option_) {
        const std::string& name = edit_files_.at(next_file++);
        if (name == "-" && inputs_.ReadsStandardInput())
          return Refuse(2, "-f - and --files-from - cannot both read standard input");
        std::string text;
        if (!ReadEditFile(name, &text)) return Refuse(1, "cannot be read", name);
        r = ParseEditList(text, name == "-" ? "<stdin>" : name, true);
      } else {
        continue;
      }
      // One bad list ends the command, even if earlier ones parsed: edits is still local, and
      // options_.edits is set only after the loop.
      if (!r.error.empty()) return Refuse(2, r.error + "; no record was read");
      for (Edit& e : r.edits) edits.push_back(std::move(e));
    }
    if (edits.empty()) return Refuse(2, "no edit given: add -e EDIT or -f FILE");
    options_.edits = std::move(edits);

    // The bools add up as 0 or 1, so --out DIR --dry-run gives 2 and is refused; a sum of 0 is
    // refused in the last else below.
    if ((out_option_->count() != 0) + in_place_ + dry_run_ > 1)
      return Refuse(2, "give one of --out DIR, --in-place and --dry-run");
    if (backup_option_->count() != 0 && !in_place_)
      return Refuse(2, "--backup goes with --in-place");
    if (suffix_option_->count() != 0 && !in_place_)
      return Refuse(2, "--suffix goes with --in-place");
    if (break_links_option_->count() != 0 && !in_place_)
      return Refuse(2, "--break-links goes with --in-place");
    if (out_option_->count() != 0) {
      // --out was given, as count() says, but with an empty name.
      if (options_.out_folder.empty()) return Refuse(2, "--out needs the name of a folder");
      options_.mode = ApplyOptions::Mode::kOut;
    } else if (in_place_) {
      options_.mode = ApplyOptions::Mode::kInPlace;
    } else if (dry_run_) {
      options_.mode = ApplyOptions::Mode::kDryRun;
    } else {
      return Refuse(2, "say where the records go: --out DIR, --in-place or --dry-run");
    }
    backup_words_.backup = backup_option_->count() != 0;
    backup_words_.suffix_given = suffix_option_->count() != 0;
    std::string error;
    // Runs in every mode, as the suffix it settles goes to inputs_, and that must happen before
    // Gather collects the paths.
    if (!ResolveBackupPolicy(backup_words_, &options_.backup, &error)) return Refuse(2, error);
    inputs_.AlsoPassOverSuffix(options_.backup.suffix);

    Inputs inputs;
    int status = 0;
    // Gather picks its own exit status for a failure.
    if (!inputs_.Gather(&inputs, &error, &status)) return Refuse(status, error);
    return RunApply(options_, inputs);
  }

 private:
  // The app owns the options; the CLI::Option pointers here only refer to them.
  CLI::App* app_ = nullptr;
  std::vector<std::string> edit_texts_, edit_files_;
  CLI::Option* edit_option_ = nullptr;
  CLI::Option* file_option_ = nullptr;
  CLI::Option* backup_option_ = nullptr;
  CLI::Option* suffix_option_ = nullptr;
  BackupWords backup_words_;
  CLI::Option* out_option_ = nullptr;
  CLI::Option* break_links_option_ = nullptr;
  bool in_place_ = false;
  bool dry_run_ = false;
  // The parser writes out_folder, break_links and json; Run sets edits, mode and backup.
  ApplyOptions options_;
  InputOptions inputs_;
};

}  // namespace

std::unique_ptr<Command> MakeApplyCommand() { return std::make_unique<ApplyCommand>(); }

}  // namespace vek::suite
