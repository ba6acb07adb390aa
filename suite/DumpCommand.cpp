// vekrec dump [--json | --html [--limit N] [--page-size N]] IN.rec: the exact text form of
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
#include "api/OneRecord.h"
#include "api/RecordFinder.h"
#include "suite/SuiteOutput.h"
#include "textform/HtmlView.h"
#include "textform/JsonLinesWriter.h"
#include "textform/RecordDumper.h"

namespace vek::suite {
namespace {

int Fail(int status, const std::string& path, const std::string& message) {
  SayError(path, message);
  return status;
}

// A count from 0, as --limit takes it.
std::string CountRule(const std::string& word) {
  if (word.empty() || word.size() > 18 || word.find_first_not_of("0123456789") != std::string::npos)
    return "a count from 0: " + word;
  return {};
}

class DumpCommand : public Command {
 public:
  void Define(CLI::App& app) override {
    app.add_option("IN.rec", in_, "the record: a file, a record folder, or - for standard input")
        ->required()
        ->type_name("");
    CLI::Option* json =
        app.add_flag("--json", json_, "the JSON Lines form: a header line, then a line an interaction (not with --html)");
    CLI::Option* html =
        app.add_flag("--html", html_, "one HTML page to read the record in a browser (not with --json)");
    json->excludes(html);
    app.add_option("--limit", limit_,
                   "with --html: the transactions the page shows (default 1000; 0: all)")
        ->type_name("N")
        ->needs(html)
        ->check(CLI::Validator(CountRule, "", "COUNT"));
    page_size_option_ =
        app.add_option("--page-size", page_size_,
                       "with --html: the interactions the page shows at most (default 10000; "
                       "0: all of the transactions shown; with --limit 0, 0 unless given)")
            ->type_name("N")
            ->needs(html)
            ->check(CLI::Validator(CountRule, "", "COUNT"));
    app.footer(
        "Exit status: 0 done; 1 the record cannot be read or is not a record, or standard\n"
        "output cannot be written; 3 the record is damaged (the text shows what came\n"
        "before the damage).");
  }

  int Run(const CommandContext&) override {
    static char buffer[1 << 16];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    // A record folder names its record; "-" is standard input.
    std::string record, error;
    int status = 0;
    if (!FindOneRecord(in_, &record, &error, &status)) return Fail(status, in_, error);
    if (!IsRecordFile(record, &error)) {
      if (error.empty()) return Fail(1, record, NotRecordText(record));
      return Fail(1, record, "cannot be read: " + error);
    }
    const char* source = record.c_str();
    const textform::DumpResult r =
        json_   ? textform::DumpRecordJson(source, stdout)
        : html_ ? textform::ViewRecordHtml(source, in_ == "-" ? "(standard input)" : record,
                                           stdout, limit_, PageSize())
                : textform::DumpRecord(source, stdout, StandardOutput().IsTerminal());
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
      return Fail(1, "", "standard output could not be written");
    if (r.status != textform::DumpResult::kDone) return Fail(r.status, record, r.message);
    return 0;
  }

 private:
  std::string in_;
  bool json_ = false;
  bool html_ = false;
  // --limit 0 asks for the whole record: no page size unless one is given.
  std::uint64_t PageSize() const {
    if (limit_ == 0 && page_size_option_->count() == 0) return 0;
    return page_size_;
  }

  std::uint64_t limit_ = textform::kDefaultHtmlLimit;
  std::uint64_t page_size_ = textform::kDefaultHtmlPageSize;
  CLI::Option* page_size_option_ = nullptr;
};

}  // namespace

std::unique_ptr<Command> MakeDumpCommand() { return std::make_unique<DumpCommand>(); }

}  // namespace vek::suite
