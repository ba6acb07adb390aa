// vekrec check [OPTIONS] PATH...: the handler of suite/Check.h.
#include <CLI/CLI.hpp>

#include "suite/Check.h"
#include "suite/Command.h"
#include "suite/InputOptions.h"
#include "suite/SuiteOutput.h"

namespace vek::suite {
namespace {

class CheckCommand : public Command {
 public:
  void Define(CLI::App& app) override {
    inputs_.Define(app);
    app.add_flag("--json", json_,
                 "JSON Lines: an object a line, the same fields as keys, then a summary");
    app.footer(
        "Each line: PATH, then ok, damaged, defects or not-a-record, the transactions\n"
        "and interactions read, and for damage its block, byte offset, kind and what\n"
        "salvage would keep.\n"
        "Exit status: 0 every record clean; 1 a path cannot be read, or a file named is\n"
        "not a record; 3 damage or defects in a record; 4 no record found.");
  }

  int Run(const CommandContext&) override {
    Inputs inputs;
    std::string error;
    int status = 0;
    if (!inputs_.Gather(&inputs, &error, &status)) {
      SayError("", error);
      return status;
    }
    return RunCheck(inputs, json_);
  }

 private:
  InputOptions inputs_;
  bool json_ = false;
};

}  // namespace

std::unique_ptr<Command> MakeCheckCommand() { return std::make_unique<CheckCommand>(); }

}  // namespace vek::suite
