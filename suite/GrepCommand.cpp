// vekrec grep [OPTIONS] TEXT PATH...: the handler of suite/Grep.h.
#include <CLI/CLI.hpp>

#include "suite/Command.h"
#include "suite/Grep.h"
#include "suite/InputOptions.h"
#include "suite/KnownPaths.h"

namespace vek::suite {
namespace {

class GrepCommand : public Command {
 public:
  void Define(CLI::App& app) override {
    app.add_option("TEXT", options_.text,
                   "the text the paths contain (an empty text: every interaction; with\n"
                   "--stale, no TEXT: every argument is a PATH)")
        ->required()
        ->type_name("");
    app.add_flag("--exact", options_.exact, "paths equal to TEXT, as -FindPath");
    app.add_option("--ident", ident_, "only the interactions with this ident")->type_name("I");
    app.add_option("--event", event_, "only the interactions with this event")->type_name("E");
    app.add_flag("-l,--files-with-matches", options_.list_records,
                 "list only the records with a match, once each");
    app.add_flag("--json", options_.json,
                 "JSON Lines: an object a line, the same fields as keys, then a summary");
    stale_option_ = app.add_option("--stale", stale_file_,
                                   "the interactions whose path FILE, a known-paths file, does "
                                   "not hold (- reads standard input)")
                        ->type_name("FILE");
    ident_option_ = app.get_option("--ident");
    event_option_ = app.get_option("--event");
    inputs_.Define(app);
    app.footer(
        "With --stale FILE: the interactions whose path the known-paths FILE does not\n"
        "hold (vekrec paths writes one), and every argument is a PATH.\n"
        "Exit status: 0 found; 1 a path cannot be read, a file named is not a record, or\n"
        "a record is malformed beyond repair; 3 damage or defects in a record; 4 nothing\n"
        "found.");
  }

  int Run(const CommandContext&) override {
    if (ident_option_->count() != 0) options_.ident = ident_;
    if (event_option_->count() != 0) options_.event = event_;
    const bool stale = stale_option_->count() != 0;
    if (stale) {
      if (options_.exact) {
        std::fprintf(stderr, "vekrec grep: --exact and --stale do not go together\n");
        return 2;
      }
      if (stale_file_ == "-" && inputs_.ReadsStandardInput()) {
        std::fprintf(stderr,
                     "vekrec grep: --stale - and --files-from - both read standard input\n");
        return 2;
      }
      // No TEXT: what was taken for it is the first path.
      inputs_.PrependPath(options_.text);
      options_.text.clear();
    }
    Inputs inputs;
    std::string error;
    int status = 0;
    if (!inputs_.Gather(&inputs, &error, &status)) {
      std::fprintf(stderr, "vekrec grep: %s\n", error.c_str());
      return status;
    }
    PathTree known;
    if (stale) {
      if (!ReadKnownPaths(stale_file_, &known, &error)) {
        std::fprintf(stderr, "vekrec grep: --stale %s\n", error.c_str());
        return 1;
      }
      options_.stale = &known;
    }
    return RunGrep(options_, inputs);
  }

 private:
  GrepOptions options_;
  std::string ident_, event_;
  CLI::Option* ident_option_ = nullptr;
  CLI::Option* event_option_ = nullptr;
  std::string stale_file_;
  CLI::Option* stale_option_ = nullptr;
  InputOptions inputs_;
};

}  // namespace

std::unique_ptr<Command> MakeGrepCommand() { return std::make_unique<GrepCommand>(); }

}  // namespace vek::suite
