// vekrec check [OPTIONS] PATH...: the handler of suite/Check.h.
#include <CLI/CLI.hpp>

#include "suite/Check.h"
#include "suite/Command.h"
#include "suite/InputOptions.h"
#include "api/KnownPaths.h"
#include "suite/SuiteOutput.h"

namespace vek::suite {
namespace {

// Declares the options of the check subcommand and turns an accepted command line into a call of
// RunCheck. Define must come before Run, because it stores the option that Run asks whether
// --known-paths was given. Run refuses two readers of standard input, gathers the inputs and loads
// the known paths if asked; the first of these steps to fail sets the exit status, otherwise
// RunCheck does.
class CheckCommand : public Command {
 public:
  void Define(CLI::App& app) override {
    inputs_.Define(app);
    app.add_flag("--json", json_,
                 "JSON Lines: an object a line, the same fields as keys, then a summary");
    known_option_ = app.add_option("--known-paths", known_paths_,
                                   "also list every interaction whose path FILE does not hold "
                                   "(stale; - reads standard input)")
                        ->type_name("FILE");
    app.footer(
        "Each line: PATH, then ok, damaged, defects or not-a-record, the transactions\n"
        "and interactions read, and for damage its block, byte offset, kind and what\n"
        "salvage would keep. With --known-paths, a line for each stale interaction:\n"
        "PATH, stale, its transaction, ident and path, and the nearest known path.\n"
        "Exit status: 0 every record clean; 1 a path cannot be read, or a file named is\n"
        "not a record; 3 damage or defects in a record, or a stale interaction; 4 no\n"
        "record found.");
  }

  int Run(const CommandContext&) override {
    // Asks whether the option was given, not whether its text is empty.
    const bool stale = known_option_->count() != 0;
    // Standard input can be read through only once, so the command line is refused with 2 before
    // either reader starts.
    if (stale && known_paths_ == "-" && inputs_.TakesStandardInput()) {
      SayError("", "--known-paths - and a - among the inputs both read standard input");
      return 2;
    }
    Inputs inputs;
    std::string error;
    int status = 0;
    if (!inputs_.Gather(&inputs, &error, &status)) {
      SayError("", error);
      return status;
    }
    if (!stale) return RunCheck(inputs, json_);
    // Must outlive the call of RunCheck below, which gets only a pointer to it.
    PathTree known;
    if (!ReadKnownPaths(known_paths_, &known, &error)) {
      SayError("", "--known-paths " + error);
      return 1;
    }
    return RunCheck(inputs, json_, &known);
  }

 private:
  std::string known_paths_;
  CLI::Option* known_option_ = nullptr;
  InputOptions inputs_;
  bool json_ = false;
};

}  // namespace

std::unique_ptr<Command> MakeCheckCommand() { return std::make_unique<CheckCommand>(); }

}  // namespace vek::suite
