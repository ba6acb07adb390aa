// vekrec stats [--depth N] [--top N] [--json] [OPTIONS] PATH...: the
// handler of suite/RecordStats.h.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <functional>
#include <string>

#include "suite/Command.h"
#include "suite/SuiteOutput.h"
#include "suite/InputOptions.h"
#include "suite/RecordStats.h"

namespace vek::suite {
namespace {

// A whole number from least to 10^6.
std::function<std::string(std::string&)> WholeNumber(unsigned long least) {
  // A CLI11 validator accepts a word by returning an empty text and refuses it by returning the
  // error. The least value is copied into the lambda, which outlives this call.
  return [least](std::string& word) -> std::string {
    // The tests run from left to right: stoul is reached only with one to seven digits, so it
    // neither throws nor overflows. "-1" fails on its sign, "10000000" on its length, and
    // "1000001" passes both and fails the last test.
    if (word.empty() || word.size() > 7 || word.find_first_not_of("0123456789") != std::string::npos ||
        std::stoul(word) < least || std::stoul(word) > 1000000)
      return "a whole number from " + std::to_string(least) + " to 1000000: " + word;
    return {};
  };
}

class StatsCommand : public Command {
 public:
  void Define(CLI::App& app) override {
    app.add_option("--depth", options_.depth,
                   "count paths by their first N components (0, the default: whole paths)")
        ->check(CLI::Validator(WholeNumber(0), "", "DEPTH"))
        ->type_name("N");
    // The least is 1 here, so empty lists cannot be asked for; a depth may be 0 because that has a
    // meaning of its own.
    app.add_option("--top", options_.top, "the N most frequent events and paths (default 20)")
        ->check(CLI::Validator(WholeNumber(1), "", "TOP"))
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
    // Gather gives the status along with the error, and no record is counted then.
    if (!inputs_.Gather(&inputs, &error, &status)) {
      SayError("", error);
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
