// vekrec completion SHELL [PROGRAM]: the completion script of vekrec (or
// of vekrecord) for bash, zsh or fish, on standard output. Hidden from the
// help: the build writes the installed scripts with it, and a user may
// load one by hand, as in `source <(vekrec completion bash)`.
#include <CLI/CLI.hpp>

#include <iostream>

#include "suite/Command.h"
#include "suite/CompletionScripts.h"
#include "suite/CompletionSpec.h"

namespace vek::suite {
namespace {

class CompletionScriptCommand : public Command {
 public:
  void Define(CLI::App& app) override {
    app.add_option("SHELL", shell_, "the shell")->required()->check(
        CLI::IsMember({"bash", "zsh", "fish"}));
    app.add_option("PROGRAM", program_, "the program to complete (default: vekrec)")
        ->check(CLI::IsMember({"vekrec", "vekrecord"}));
  }

  int Run(const CommandContext& context) override {
    const CompletionSpec spec =
        program_ == "vekrecord" ? DescribeVekrecord() : DescribeCommandLine(*context.program);
    if (shell_ == "bash")
      std::cout << BashCompletionScript(spec);
    else if (shell_ == "zsh")
      std::cout << ZshCompletionScript(spec);
    else
      std::cout << FishCompletionScript(spec);
    return std::cout.flush() ? 0 : 1;
  }

 private:
  std::string shell_;
  std::string program_ = "vekrec";
};

}  // namespace

std::unique_ptr<Command> MakeCompletionCommand() { return std::make_unique<CompletionScriptCommand>(); }

}  // namespace vek::suite
