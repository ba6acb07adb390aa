// vekrec grep [OPTIONS] TEXT PATH...: the handler of suite/Grep.h.
#include <CLI/CLI.hpp>

#include "suite/Command.h"
#include "suite/SuiteOutput.h"
#include "suite/Grep.h"
#include "suite/InputOptions.h"

namespace vek::suite {
namespace {

class GrepCommand : public Command {
 public:
  void Define(CLI::App& app) override {
    app.add_option("TEXT", options_.text,
                   "the text the paths contain (an empty text: every interaction)")
        ->required()
        ->type_name("");
    app.add_flag("--exact", options_.exact, "paths equal to TEXT, as -FindPath");
    app.add_option("--ident", ident_, "only the interactions with this ident")->type_name("I");
    app.add_option("--event", event_, "only the interactions with this event")->type_name("E");
    app.add_flag("-l,--files-with-matches", options_.list_records,
                 "list only the records with a match, once each");
    app.add_flag("--json", options_.json,
                 "JSON Lines: an object a line, the same fields as keys, then a summary");
    ident_option_ = app.get_option("--ident");
    event_option_ = app.get_option("--event");
    inputs_.Define(app);
    app.footer(
        "Exit status: 0 found; 1 a path cannot be read, a file named is not a record, or\n"
        "a record is malformed beyond repair; 3 damage or defects in a record; 4 nothing\n"
        "found.");
  }

  int Run(const CommandContext&) override {
    if (ident_option_->count() != 0) options_.ident = ident_;
    if (event_option_->count() != 0) options_.event = event_;
    Inputs inputs;
    std::string error;
    int status = 0;
    if (!inputs_.Gather(&inputs, &error, &status)) {
      SayError("", error);
      return status;
    }
    return RunGrep(options_, inputs);
  }

 private:
  GrepOptions options_;
  std::string ident_, event_;
  CLI::Option* ident_option_ = nullptr;
  CLI::Option* event_option_ = nullptr;
  InputOptions inputs_;
};

}  // namespace

std::unique_ptr<Command> MakeGrepCommand() { return std::make_unique<GrepCommand>(); }

}  // namespace vek::suite
