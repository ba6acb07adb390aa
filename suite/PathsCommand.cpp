// vekrec paths [--events] [--json] [OPTIONS] PATH...: the distinct command
// paths that records use, one a line, sorted byte-wise, with the number of
// interactions and of records that use each (fields separated by tabs):
//
//   PATH  INTERACTIONS  RECORDS
//   PATH  EVENT  INTERACTIONS  RECORDS      (--events)
//
// What it lists is a known-paths file (api/KnownPaths.h). With --json,
// JSON Lines instead, then a summary:
//
//   {"kind":"path","path":..,"interactions":N,"records":N}
//   {"kind":"path","path":..,"event":..,"interactions":N,"records":N}
//   {"kind":"summary","records":N,"interactions":N,"paths":N}
//   ... "path_events":N}                                     (--events)
//
// Status: 1 when a path cannot be read or a file named is not a record;
// else 3 when a record has damage or defects (counted up to there); else 4
// when no record was found; else 0.
#include <CLI/CLI.hpp>


#include "suite/Command.h"
#include "suite/FieldText.h"
#include "suite/InputOptions.h"
#include "suite/PathCensus.h"
#include "suite/SuiteOutput.h"
#include "textform/JsonText.h"

namespace vek::suite {
namespace {

class PathsCommand : public Command {
 public:
  void Define(CLI::App& app) override {
    app.add_flag("--events", events_, "a line for each path and event that go together");
    app.add_flag("--json", json_,
                 "JSON Lines: an object a line, the same fields as keys, then a summary");
    inputs_.Define(app);
    app.footer(
        "Each line: PATH (with --events, PATH and EVENT), the interactions and the\n"
        "records that use it, sorted byte-wise by path; fields separated by tabs. The\n"
        "list is a known-paths file for check --known-paths, grep --stale and migrate.\n"
        "Exit status: 0 done; 1 a path cannot be read, or a file named is not a record;\n"
        "3 a record is damaged (counted up to the damage); 4 no record found.");
  }

  int Run(const CommandContext&) override {
    Inputs inputs;
    std::string error;
    int status = 0;
    if (!inputs_.Gather(&inputs, &error, &status)) {
      SayError("", error);
      return status;
    }
    const Census census = TakeCensus(inputs, events_, "paths");
    SuiteOutput output("paths", 0);
    const bool terminal = output.OutTerminal();
    std::string text;
    for (const PathUse& u : census.uses) {
      if (json_) {
        text += "{\"kind\":\"path\",";
        textform::AppendJsonText(&text, "path", u.path);
        if (events_) {
          text += ',';
          textform::AppendJsonText(&text, "event", u.event);
        }
        text += ",\"interactions\":";
        AppendInteger(&text, u.interactions);
        text += ",\"records\":";
        AppendInteger(&text, u.records);
        text += "}\n";
      } else {
        AppendField(&text, u.path, terminal);
        if (events_) {
          text += '\t';
          AppendField(&text, u.event, terminal);
        }
        text += '\t';
        AppendInteger(&text, u.interactions);
        text += '\t';
        AppendInteger(&text, u.records);
        text += '\n';
      }
      if (text.size() >= (1u << 16)) {
        output.Emit(text, {});
        text.clear();
      }
    }
    if (json_) {
      text += "{\"kind\":\"summary\",\"records\":";
      AppendInteger(&text, census.records);
      text += ",\"interactions\":";
      AppendInteger(&text, census.interactions);
      text += events_ ? ",\"path_events\":" : ",\"paths\":";
      AppendInteger(&text, static_cast<std::int64_t>(census.uses.size()));
      text += "}\n";
    }
    output.Emit(text, {});
    if (!output.Finish() || census.failed) return 1;
    if (census.damaged) return 3;
    return census.records == 0 ? 4 : 0;
  }

 private:
  bool events_ = false;
  bool json_ = false;
  InputOptions inputs_;
};

}  // namespace

std::unique_ptr<Command> MakePathsCommand() { return std::make_unique<PathsCommand>(); }

}  // namespace vek::suite
