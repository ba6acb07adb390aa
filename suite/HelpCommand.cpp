// vekrec help [COMMAND]: the help of the program, or of one command, on
// standard output; both come from the description the command line is
// parsed with.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>

#include "suite/Command.h"
#include "platform/VEKNearestWord.h"

namespace vek::suite {
namespace {

class HelpCommand : public Command {
 public:
  void Define(CLI::App& app) override {
    app.add_option("COMMAND", command_, "the command to describe")->type_name("");
  }

  int Run(const CommandContext& context) override {
    CLI::App& program = *context.program;
    if (command_.empty()) {
      // Not program.help(): that describes the command parsed, help itself.
      std::cout << program.get_formatter()->make_help(&program, program.get_name(),
                                                      CLI::AppFormatMode::Normal);
      return std::cout.flush() ? 0 : 1;
    }
    std::vector<std::string> names;
    for (const CLI::App* sub : program.get_subcommands({})) {
      if (sub->get_name() == command_) {
        std::cout << sub->help(program.get_name());
        return std::cout.flush() ? 0 : 1;
      }
      names.push_back(sub->get_name());
    }
    std::fprintf(stderr, "vekrec help: this word names no command: %s\n",
                 WithNearest(command_, names).c_str());
    return 2;
  }

 private:
  std::string command_;
};

}  // namespace

std::unique_ptr<Command> MakeHelpCommand() { return std::make_unique<HelpCommand>(); }

}  // namespace vek::suite
