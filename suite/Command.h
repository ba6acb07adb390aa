// A subcommand of vekrec as the command table names it: each declares its
// own options and arguments on its CLI11 subcommand (so that its help and
// usage come from the same description as its parsing) and runs once the
// command line has been accepted.
#ifndef VEK_SUITE_COMMAND_H_
#define VEK_SUITE_COMMAND_H_

#include <memory>

namespace CLI {
class App;
}

namespace vek::suite {

// What a command sees of the whole program.
struct CommandContext {
  CLI::App* program = nullptr;  // the top of the command line, for help
};

class Command {
 public:
  virtual ~Command() = default;
  // Declares the options and arguments on the subcommand.
  virtual void Define(CLI::App& app) = 0;
  // Runs the accepted command line; returns the exit status.
  virtual int Run(const CommandContext& context) = 0;
};

// One row of the command table: name, one line of help, the handler, and
// whether the command is left out of the help and of the suggestions.
struct CommandRow {
  const char* name;
  const char* help;
  std::unique_ptr<Command> (*make)();
  bool hidden = false;
};

// The handlers, one a file in suite/.
std::unique_ptr<Command> MakeBuildCommand();
std::unique_ptr<Command> MakeDumpCommand();
std::unique_ptr<Command> MakeCheckCommand();
std::unique_ptr<Command> MakeGrepCommand();
std::unique_ptr<Command> MakeApplyCommand();
std::unique_ptr<Command> MakeHelpCommand();
std::unique_ptr<Command> MakeDiffCommand();
std::unique_ptr<Command> MakeSalvageCommand();
std::unique_ptr<Command> MakeStatsCommand();
std::unique_ptr<Command> MakePathsCommand();
std::unique_ptr<Command> MakeMigrateCommand();
std::unique_ptr<Command> MakeCompletionCommand();

}  // namespace vek::suite

#endif  // VEK_SUITE_COMMAND_H_
