// vekrec migrate --known-paths FILE [--learn OLD NEW]... [OPTIONS] PATH...:
// the handler of suite/Migrate.h. The edit list goes to standard output,
// for vekrec apply -f -.
//
// Status: 1 when a path, FILE or a record to learn from cannot be read, or
// a file named is not a record; else 3 when a stale path is left unresolved
// or a record has damage or defects (its readable part weighed); else 4
// when nothing was stale; else 0 (every stale path has its edit).
#include <CLI/CLI.hpp>


#include "suite/Command.h"
#include "suite/InputOptions.h"
#include "api/KnownPaths.h"
#include "suite/LearnedRenames.h"
#include "suite/Migrate.h"
#include "suite/PathCensus.h"
#include "suite/SuiteOutput.h"

namespace vek::suite {
namespace {

class MigrateCommand : public Command {
 public:
  void Define(CLI::App& app) override {
    app.add_option("--known-paths", known_paths_,
                   "the paths the application has now, one a line (vekrec paths writes one; - "
                   "reads standard input)")
        ->type_name("FILE")
        ->required();
    app.add_option("--learn", learn_,
                   "learn renames from a scenario recorded on the old application (OLD) and "
                   "again on the new one (NEW): two records, or two folders paired by the "
                   "records' paths below them; repeatable")
        ->type_name("OLD NEW")
        ->expected(2)
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    inputs_.Define(app);
    app.footer(
        "Writes the edits that bring the stale paths of the records (those FILE does not\n"
        "hold) to their new paths, each under a # line with its evidence, for\n"
        "'vekrec apply -f -'. A path whose new path the evidence does not pick gets a\n"
        "'# unresolved' line and no edit.\n"
        "Exit status: 0 every stale path has its edit; 1 a path, FILE or a record to\n"
        "learn from cannot be read; 3 a stale path is unresolved, or a record is\n"
        "damaged; 4 nothing was stale.");
  }

  int Run(const CommandContext&) override {
    if (known_paths_ == "-" && inputs_.TakesStandardInput()) {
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
    PathTree known;
    if (!ReadKnownPaths(known_paths_, &known, &error)) {
      SayError("", "--known-paths " + error);
      return 1;
    }
    Learned learned;
    bool learned_all = true;
    {
      SuiteOutput messages("migrate", 0);
      for (std::size_t k = 0; k + 1 < learn_.size(); k += 2) {
        std::string err;
        learned_all =
            LearnRenames(learn_[k], learn_[k + 1], &learned, &err, messages.ErrTerminal()) &&
            learned_all;
        messages.Emit({}, err);
      }
    }
    if (!learned_all) return 1;
    const Census census = TakeStaleCensus(inputs, known, "migrate");
    const MigrateResult result = ProposeEdits(census, known, learn_.empty() ? nullptr : &learned);
    SuiteOutput output("migrate", 0);
    output.Emit(result.text, {});
    if (!output.Finish() || census.failed) return 1;
    if (result.unresolved_paths != 0 || census.damaged) return 3;
    return result.stale_paths == 0 ? 4 : 0;
  }

 private:
  std::string known_paths_;
  std::vector<std::string> learn_;
  InputOptions inputs_;
};

}  // namespace

std::unique_ptr<Command> MakeMigrateCommand() { return std::make_unique<MigrateCommand>(); }

}  // namespace vek::suite
