// A record as one HTML page to read in a browser: its header, then its
// transactions as the groups of rows of one table, an interaction a row
// (ident, path, event, its data items with number, type and value), each
// row with its anchor "tN-iK" (interaction K of transaction N) and the first
// row of each ident with "id-IDENT" (its letters and digits, every other
// byte as _XX). Above the table, a filter box keeps the rows that hold what
// is typed. The page is self-contained (its style inline, one inline script
// of ours, the filter's, which holds no data; no outside file, links only
// within the page; its content security policy allows that script alone,
// by its hash, and no load) and every text
// of the record is escaped: markup, quotes and ampersands show as
// themselves; control characters, bytes that are not UTF-8 and the
// invisible characters that reorder or hide text (bidirectional controls,
// zero-width ones) show as marked escapes such as \x01 or U+202E. Texts
// longer than a few thousand bytes are cut, with the number of bytes left
// out.
//
// Only the first limit transactions (blocks after the header) are shown,
// and of them only the first page_size interactions; the rest are counted
// and said in a note, so that the page of a large record stays small
// however its interactions fall into transactions. It is written as it is made, one block at a time.
#ifndef VEK_TEXTFORM_HTMLVIEW_H_
#define VEK_TEXTFORM_HTMLVIEW_H_

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "textform/RecordBlocks.h"

namespace vek::textform {

// The transactions and the interactions a page shows unless told
// otherwise.
constexpr std::uint64_t kDefaultHtmlLimit = 1000;
constexpr std::uint64_t kDefaultHtmlPageSize = 10000;

// Prints the page of the record file at path on out; name is the record's
// name as the page shows it. limit 0 shows every transaction, page_size 0
// every interaction of those shown. Damage: the
// page shows the blocks before it and says where it is. Write errors on out
// are left to the caller (ferror).
DumpResult ViewRecordHtml(const char* path, std::string_view name, std::FILE* out,
                          std::uint64_t limit, std::uint64_t page_size);

// The paged view: the same page cut into pages of page_size rows at most
// (interactions, and the rows of blocks and blocs shown as bytes), each a
// file of its own, "index.html" for the first (HtmlPageName), with links
// to the previous and the next page and to "contents.html", written last,
// which lists every page with the transactions it holds. A transaction
// that does not fit goes on, "continued", on the next page. An anchor
// (#tN-iK, #tN, #id-IDENT) that names a row of another page leads there:
// the pages' script follows the links of the contents page (tN-iK, tN) or
// of the next pages (id-IDENT, the first row of the ident on each page).
//
// The files are made one at a time through HtmlFiles, which says where
// they go.
class HtmlFiles {
 public:
  virtual ~HtmlFiles() = default;
  // Makes the file name (never over an existing one) and makes it the one
  // written. False with the reason in *error.
  virtual bool Open(const std::string& name, std::string* error) = 0;
  virtual bool Write(std::string_view bytes, std::string* error) = 0;
  virtual bool Close(std::string* error) = 0;
};

// "index.html" for page 1, "page-0002.html", ... "page-10000.html" for the
// others.
std::string HtmlPageName(std::uint64_t page);
constexpr const char* kHtmlContentsName = "contents.html";

// What a paged view made and read.
struct PagedView {
  DumpResult dump;
  std::string write_error;  // a file that could not be written: its name and why
  std::uint64_t pages = 0;
  std::uint64_t transactions = 0;  // blocks after the header, all read
  std::uint64_t interactions = 0;  // of the transactions shown
};

struct PagedOptions {
  std::uint64_t limit = 0;       // transactions shown (0: all)
  std::uint64_t page_size = 0;   // rows a page (0: one page)
  // A link from every page back up, with its text ("../index.html",
  // "All records"); none when empty.
  std::string up_href;
  std::string up_text;
};

PagedView ViewRecordHtmlPages(const char* path, std::string_view name, HtmlFiles& files,
                              const PagedOptions& options);

// A page of the records of a suite: for each, its name (a link to its
// pages), its state and counts.
struct SuiteEntry {
  std::string name;
  std::string href;   // empty: no pages (a file that could not be read)
  std::string state;  // "complete", "damaged", "not a record", "cannot be read"
  std::string detail; // where the damage is, or why it cannot be read
  std::uint64_t transactions = 0;
  std::uint64_t interactions = 0;
  std::uint64_t pages = 0;
};
std::string SuiteIndexHtml(std::string_view suite, const std::vector<SuiteEntry>& records);

// For other pages of the same look and rules (vekrec diff --html).
// A record's text as the page's text: escaped, marked and cut as the
// page's texts are; a path breaks after its '/'.
void AppendHtmlText(std::string* out, std::string_view bytes, bool path = false);
// The page up to its body's content: the policy (which allows the filter
// box's script), the style and extra_style, the title, then <h1> heading,
// itself HTML, and the filter box. The rows of its table are filtered as
// those of a record's page: "tbody tr[id]".
void AppendHtmlPageStart(std::string* out, std::string_view title, std::string_view heading,
                         std::string_view extra_style);
// The filter box's script and the end of the page.
void AppendHtmlPageEnd(std::string* out);

}  // namespace vek::textform

#endif  // VEK_TEXTFORM_HTMLVIEW_H_
