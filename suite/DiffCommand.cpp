// vekrec diff [--by ident|path] [--date] [--json] A B: the handler of
// suite/RecordDiff.h.
#include <CLI/CLI.hpp>

#include <cstdio>

#include "platform/VEKOutput.h"
#include "suite/Command.h"
#include "suite/SuiteOutput.h"
#include "suite/OneRecord.h"
#include "suite/RecordDiff.h"

namespace vek::suite {
namespace {

class DiffCommand : public Command {
 public:
  void Define(CLI::App& app) override {
    app.add_option("A", a_, "the first record (a file, or a record folder)")
        ->required()
        ->type_name("");
    app.add_option("B", b_, "the second record")->required()->type_name("");
    app.add_option("--by", by_,
                   "align the interactions by ident (the default), or by path and event\n"
                   "(for two captures whose idents differ)")
        ->check(CLI::Validator(
            [](const std::string& word) -> std::string {
              return word == "ident" || word == "path" ? "" : "ident or path: " + word;
            },
            "", "BY"))
        ->type_name("ident|path");
    app.add_flag("--date", options_.compare_date, "compare the dates of the headers too");
    app.add_flag("--json", options_.json, "the difference as one JSON object");
    app.footer(
        "Each line: '-' only in A, '+' only in B, '~' a field that differs (path, event,\n"
        "data N, transaction), 'header' a header field that differs; fields separated\n"
        "by tabs.\n"
        "Exit status: 0 the records are the same (nothing is printed); 1 a record cannot\n"
        "be read or is not a record; 3 a record is damaged (the readable part is\n"
        "compared); 4 they differ.");
  }

  int Run(const CommandContext&) override {
    options_.by_path = by_ == "path";
    std::string a, b, error;
    int status = 0;
    if (!FindOneRecord(a_, &a, &error, &status)) return Fail(a_, error, status);
    if (!FindOneRecord(b_, &b, &error, &status)) return Fail(b_, error, status);
    return DiffRecords(a, b, options_, StandardOutput(), StandardError());
  }

 private:
  static int Fail(const std::string& path, const std::string& error, int status) {
    SayError(path, error);
    return status;
  }

  std::string a_, b_, by_ = "ident";
  DiffOptions options_;
};

}  // namespace

std::unique_ptr<Command> MakeDiffCommand() { return std::make_unique<DiffCommand>(); }

}  // namespace vek::suite
