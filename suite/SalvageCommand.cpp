// vekrec salvage DAMAGED OUT: the handler of suite/Salvage.h. Each loss and
// repair is said on standard error; nothing goes to standard output.
#include <CLI/CLI.hpp>

#include <cstdio>

#include "platform/VEKOutput.h"
#include "platform/VEKSystem.h"
#include "suite/Command.h"
#include "suite/OneRecord.h"
#include "suite/Salvage.h"
#include "suite/SuiteOutput.h"

namespace vek::suite {
namespace {

class SalvageCommand : public Command {
 public:
  void Define(CLI::App& app) override {
    app.add_option("DAMAGED", source_, "the damaged record (a file, or a record folder)")
        ->required()
        ->type_name("");
    app.add_option("OUT", target_, "the new record; nothing of that name may exist")
        ->required()
        ->type_name("");
    app.add_flag("--keep-unverified", options_.keep_unverified,
                 "keep the whole interactions of a last block cut short, which no checksum "
                 "verifies (said so)");
    app.footer(
        "Writes a valid record of all that can still be read: after a damaged block the\n"
        "reading goes on at the next block that holds. Only blocks whose checksum holds\n"
        "are kept: what a last block cut short seems to hold is said, and kept only with\n"
        "--keep-unverified. Each range lost is said on standard error.\n"
        "Exit status: 0 nothing was lost; 1 nothing could be read (nothing is written),\n"
        "or OUT could not be written; 2 OUT exists; 3 something was lost or repaired.");
  }

  int Run(const CommandContext&) override {
    // Records are written to files only, never over anything.
    if (target_ == "-")
      return Fail(2, "-", "the record cannot go to standard output: give the name of a new file");
    if (VEKPathExists(target_.c_str()) == 0)
      return Fail(2, target_, "a file of that name exists: nothing is written");
    std::string source, error;
    int status = 0;
    if (!FindOneRecord(source_, &source, &error, &status)) return Fail(status, source_, error);
    const SalvageResult r = SalvageRecord(source, &target_, options_);
    OutputBuffer& err = StandardError();
    std::string said;
    for (const std::string& m : r.messages) AppendMessage(&said, source, m, err.IsTerminal());
    err.text().append(said);
    err.Flush();
    return r.status;
  }

 private:
  static int Fail(int status, const std::string& path, const std::string& message) {
    std::fprintf(stderr, "vekrec salvage: %s: %s\n", path.c_str(), message.c_str());
    return status;
  }

  std::string source_, target_;
  SalvageOptions options_;
};

}  // namespace

std::unique_ptr<Command> MakeSalvageCommand() { return std::make_unique<SalvageCommand>(); }

}  // namespace vek::suite
