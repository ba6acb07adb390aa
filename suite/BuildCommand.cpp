// vekrec build [--json] IN.xml OUT.rec: the text form compiled into a new
// record (textform/RecordCompiler.h), or with --json the JSON Lines form
// (textform/JsonLinesReader.h); IN "-" reads standard input. Status 0 done;
// 1 a file that cannot be read or written (nothing is left under OUT);
// 2 an input that is not a valid text form, or an OUT that exists.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>

#include "platform/VEKFileStream.h"
#include "suite/Command.h"
#include "suite/SuiteOutput.h"
#include "textform/JsonLinesReader.h"
#include "textform/RecordCompiler.h"

namespace vek::suite {
namespace {

int Fail(int status, const std::string& path, const std::string& message) {
  SayError(path, message);
  return status;
}

class BuildCommand : public Command {
 public:
  void Define(CLI::App& app) override {
    app.add_option("IN.xml", in_, "the text form: XML, or JSON Lines with --json (- reads standard input)")
        ->required()
        ->type_name("");
    app.add_option("OUT.rec", out_, "the new record; nothing of that name may exist")
        ->required()
        ->type_name("");
    app.add_flag("--json", json_, "IN is the JSON Lines form that dump --json prints");
    app.footer(
        "Exit status: 0 done; 1 a file cannot be read or written (nothing is left under\n"
        "OUT.rec); 2 the input is not a valid text form, or OUT.rec exists.");
  }

  int Run(const CommandContext&) override {
    using textform::CompileRecord;
    using textform::CompileResult;
    // Records are written to files only.
    if (out_ == "-")
      return Fail(2, "-", "the record cannot go to standard output: give the name of a new file");
    auto compile = json_ ? textform::CompileRecordJson : CompileRecord;
    CompileResult r;
    if (in_ == "-") {
      r = compile(std::cin, "<stdin>", out_.c_str());
    } else {
      VEKFileStream in;
      if (const vek::Status s = in.Open(in_.c_str()); !s.ok())
        return Fail(1, in_, "cannot be read: " + s.message());
      r = compile(in, in_, out_.c_str());
    }
    if (r.status == CompileResult::kDone) return 0;
    return Fail(r.status, "", r.message);
  }

 private:
  std::string in_, out_;
  bool json_ = false;
};

}  // namespace

std::unique_ptr<Command> MakeBuildCommand() { return std::make_unique<BuildCommand>(); }

}  // namespace vek::suite
