// vekrec stats [--depth N] [--top N] [--json] [OPTIONS] PATH...: the
// handler of suite/RecordStats.h.
#include <CLI/CLI.hpp>

#include <cstdio>

#include "suite/Command.h"
#include "suite/InputOptions.h"
#include "suite/RecordStats.h"

namespace vek::suite {
namespace {

class StatsCommand : public Command {
 public:
  void Define(CLI::App& app) override {
    app.add_option("--depth", options_.depth,
                   "count paths by their first N components (0, the default: whole paths)")
        ->type_name("N");
    app.add_option("--top", options_.top, "the N most frequent events and paths (default 20)")
        ->check(CLI::Range(1, 1000000))
        ->type_name("N");
    app.add_flag("--json", options_.json, "the counts as one JSON object");
    inputs_.Define(app);
    app.footer(
        "Counts records, transactions, interactions, data items by type and sizes, and\n"
        "lists the most frequent events and paths; fields separated by tabs.\n"
        "Exit status: 0 done; 1 a path cannot be read, or a file named is not a record;\n"
        "3 a record is damaged (counted up to the damage); 4 no record found.");
  }

  int Run(const CommandContext&) override {
    Inputs inputs;
    std::string error;
    int status = 0;
    if (!inputs_.Gather(&inputs, &error, &status)) {
      std::fprintf(stderr, "vekrec stats: %s\n", error.c_str());
      return status;
    }
    return RunStats(options_, inputs);
  }

 private:
  StatsOptions options_;
  InputOptions inputs_;
};

}  // namespace

std::unique_ptr<Command> MakeStatsCommand() { return std::make_unique<StatsCommand>(); }

}  // namespace vek::suite
