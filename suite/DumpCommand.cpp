// vekrec dump [--json | --html [--limit N]] IN.rec: the exact text form of
// a record on standard output (textform/RecordDumper.h), or its JSON Lines
// form (textform/JsonLinesWriter.h), or a page to read it in a browser
// (textform/HtmlView.h); IN "-" reads standard input. Status 0 done; 1 a
// file that cannot be read or is not a record, or standard output that
// cannot be written; 3 a damaged record (the text shows what came before).
#include <CLI/CLI.hpp>

#include <cstdint>
#include <cstdio>

#include "platform/VEKOutput.h"
#include "suite/Command.h"
#include "textform/HtmlView.h"
#include "textform/JsonLinesWriter.h"
#include "textform/RecordDumper.h"

namespace vek::suite {
namespace {

int Fail(int status, const std::string& message) {
  std::fprintf(stderr, "vekrec: %s\n", message.c_str());
  return status;
}

class DumpCommand : public Command {
 public:
  void Define(CLI::App& app) override {
    app.add_option("IN.rec", in_, "the record (- reads standard input)")
        ->required()
        ->type_name("");
    CLI::Option* json =
        app.add_flag("--json", json_, "the JSON Lines form: a header line, then a line an interaction");
    CLI::Option* html =
        app.add_flag("--html", html_, "one HTML page to read the record in a browser");
    json->excludes(html);
    app.add_option("--limit", limit_,
                   "with --html: the transactions the page shows (default 1000; 0: all)")
        ->type_name("N")
        ->needs(html)
        ->check(CLI::NonNegativeNumber);
    app.footer(
        "Exit status: 0 done; 1 the record cannot be read or is not a record, or standard\n"
        "output cannot be written; 3 the record is damaged (the text shows what came\n"
        "before the damage).");
  }

  int Run(const CommandContext&) override {
    static char buffer[1 << 16];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    const char* source = in_ == "-" ? "/dev/stdin" : in_.c_str();
    const textform::DumpResult r =
        json_   ? textform::DumpRecordJson(source, stdout)
        : html_ ? textform::ViewRecordHtml(source, in_ == "-" ? "(standard input)" : in_, stdout,
                                           limit_)
                : textform::DumpRecord(source, stdout, StandardOutput().IsTerminal());
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
      return Fail(1, "standard output could not be written");
    if (r.status != textform::DumpResult::kDone) return Fail(r.status, in_ + ": " + r.message);
    return 0;
  }

 private:
  std::string in_;
  bool json_ = false;
  bool html_ = false;
  std::uint64_t limit_ = textform::kDefaultHtmlLimit;
};

}  // namespace

std::unique_ptr<Command> MakeDumpCommand() { return std::make_unique<DumpCommand>(); }

}  // namespace vek::suite
