// vekrec dump [--json | --html [--limit N] [--page-size N] [--out DIR]] IN.rec: the exact
// text form of a record on standard output (textform/RecordDumper.h), or
// its JSON Lines form (textform/JsonLinesWriter.h), or a page to read it in
// a browser (textform/HtmlView.h); IN "-" reads standard input. With --out,
// the pages of the record go into DIR (index.html first); IN a folder of
// records (not a record folder) makes a site: DIR/index.html lists the
// records, each with its pages in a folder rNNNN of its own. Files already
// there are never written over: the run is refused first. Status 0 done; 1
// a file that cannot be read or is not a record, or an output that cannot
// be written; 2 refused; 3 a damaged record (the text shows what came
// before).
#include <CLI/CLI.hpp>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "api/OneRecord.h"
#include "api/RecordFinder.h"
#include "platform/VEKFolder.h"
#include "platform/VEKGlob.h"
#include "platform/VEKNewFile.h"
#include "platform/VEKOutput.h"
#include "suite/ByteProgress.h"
#include "suite/Command.h"
#include "suite/Progress.h"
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

// The files of a paged view, made in one folder, never over a file.
class FolderFiles : public textform::HtmlFiles {
 public:
  // True for ok; false with the message in *error otherwise.
  static bool Done(const vek::Status& s, std::string* error) {
    if (!s.ok()) *error = s.message();
    return s.ok();
  }

  explicit FolderFiles(std::string folder) : folder_(std::move(folder)) {}
  bool Open(const std::string& name, std::string* error) override {
    return Done(file_.Create((folder_ + "/" + name).c_str()), error);
  }
  bool Write(std::string_view bytes, std::string* error) override {
    return Done(file_.Write(bytes), error);
  }
  bool Close(std::string* error) override { return Done(file_.Close(), error); }

 private:
  std::string folder_;
  VEKNewFile file_;
};

// The folder of the pages of record n (from 1) of a site.
std::string RecordFolder(std::size_t n) {
  std::string digits = std::to_string(n);
  return "r" + std::string(digits.size() < 4 ? 4 - digits.size() : 0, '0') + digits;
}

// Refuses (false, *error) an --out folder that is not a folder, or that
// holds a name the pages would take: they are never written over.
bool FreshOut(const std::string& out, bool site, std::string* error) {
  const VEKPathKind kind = VEKPathKindOf(out.c_str(), true);
  if (kind == VEKPathKind::kMissing) return true;
  if (kind != VEKPathKind::kFolder) {
    *error = out + ": the --out folder is not a folder";
    return false;
  }
  std::vector<VEKFolderEntry> entries;
  if (const vek::Status s = VEKListFolder(out.c_str(), &entries); !s.ok()) {
    *error = out + ": the --out folder cannot be read: " + s.message();
    return false;
  }
  for (const VEKFolderEntry& e : entries) {
    const char* name = e.name.c_str();
    if (e.name == "index.html" || e.name == textform::kHtmlContentsName ||
        VEKMatchGlob("page-*.html", name, false) || (site && VEKMatchGlob("r[0-9]*", name, false))) {
      *error = out + "/" + e.name +
               " exists and is never overwritten: choose a new --out folder, or move it away first";
      return false;
    }
  }
  return true;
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
    limit_option_ = app.get_option("--limit");
    app.add_option("--out", out_,
                   "with --html: the pages go into DIR (index.html, page-0002.html, ..., "
                   "contents.html), --page-size rows a page, every transaction unless --limit; "
                   "IN a folder of records: DIR/index.html lists them")
        ->type_name("DIR")
        ->needs(html);
    app.footer(
        "Exit status: 0 done; 1 the record cannot be read or is not a record, or an\n"
        "output cannot be written; 2 refused; 3 the record is damaged (the text shows\n"
        "what came before the damage).");
  }

  int Run(const CommandContext&) override {
    if (!out_.empty()) return RunPages();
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
    // The text itself shows how far it is on a terminal.
    ByteProgress bytes("vekrec dump", record == "-" ? std::vector<std::string>{}
                                                    : std::vector<std::string>{record},
                       !StandardOutput().IsTerminal());
    const textform::DumpResult r =
        json_   ? textform::DumpRecordJson(source, stdout)
        : html_ ? textform::ViewRecordHtml(source, in_ == "-" ? "(standard input)" : record,
                                           stdout, limit_, PageSize())
                : textform::DumpRecord(source, stdout, StandardOutput().IsTerminal());
    bytes.Stop();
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

  // --out: the pages of a record into out_, or of a folder of records a
  // site.
  int RunPages() {
    std::string error;
    int status = 0;
    std::string record;
    VEKPathKind in_kind = VEKPathKind::kError;
    if (const vek::Status s = VEKGetPathKind(in_.c_str(), true, &in_kind); !s.ok())
      error = s.message();
    const bool site = in_kind == VEKPathKind::kFolder &&
                      !(FindOneRecord(in_, &record, &error, &status) &&
                        record == in_ + (in_.ends_with('/') ? "" : "/") + "capture.rec");
    if (!FreshOut(out_, site, &error)) return Fail(2, "", error);
    if (!site) {
      if (!FindOneRecord(in_, &record, &error, &status)) return Fail(status, in_, error);
      if (!IsRecordFile(record, &error)) {
        if (error.empty()) return Fail(1, record, NotRecordText(record));
        return Fail(1, record, "cannot be read: " + error);
      }
      if (const vek::Status s = VEKMakeFolders(out_.c_str()); !s.ok())
        return Fail(1, out_, "the --out folder cannot be made: " + s.message());
      textform::SuiteEntry entry;
      ByteProgress bytes("vekrec dump", record == "-" ? std::vector<std::string>{}
                                                      : std::vector<std::string>{record});
      return WriteRecordPages(record, in_ == "-" ? "(standard input)" : record, out_, {},
                              &entry, &bytes);
    }
    const std::vector<FoundPath> found = FindRecords({in_});
    if (const vek::Status s = VEKMakeFolders(out_.c_str()); !s.ok())
      return Fail(1, out_, "the --out folder cannot be made: " + s.message());
    std::vector<textform::SuiteEntry> entries;
    Progress progress(StandardError(), MessageHead(), found.size());
    int worst = 0;
    const std::string below = in_ + (in_.ends_with('/') ? "" : "/");
    for (std::size_t i = 0; i < found.size(); ++i) {
      progress.Show(i);
      const FoundPath& f = found[i];
      textform::SuiteEntry entry;
      entry.name = f.path.starts_with(below) ? f.path.substr(below.size()) : f.path;
      int one = 0;
      if (f.kind == FoundPath::kError) {
        entry.state = "cannot be read";
        entry.detail = f.error;
        progress.Clear();
        SayError(f.path, f.error);
        one = 1;
      } else if (f.kind == FoundPath::kNotRecord || !IsRecordFile(f.path, &error)) {
        entry.state = "not a record";
        progress.Clear();
        SayError(f.path, f.kind == FoundPath::kNotRecord ? NotRecordMessage(f)
                                                         : NotRecordText(f.path));
        one = 1;
      } else {
        const std::string folder = RecordFolder(i + 1);
        if (const vek::Status s = VEKMakeFolders((out_ + "/" + folder).c_str()); !s.ok()) {
          progress.Clear();
          return Fail(1, out_ + "/" + folder, "cannot be made: " + s.message());
        }
        entry.href = folder + "/index.html";
        progress.Clear();
        one = WriteRecordPages(f.path, f.path, out_ + "/" + folder,
                               {"../index.html", "All records"}, &entry);
        if (one == 1 && entry.state.empty()) return 1;  // an output that cannot be written
      }
      if (one == 1) worst = 1;
      if (one == 3 && worst == 0) worst = 3;
      entries.push_back(std::move(entry));
    }
    progress.Clear();
    VEKNewFile index;
    const std::string index_path = out_ + "/index.html";
    vek::Status written = index.Create(index_path.c_str());
    if (written.ok()) written = index.Write(textform::SuiteIndexHtml(in_, entries));
    if (written.ok()) written = index.Close();
    if (!written.ok()) return Fail(1, index_path, "cannot be written: " + written.message());
    if (worst != 0) return worst;
    return found.empty() ? 4 : 0;
  }

  // The pages of one record into folder; its state and counts in *entry.
  // 1 with entry->state empty when a page cannot be written.
  int WriteRecordPages(const std::string& record, const std::string& name,
                       const std::string& folder, std::pair<std::string, std::string> up,
                       textform::SuiteEntry* entry, ByteProgress* bytes = nullptr) {
    textform::PagedOptions options;
    options.page_size = page_size_;
    // Paged, every transaction is shown unless --limit says otherwise; one
    // page (--page-size 0) keeps the page's usual limit.
    options.limit = limit_option_->count() != 0 ? limit_ : page_size_ == 0 ? limit_ : 0;
    options.up_href = std::move(up.first);
    options.up_text = std::move(up.second);
    FolderFiles files(folder);
    const textform::PagedView view =
        textform::ViewRecordHtmlPages(record.c_str(), name, files, options);
    if (bytes != nullptr) bytes->Stop();
    if (!view.write_error.empty()) return Fail(1, folder + "/" + view.write_error, "cannot be written");
    entry->transactions = view.transactions;
    entry->interactions = view.interactions;
    entry->pages = view.pages;
    switch (view.dump.status) {
      case textform::DumpResult::kDone:
        entry->state = "complete";
        return 0;
      case textform::DumpResult::kDamaged:
        entry->state = "damaged";
        entry->detail = view.dump.message;
        SayError(record, view.dump.message);
        return 3;
      default:
        entry->state = "cannot be read";
        entry->detail = view.dump.message;
        entry->href.clear();
        SayError(record, view.dump.message);
        return 1;
    }
  }

  std::string out_;
  CLI::Option* limit_option_ = nullptr;
  std::uint64_t limit_ = textform::kDefaultHtmlLimit;
  std::uint64_t page_size_ = textform::kDefaultHtmlPageSize;
  CLI::Option* page_size_option_ = nullptr;
};

}  // namespace

std::unique_ptr<Command> MakeDumpCommand() { return std::make_unique<DumpCommand>(); }

}  // namespace vek::suite
