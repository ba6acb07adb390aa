// vekrec dump --html through the program, the page opened in a real
// headless browser: the DOM it builds holds every ident of the record, the
// hostile ones as text (no element of theirs), and nothing goes wrong on
// its console. Where no browser is installed the browser part is skipped
// and says so; a browser that is installed but does not start fails.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "tests/suite/SuiteRun.h"
#include "tests/support/RecordFixture.h"

namespace vektest {
namespace {

// The record's idents, each with the text the DOM shows it as, serialized
// as the browser dumps it (&, < and > escaped in text, quotes not).
struct Ident {
  std::string bytes;
  std::string dom;
};

std::vector<Ident> Idents() {
  return {
      {"M1", "M1"},
      {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
      {"<img src=x onerror=alert(2)>", "&lt;img src=x onerror=alert(2)&gt;"},
      {"a&b\"c'd", "a&amp;b\"c'd"},
      {"tab\there", "tab<span class=\"e\">\\x09</span>here"},
      {std::string("nul\0end", 7), "nul<span class=\"e\">\\x00</span>end"},
      {"\xE9l\xE8ve", "<span class=\"e\">\\xE9</span>l<span class=\"e\">\\xE8</span>ve"},
      {"left\xE2\x80\xAEright", "left<span class=\"e\">U+202E</span>right"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"", "<span class=\"e\">(empty)</span>"},
  };
}

void WriteHostileRecord(const std::string& path) {
  RecordBuilder r;
  r.Header();
  for (const Ident& i : Idents())
    r.Transaction({{i.bytes, "Main/</td></tr></table><b>bold</b>", "Click",
                    {CharItem("</li><script>alert(3)</script>"), IntItem(-42), DoubleItem(0.5),
                     RawItem(3, "\x01\x02"), UCharItem("\xFF")}}});
  r.WriteTo(path);
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The browser on PATH, or empty.
std::string Browser() {
  for (const char* name : {"chromium", "chromium-browser"})
    if (std::string p = FindProgram(name); !p.empty()) return p;
  return {};
}

// The DOM of the page as the browser builds it, and what it logged.
RunResult DumpDom(const std::string& browser, const ScratchDir& dir, const std::string& page) {
  std::vector<std::string> argv{browser, "--headless", "--disable-gpu", "--no-first-run",
                                "--user-data-dir=" + dir / "profile", "--enable-logging=stderr",
                                "--v=0", "--dump-dom", "file://" + page};
  // The browser's sandbox refuses to run as root; CI runs as root.
  if (geteuid() == 0) argv.insert(argv.begin() + 1, "--no-sandbox");
  return RunProgram(argv, dir.path());
}

// What every page holds, read from its text: nothing of the record is
// markup.
TEST(HtmlView, EveryTextEscaped) {
  ScratchDir dir;
  WriteHostileRecord(dir / "hostile.rec");
  const RunResult page = RunVekrec({"dump", "--html", "hostile.rec"}, dir.path());
  ASSERT_EQ(page.status, 0) << page.err;
  EXPECT_EQ(page.out.rfind("<!DOCTYPE html>\n", 0), 0u);
  // One script, the filter box's, at the end; none from the record.
  EXPECT_EQ(Count(page.out, "<script"), 1u);
  EXPECT_EQ(page.out.find("<script>(function(){"), page.out.rfind("<script"));
  EXPECT_EQ(page.out.find("<img"), std::string::npos);
  EXPECT_EQ(page.out.find("<b>"), std::string::npos);
  EXPECT_NE(page.out.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
  EXPECT_NE(page.out.find("Content-Security-Policy"), std::string::npos);
  // Self-contained: no outside file or address; the links lead within the
  // page.
  for (const char* outside : {" src=\"", "http:", "https:", "url("})
    EXPECT_EQ(page.out.find(outside), std::string::npos) << outside;
  for (std::size_t at = page.out.find(" href=\""); at != std::string::npos;
       at = page.out.find(" href=\"", at + 1))
    EXPECT_EQ(page.out.compare(at, 8, " href=\"#"), 0) << page.out.substr(at, 40);
}

TEST(HtmlView, ABrowserShowsEveryIdent) {
  const std::string browser = Browser();
  if (browser.empty())
    GTEST_SKIP() << "no browser installed (chromium or chromium-browser on PATH): "
                    "the page is not opened";
  ScratchDir dir;
  WriteHostileRecord(dir / "hostile.rec");
  const RunResult page = RunVekrec({"dump", "--html", "hostile.rec"}, dir.path());
  ASSERT_EQ(page.status, 0) << page.err;
  WriteFile(dir / "view.html", page.out);

  const RunResult dom = DumpDom(browser, dir, dir / "view.html");
  ASSERT_EQ(dom.status, 0) << browser << " did not start:\n" << dom.err;
  ASSERT_NE(dom.out.find("</html>"), std::string::npos) << browser << " gave no DOM:\n" << dom.err;
  for (const Ident& i : Idents()) {
    SCOPED_TRACE(i.dom);
    EXPECT_NE(dom.out.find("\">" + i.dom + "</a></td><td class=\"p\">"), std::string::npos);
  }
  EXPECT_EQ(Count(dom.out, "<script"), 1u);
  EXPECT_EQ(dom.out.find("<img"), std::string::npos);
  EXPECT_EQ(dom.out.find("<b>"), std::string::npos);
  EXPECT_NE(dom.out.find("&lt;/li&gt;&lt;script&gt;alert(3)&lt;/script&gt;"), std::string::npos);
  EXPECT_NE(dom.out.find("All 10 transactions shown, 10 interactions."), std::string::npos);
  // Nothing on the page's console: no script error, no load refused.
  for (const char* word : {"Uncaught", "CONSOLE", "Refused to"})
    EXPECT_EQ(dom.err.find(word), std::string::npos) << word << "\n" << dom.err;
}

// A record name with a control, a C1 control, markup and a byte that is
// not UTF-8: the heading marks them, the title (which holds text alone)
// shows the marks' texts, and no escape markup shows as text in it.
TEST(HtmlView, TheTitleShowsNoMarkup) {
  ScratchDir dir;
  const std::string name = "a\x01" "b\xC2\x9B" "c<i>\xE9.rec";
  WriteSmallRecord(dir / name);
  const RunResult page = RunVekrec({"dump", "--html", name}, dir.path());
  ASSERT_EQ(page.status, 0) << page.err;
  const std::string title = "<title>a\\x01bU+009Bc&lt;i&gt;\\xE9.rec</title>";
  EXPECT_NE(page.out.find(title), std::string::npos) << page.out.substr(0, 600);
  EXPECT_NE(page.out.find("<h1>Record a<span class=\"e\">\\x01</span>b<span "
                          "class=\"e\">U+009B</span>c&lt;i&gt;<span class=\"e\">\\xE9</span>.rec</h1>"),
            std::string::npos);

  const std::string browser = Browser();
  if (browser.empty()) GTEST_SKIP() << "no browser installed: the page is not opened";
  WriteFile(dir / "view.html", page.out);
  const RunResult dom = DumpDom(browser, dir, dir / "view.html");
  ASSERT_EQ(dom.status, 0) << browser << " did not start:\n" << dom.err;
  // The browser's title is the text above, with no element or markup.
  EXPECT_NE(dom.out.find(title), std::string::npos) << dom.out.substr(0, 600);
}

// A large record: the first N transactions, and a note of how many were
// left out.
TEST(HtmlView, LimitLeavesTransactionsOutAndSaysSo) {
  ScratchDir dir;
  RecordBuilder r;
  r.Header();
  for (int t = 1; t <= 5; ++t) r.Transaction({{"I" + std::to_string(t), "P", "E", {}}});
  r.WriteTo(dir / "five.rec");
  const RunResult page = RunVekrec({"dump", "--html", "--limit", "2", "five.rec"}, dir.path());
  ASSERT_EQ(page.status, 0) << page.err;
  EXPECT_NE(page.out.find("<tbody id=\"t2\">"), std::string::npos);
  EXPECT_EQ(page.out.find("<tbody id=\"t3\">"), std::string::npos);
  EXPECT_NE(page.out.find("The first 2 transactions of 5 shown (2 interactions); 3 left out."),
            std::string::npos)
      << page.out;
  const RunResult all = RunVekrec({"dump", "--html", "--limit", "0", "five.rec"}, dir.path());
  EXPECT_NE(all.out.find("All 5 transactions shown, 5 interactions."), std::string::npos);

  const std::string browser = Browser();
  if (browser.empty()) GTEST_SKIP() << "no browser installed: the page is not opened";
  WriteFile(dir / "view.html", page.out);
  const RunResult dom = DumpDom(browser, dir, dir / "view.html");
  ASSERT_EQ(dom.status, 0) << browser << " did not start:\n" << dom.err;
  EXPECT_NE(dom.out.find("<a href=\"#t2-i1\">I2</a></td>"), std::string::npos) << dom.out;
  EXPECT_EQ(dom.out.find(">I3</a></td>"), std::string::npos);
  EXPECT_NE(dom.out.find("3 left out."), std::string::npos);
}

// A damaged record: the page of what came before, status 3, the damage said
// on the page and on standard error.
TEST(HtmlView, DamagedRecord) {
  ScratchDir dir;
  RecordBuilder r;
  r.Header().Transaction({{"I1", "P", "E", {}}}).Transaction({{"I2", "P", "E", {}}});
  WriteFile(dir / "cut.rec", r.Bytes().substr(0, r.Bytes().size() - 3));
  const RunResult page = RunVekrec({"dump", "--html", "cut.rec"}, dir.path());
  EXPECT_EQ(page.status, 3);
  EXPECT_NE(page.err.find("cut.rec: damaged at block 3"), std::string::npos) << page.err;
  EXPECT_NE(page.out.find("<a href=\"#t1-i1\">I1</a></td>"), std::string::npos);
  EXPECT_NE(page.out.find("The record is damaged at block 3"), std::string::npos) << page.out;
  EXPECT_NE(page.out.find("</html>\n"), std::string::npos);
}

// The validator the set-up script's test group installs into the tree
// (.cache/npm), or one on PATH; empty when there is none.
std::string HtmlValidator() {
  const std::string in_tree = std::string(VEK_SOURCE_DIR) + "/.cache/npm/node_modules/.bin/html-validate";
  if (PathExists(in_tree)) return in_tree;
  return FindProgram("html-validate");
}

// The ids of a page and the targets of its links within it.
struct Anchors {
  std::map<std::string, int> ids;  // id and how many elements have it
  std::vector<std::string> links;
};
Anchors AnchorsOf(const std::string& html) {
  Anchors a;
  static const std::regex id(" id=\"([^\"]*)\"");
  static const std::regex href(" href=\"#([^\"]*)\"");
  for (std::sregex_iterator m(html.begin(), html.end(), id), end; m != end; ++m)
    ++a.ids[(*m)[1]];
  for (std::sregex_iterator m(html.begin(), html.end(), href), end; m != end; ++m)
    a.links.push_back((*m)[1]);
  return a;
}

// --page-size: the first N interactions, wherever they fall, and a note of
// what was left out; --limit 0 alone shows everything.
TEST(HtmlView, PageSizeCutsInsideTransactionsAndSaysSo) {
  ScratchDir dir;
  RecordBuilder r;
  r.Header();
  for (int t = 1; t <= 3; ++t) {
    std::vector<Interaction> four;
    for (int i = 1; i <= 4; ++i) four.push_back({"I" + std::to_string(t) + std::to_string(i), "P", "E", {}});
    r.Transaction(four);
  }
  r.WriteTo(dir / "twelve.rec");
  const struct {
    std::vector<std::string> options;
    const char* last_row;   // the last row shown
    const char* first_out;  // the first row left out, or null
    const char* note;
  } cases[] = {
      {{"--page-size", "6"}, "t2-i2", "t2-i3",
       "This page shows the first 6 interactions, as many as a page holds (--page-size 6); 6 "
       "more of the first 3 transactions are left out. A larger --page-size shows more; "
       "--page-size 0 --limit 0 all."},
      {{"--page-size", "5", "--limit", "2"}, "t2-i1", "t2-i2",
       "This page shows the first 5 interactions, as many as a page holds (--page-size 5); 3 "
       "more of the first 2 transactions are left out, and 1 transaction after them (--limit "
       "2)."},
      {{"--page-size", "8"}, "t2-i4", "t3-i1", "(--page-size 8); 4 more of the first 3"},
      {{"--page-size", "12"}, "t3-i4", nullptr, "All 3 transactions shown, 12 interactions."},
      {{"--page-size", "0"}, "t3-i4", nullptr, "All 3 transactions shown, 12 interactions."},
      {{"--limit", "0"}, "t3-i4", nullptr, "All 3 transactions shown, 12 interactions."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.note);
    std::vector<std::string> args = {"dump", "--html"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back("twelve.rec");
    const RunResult page = RunVekrec(args, dir.path());
    ASSERT_EQ(page.status, 0) << page.err;
    EXPECT_NE(page.out.find(std::string("<tr id=\"") + c.last_row + "\">"), std::string::npos);
    if (c.first_out != nullptr) {
      EXPECT_EQ(page.out.find(std::string("<tr id=\"") + c.first_out + "\">"), std::string::npos);
    }
    EXPECT_NE(page.out.find(c.note), std::string::npos) << page.out;
  }
  EXPECT_EQ(RunVekrec({"dump", "--page-size", "3", "twelve.rec"}, dir.path()).status, 2);
}

// The filter box on a record of 10,000 interactions, filled from the
// page's address: the rows whose ident, path, event or value hold the text
// stay, the others and the transactions left empty are hidden; the browser
// runs the script (its hash is the one the page's policy allows) with no
// console message.
TEST(HtmlView, FilterBoxKeepsTheMatchingRows) {
  const std::string browser = Browser();
  if (browser.empty()) GTEST_SKIP() << "no browser installed: the page is not opened";
  ScratchDir dir;
  RecordBuilder r;
  r.Header();
  for (int t = 0; t < 1000; ++t) {
    std::vector<Interaction> ten;
    for (int i = 0; i < 10; ++i) {
      const int n = t * 10 + i;
      ten.push_back({"I" + std::to_string(n), i == 3 ? "Main/Dialog/OK" : "Main/Field" + std::to_string(i),
                     i == 7 ? "Close" : "Click", {CharItem(n == 4242 ? "needle" : "hay")}});
    }
    r.Transaction(ten);
  }
  r.WriteTo(dir / "big.rec");
  const RunResult page = RunVekrec({"dump", "--html", "big.rec"}, dir.path());
  ASSERT_EQ(page.status, 0) << page.err;
  ASSERT_NE(page.out.find("All 1000 transactions shown, 10000 interactions."), std::string::npos);
  WriteFile(dir / "view.html", page.out);
  const struct {
    const char* filter;
    std::size_t rows;   // rows shown
    std::size_t groups; // transactions shown
  } cases[] = {
      {"needle", 1, 1},               // a value
      {"dialog/ok", 1000, 1000},      // a path, any case
      {"close", 1000, 1000},          // an event
      {"I4242", 1, 1},                // an ident
      {"I999", 11, 2},                // I999 and I9990..I9999
      {"nothing-like-it", 0, 0},
      {"", 10000, 1000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.filter);
    ScratchDir profile;
    std::vector<std::string> argv{browser, "--headless", "--disable-gpu", "--no-first-run",
                                  "--user-data-dir=" + profile / "p", "--enable-logging=stderr",
                                  "--v=0", "--dump-dom",
                                  "file://" + dir / "view.html" + "?filter=" + c.filter};
    if (geteuid() == 0) argv.insert(argv.begin() + 1, "--no-sandbox");
    const RunResult dom = RunProgram(argv, dir.path());
    ASSERT_EQ(dom.status, 0) << dom.err;
    EXPECT_EQ(Count(dom.out, "<tr id=\"") - Count(dom.out, "\" hidden=\"\"><td"), c.rows);
    EXPECT_EQ(Count(dom.out, "<tbody id=\"") - Count(dom.out, "\" hidden=\"\"><tr class=\"g\""),
              c.groups);
    for (const char* word : {"Uncaught", "CONSOLE", "Refused to"})
      EXPECT_EQ(dom.err.find(word), std::string::npos) << word << "\n" << dom.err;
  }
}

// Every kind of page passes the validator's recommended rules: a plain
// record, one of hostile texts, a page cut by --limit, a damaged record,
// the pages of --out and a site's index.
TEST(HtmlView, EveryPagePassesTheValidator) {
  const std::string validator = HtmlValidator();
  if (validator.empty())
    GTEST_SKIP() << "html-validate is not installed (./setup test installs it into .cache/npm)";
  ScratchDir dir;
  WriteHostileRecord(dir / "hostile.rec");
  RecordBuilder five;
  five.Header();
  for (int t = 1; t <= 5; ++t) five.Transaction({{"I" + std::to_string(t), "P/Q", "E", {}}});
  five.WriteTo(dir / "five.rec");
  WriteFile(dir / "cut.rec", five.Bytes().substr(0, five.Bytes().size() - 3));
  WriteFile(dir / ".htmlvalidate.json", "{\"extends\": [\"html-validate:recommended\"]}\n");
  const std::vector<std::vector<std::string>> pages = {
      {"dump", "--html", "hostile.rec"},
      {"dump", "--html", "five.rec"},
      {"dump", "--html", "--limit", "2", "five.rec"},
      {"dump", "--html", "cut.rec"},
      {"dump", "--html", "--page-size", "3", "five.rec"},
  };
  std::vector<std::string> argv = {validator, "--config", dir / ".htmlvalidate.json"};
  for (std::size_t k = 0; k < pages.size(); ++k) {
    const RunResult page = RunVekrec(pages[k], dir.path());
    ASSERT_NE(page.out.find("</html>"), std::string::npos) << page.err;
    const std::string file = dir / ("page" + std::to_string(k) + ".html");
    WriteFile(file, page.out);
    argv.push_back(file);
  }
  // The pages of --out: paged pages, the contents page, and a site's index
  // over records hostile, damaged and plain.
  ASSERT_EQ(RunVekrec({"dump", "--html", "--page-size", "2", "--out", "paged", "five.rec"}, dir.path())
                .status,
            0);
  ASSERT_EQ(RunVekrec({"dump", "--html", "--page-size", "2", "--out", "site", "."}, dir.path()).status,
            3);
  for (const char* file : {"paged/index.html", "paged/page-0002.html", "paged/page-0003.html",
                           "paged/contents.html", "site/index.html", "site/r0001/index.html",
                           "site/r0002/page-0002.html", "site/r0003/contents.html"}) {
    ASSERT_TRUE(PathExists(dir / file)) << file;
    argv.push_back(dir / file);
  }
  const RunResult checked = RunProgram(argv, dir.path());
  EXPECT_EQ(checked.status, 0) << checked.out << checked.err;
}

// An anchor a row, "#tN-iK" (interaction K of transaction N), one an
// ident on its first row, every ident a link to its row, and every link
// leading to an element of the page as the browser builds it.
TEST(HtmlView, AnchorsForInteractionsAndIdents) {
  ScratchDir dir;
  RecordBuilder r;
  r.Header()
      .Transaction({{"I000001", "Main/Dialog/OK", "Click", {}}, {"A b", "Main", "Open", {}}})
      .Transaction({{"I000002", "Main", "Close", {}}, {"I000001", "Main/Dialog/OK", "Click", {}},
                    {"I000003", "Main/Dialog", "Close", {}}});
  r.WriteTo(dir / "two.rec");
  const RunResult page = RunVekrec({"dump", "--html", "two.rec"}, dir.path());
  ASSERT_EQ(page.status, 0) << page.err;
  const Anchors a = AnchorsOf(page.out);
  for (const char* id : {"t1", "t2", "t1-i1", "t1-i2", "t2-i1", "t2-i2", "t2-i3", "id-I000001",
                         "id-A_20b", "id-I000002", "id-I000003"}) {
    SCOPED_TRACE(id);
    ASSERT_EQ(a.ids.count(id), 1u);
    EXPECT_EQ(a.ids.at(id), 1);  // an ident's anchor is on its first row only
  }
  EXPECT_NE(page.out.find("<tr id=\"t1-i1\"><td class=\"id\" id=\"id-I000001\">"
                          "<a href=\"#t1-i1\">I000001</a></td>"
                          "<td class=\"p\">Main/<wbr>Dialog/<wbr>OK</td>"),
            std::string::npos)
      << page.out;
  EXPECT_NE(page.out.find("<tr id=\"t2-i2\"><td class=\"id\"><a href=\"#t2-i2\">I000001</a>"),
            std::string::npos);
  EXPECT_EQ(a.links.size(), 5u);

  const std::string browser = Browser();
  if (browser.empty()) GTEST_SKIP() << "no browser installed: the page is not opened";
  WriteFile(dir / "view.html", page.out);
  const RunResult dom = DumpDom(browser, dir, dir / "view.html");
  ASSERT_EQ(dom.status, 0) << browser << " did not start:\n" << dom.err;
  const Anchors in_dom = AnchorsOf(dom.out);
  EXPECT_EQ(in_dom.links.size(), 5u);
  for (const std::string& link : in_dom.links) EXPECT_EQ(in_dom.ids.count(link), 1u) << link;
  for (const char* word : {"Uncaught", "CONSOLE", "Refused to"})
    EXPECT_EQ(dom.err.find(word), std::string::npos) << word << "\n" << dom.err;
}


// Three transactions of four interactions, idents I11 ... I34 (transaction,
// interaction), the ident "again" in the first and the last.
void WriteTwelve(const std::string& path) {
  RecordBuilder r;
  r.Header();
  for (int t = 1; t <= 3; ++t) {
    std::vector<Interaction> four;
    for (int i = 1; i <= 4; ++i)
      four.push_back({(t != 2 && i == 4) ? std::string("again")
                                         : "I" + std::to_string(t) + std::to_string(i),
                      "P", "E", {}});
    r.Transaction(four);
  }
  r.WriteTo(path);
}

// The ids of the rows ("tN-iK") of a page, in order.
std::vector<std::string> RowsOf(const std::string& html) {
  std::vector<std::string> rows;
  static const std::regex row("<tr id=\"(t[0-9]+-i[0-9]+)\"");
  for (std::sregex_iterator m(html.begin(), html.end(), row), end; m != end; ++m)
    rows.push_back((*m)[1]);
  return rows;
}

// The DOM of the page the browser ends on, once its script has run (and
// led on, for an anchor of another page).
RunResult DumpDomAt(const std::string& browser, const ScratchDir& dir, const std::string& url) {
  ScratchDir profile;
  std::vector<std::string> argv{browser, "--headless", "--disable-gpu", "--no-first-run",
                                "--user-data-dir=" + profile / "p", "--enable-logging=stderr",
                                "--v=0", "--virtual-time-budget=5000", "--dump-dom", url};
  if (geteuid() == 0) argv.insert(argv.begin() + 1, "--no-sandbox");
  return RunProgram(argv, dir.path());
}

// --page-size with --out: pages of N rows in the folder, a transaction that
// does not fit goes on on the next page, every page links to the previous
// and the next one and to the contents page, which lists them all.
TEST(HtmlPages, PagesIntoAFolderWithLinks) {
  ScratchDir dir;
  WriteTwelve(dir / "twelve.rec");
  const RunResult run =
      RunVekrec({"dump", "--html", "--page-size", "5", "--out", "site", "twelve.rec"}, dir.path());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(ListDir(dir / "site"),
            (std::vector<std::string>{"contents.html", "index.html", "page-0002.html",
                                      "page-0003.html"}));
  const struct {
    const char* file;
    std::vector<std::string> rows;
    const char* prev;  // the previous page's file, or null
    const char* next;
    const char* note;
  } pages[] = {
      {"index.html", {"t1-i1", "t1-i2", "t1-i3", "t1-i4", "t2-i1"}, nullptr, "page-0002.html",
       "Page 1: transactions 1 to 2, interactions 1 to 5; the next page goes on."},
      {"page-0002.html", {"t2-i2", "t2-i3", "t2-i4", "t3-i1", "t3-i2"}, "index.html",
       "page-0003.html",
       "Page 2: transactions 2 (continued) to 3, interactions 6 to 10; the next page goes on."},
      {"page-0003.html", {"t3-i3", "t3-i4"}, "page-0002.html", nullptr,
       "Page 3: transaction 3 (continued), interactions 11 to 12, the last page."},
  };
  for (const auto& p : pages) {
    SCOPED_TRACE(p.file);
    const std::string html = ReadFile(dir / (std::string("site/") + p.file));
    EXPECT_EQ(RowsOf(html), p.rows);
    EXPECT_NE(html.find(p.note), std::string::npos) << html;
    EXPECT_EQ(html.find("<a rel=\"prev\" href=\"") != std::string::npos, p.prev != nullptr);
    if (p.prev != nullptr) {
      EXPECT_NE(html.find(std::string("<a rel=\"prev\" href=\"") + p.prev + "\">"), std::string::npos);
    }
    EXPECT_EQ(html.find("<a rel=\"next\" href=\"") != std::string::npos, p.next != nullptr);
    if (p.next != nullptr) {
      EXPECT_NE(html.find(std::string("<a rel=\"next\" href=\"") + p.next + "\">"), std::string::npos);
    }
    EXPECT_NE(html.find("<a id=\"all-pages\" href=\"contents.html\">"), std::string::npos);
    EXPECT_EQ(Count(html, "<script"), 1u);
    EXPECT_EQ(html.rfind("</html>\n"), html.size() - 8);
  }
  // The header on the first page only; a transaction cut by the page goes
  // on under a head of its own, its anchor where it starts; an ident's
  // anchor on its first row of each page.
  EXPECT_NE(ReadFile(dir / "site/index.html").find("<h2>Header</h2>"), std::string::npos);
  const std::string second = ReadFile(dir / "site/page-0002.html");
  EXPECT_EQ(second.find("<h2>Header</h2>"), std::string::npos);
  EXPECT_NE(second.find("Transaction 2, continued</th>"), std::string::npos);
  EXPECT_EQ(second.find("<tbody id=\"t2\""), std::string::npos);
  EXPECT_NE(second.find("<tbody id=\"t3\""), std::string::npos);
  EXPECT_EQ(Count(ReadFile(dir / "site/index.html"), "id=\"id-again\""), 1u);
  EXPECT_EQ(Count(ReadFile(dir / "site/page-0003.html"), "id=\"id-again\""), 1u);
  const std::string contents = ReadFile(dir / "site/contents.html");
  EXPECT_NE(contents.find("3 pages of 3 transactions, 12 interactions (--page-size 5 rows a page)."),
            std::string::npos)
      << contents;
  EXPECT_NE(contents.find("<li><a href=\"page-0002.html\" data-first=\"2-2\" data-last=\"3-2\">"
                          "Page 2</a>: transactions 2 (continued) to 3, interactions 6 to 10</li>"),
            std::string::npos)
      << contents;

  // --limit still cuts, and the last page says so; page sizes that fall on
  // a transaction's end, or hold the record.
  const struct {
    std::vector<std::string> options;
    std::vector<std::string> files;
    const char* last_note;
  } cases[] = {
      {{"--page-size", "4"}, {"index.html", "page-0002.html", "page-0003.html"},
       "Page 3: transaction 3, interactions 9 to 12, the last page."},
      {{"--page-size", "4", "--limit", "2"}, {"index.html", "page-0002.html"},
       "Page 2: transaction 2, interactions 5 to 8, the last page. 1 transaction after them left "
       "out (--limit 2): --limit 0 shows all."},
      {{}, {"index.html"}, "Page 1: transactions 1 to 3, interactions 1 to 12, the last page."},
      {{"--page-size", "0"}, {"index.html"}, "Page 1: transactions 1 to 3, interactions 1 to 12"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.last_note);
    const std::string out = "out" + std::to_string(++n);
    std::vector<std::string> args = {"dump", "--html", "--out", out};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back("twelve.rec");
    const RunResult r = RunVekrec(args, dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> files = c.files;
    files.insert(files.begin(), "contents.html");
    EXPECT_EQ(ListDir(dir / out), files);
    EXPECT_NE(ReadFile(dir / (out + "/" + c.files.back())).find(c.last_note), std::string::npos);
  }
}

// Nothing is ever written over: a folder that holds a name the pages take,
// or a path that is not a folder, refuses the run before anything is
// made; other files of the folder stay as they are.
TEST(HtmlPages, NeverOverAnExistingFile) {
  ScratchDir dir;
  WriteTwelve(dir / "twelve.rec");
  ASSERT_EQ(RunVekrec({"dump", "--html", "--page-size", "5", "--out", "site", "twelve.rec"}, dir.path())
                .status,
            0);
  const std::string before = ReadFile(dir / "site/index.html");
  const RunResult again =
      RunVekrec({"dump", "--html", "--page-size", "5", "--out", "site", "twelve.rec"}, dir.path());
  EXPECT_EQ(again.status, 2);
  EXPECT_NE(again.err.find("exists and is never overwritten"), std::string::npos) << again.err;
  EXPECT_EQ(ReadFile(dir / "site/index.html"), before);
  for (const char* taken : {"index.html", "contents.html", "page-0007.html"}) {
    SCOPED_TRACE(taken);
    ScratchDir out;
    WriteFile(out / taken, "mine");
    WriteFile(out / "notes.txt", "mine too");
    const RunResult r = RunVekrec({"dump", "--html", "--out", out.path(), "twelve.rec"}, dir.path());
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(ReadFile(out / taken), "mine");
    EXPECT_EQ(ListDir(out.path()).size(), 2u);
  }
  // A folder of other files is fine: the pages go beside them.
  std::filesystem::create_directories(dir / "other");
  WriteFile(dir / "other/notes.txt", "mine");
  EXPECT_EQ(RunVekrec({"dump", "--html", "--out", "other", "twelve.rec"}, dir.path()).status, 0);
  EXPECT_EQ(ReadFile(dir / "other/notes.txt"), "mine");
  WriteFile(dir / "file", "x");
  EXPECT_EQ(RunVekrec({"dump", "--html", "--out", "file", "twelve.rec"}, dir.path()).status, 2);
  EXPECT_EQ(RunVekrec({"dump", "--out", "x", "twelve.rec"}, dir.path()).status, 2);
  EXPECT_FALSE(PathExists(dir / "x"));
}

// In a browser: the next links lead through every page to the last, and
// an anchor of a row on another page, given to any page or to the
// contents page, ends on the page that holds it; no console message.
TEST(HtmlPages, LinksAndAnchorsLeadAcrossPages) {
  const std::string browser = Browser();
  if (browser.empty()) GTEST_SKIP() << "no browser installed: the pages are not opened";
  ScratchDir dir;
  WriteTwelve(dir / "twelve.rec");
  ASSERT_EQ(RunVekrec({"dump", "--html", "--page-size", "5", "--out", "site", "twelve.rec"}, dir.path())
                .status,
            0);
  const std::string site = "file://" + dir / "site/";
  // Following rel=next from the first page, as the browser reads it.
  std::vector<std::string> visited;
  for (std::string page = "index.html"; !page.empty() && visited.size() < 5;) {
    visited.push_back(page);
    const RunResult dom = DumpDomAt(browser, dir, site + page);
    ASSERT_EQ(dom.status, 0) << dom.err;
    static const std::regex next("<a rel=\"next\" href=\"([^\"]+)\">");
    std::smatch m;
    page = std::regex_search(dom.out, m, next) ? m[1].str() : "";
  }
  EXPECT_EQ(visited, (std::vector<std::string>{"index.html", "page-0002.html", "page-0003.html"}));
  const struct {
    const char* url;     // below the site
    const char* anchor;  // the element it ends on
    const char* note;    // of the page it ends on
  } cases[] = {
      {"index.html#t3-i4", "t3-i4", "Page 3:"},
      {"page-0003.html#t1-i2", "t1-i2", "Page 1:"},
      {"index.html#t2-i3", "t2-i3", "Page 2:"},
      {"index.html#t3", "t3", "Page 2:"},
      {"contents.html#t3-i3", "t3-i3", "Page 3:"},
      {"index.html#id-I32", "id-I32", "Page 2:"},
      {"contents.html#id-I33", "id-I33", "Page 3:"},
      {"page-0002.html#id-again", "id-again", "Page 3:"},  // the next page that has it
      {"index.html#t9-i1", nullptr, "3 pages of"},  // none: the contents page
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    const RunResult dom = DumpDomAt(browser, dir, site + c.url);
    ASSERT_EQ(dom.status, 0) << dom.err;
    EXPECT_NE(dom.out.find(std::string("<p class=\"n\">") + c.note), std::string::npos);
    if (c.anchor != nullptr) {
      EXPECT_EQ(AnchorsOf(dom.out).ids.count(c.anchor), 1u);
    }
    for (const char* word : {"Uncaught", "CONSOLE", "Refused to"})
      EXPECT_EQ(dom.err.find(word), std::string::npos) << word << "\n" << dom.err;
  }
}

// A folder of records makes a site: an index of the records with their
// state, counts and a link to their pages, and the pages of each below,
// each leading back up. A damaged record is shown up to its damage (status
// 3), a file that is not a record is listed without pages (status 1).
TEST(HtmlPages, SuiteIndex) {
  ScratchDir dir;
  std::filesystem::create_directories(dir / "suite/sub");
  WriteTwelve(dir / "suite/twelve.rec");
  RecordBuilder two;
  two.Header().Transaction({{"A", "P", "E", {}}}).Transaction({{"B", "P", "E", {}}});
  two.WriteTo(dir / "suite/sub/two.rec");
  WriteFile(dir / "suite/sub/cut.rec", two.Bytes().substr(0, two.Bytes().size() - 3));
  const RunResult r =
      RunVekrec({"dump", "--html", "--page-size", "5", "--out", "site", "suite"}, dir.path());
  EXPECT_EQ(r.status, 3) << r.err;
  EXPECT_NE(r.err.find("suite/sub/cut.rec: damaged at block 3"), std::string::npos) << r.err;
  EXPECT_EQ(ListDir(dir / "site"), (std::vector<std::string>{"index.html", "r0001", "r0002", "r0003"}));
  const std::string index = ReadFile(dir / "site/index.html");
  for (const char* row : {
           "<td class=\"p\"><a href=\"r0001/index.html\">sub/<wbr>cut.rec</a></td>"
           "<td class=\"st\">damaged: damaged at block 3",
           "<td class=\"p\"><a href=\"r0002/index.html\">sub/<wbr>two.rec</a></td>"
           "<td class=\"st\">complete</td><td>2</td><td>2</td><td>1</td></tr>",
           "<td class=\"p\"><a href=\"r0003/index.html\">twelve.rec</a></td>"
           "<td class=\"st\">complete</td><td>3</td><td>12</td><td>3</td></tr>",
           "3 records, 6 transactions, 15 interactions; 1 damaged."})
    EXPECT_NE(index.find(row), std::string::npos) << row << "\n" << index;
  EXPECT_EQ(ListDir(dir / "site/r0003").size(), 4u);
  EXPECT_NE(ReadFile(dir / "site/r0003/page-0002.html").find("<a href=\"../index.html\">All records</a>"),
            std::string::npos);
  EXPECT_NE(ReadFile(dir / "site/r0003/page-0002.html").find("<title>suite/twelve.rec, page 2</title>"),
            std::string::npos);

  WriteFile(dir / "suite/notes.rec", "not a record");
  const RunResult with_other =
      RunVekrec({"dump", "--html", "--out", "site2", "suite"}, dir.path());
  EXPECT_EQ(with_other.status, 1);
  EXPECT_NE(ReadFile(dir / "site2/index.html").find("<td class=\"p\">notes.rec</td><td class=\"st\">not a record</td>"),
            std::string::npos);
  // A site is never made over another.
  EXPECT_EQ(RunVekrec({"dump", "--html", "--out", "site", "suite"}, dir.path()).status, 2);
  ScratchDir empty;
  EXPECT_EQ(RunVekrec({"dump", "--html", "--out", "site3", empty.path()}, dir.path()).status, 4);
}

// diff --html: a row for every line of the text form, in the same order,
// the kind in words and as a class; A's side beside B's; hostile texts
// escaped; the note counts; a browser builds it with no console message
// and the filter box works on it.
TEST(HtmlDiff, SideBySideAsTheLinesSay) {
  ScratchDir dir;
  RecordBuilder a, b;
  HeaderFields other;
  other.tool = "RECORX";  // of the same width: the header keeps its layout
  a.Header()
      .Transaction({{"I1", "Main/Name", "Changed", {CharItem("Jane")}}, {"I2", "Main", "Open", {}}})
      .Transaction({{"I3", "Main/<b>x</b>", "Click", {IntItem(1)}}, {"I4", "Main", "Close", {}}});
  b.Header(other)
      .Transaction({{"I1", "Main/Name", "Changed", {CharItem("John")}}, {"I2", "Main", "Open", {}}})
      .Transaction({{"I3", "Main/<b>y</b>", "Click", {IntItem(1), IntItem(2)}},
                    {"I5", "Main", "Quit", {}}});
  a.WriteTo(dir / "a.rec");
  b.WriteTo(dir / "b.rec");
  const RunResult text = RunVekrec({"diff", "a.rec", "b.rec"}, dir.path());
  ASSERT_EQ(text.status, 4) << text.err;
  const RunResult page = RunVekrec({"diff", "--html", "a.rec", "b.rec"}, dir.path());
  ASSERT_EQ(page.status, 4) << page.err;
  EXPECT_EQ(page.err, "");
  // The kind and field of each row, in order, as the text's lines give
  // them.
  std::vector<std::string> lines, rows;
  for (const std::string& line : Lines(text.out)) {
    const std::size_t tab = line.find('\t');
    const std::string mark = line.substr(0, tab);
    const std::vector<std::string> field = [&] {
      std::vector<std::string> f;
      for (std::size_t at = 0; at != std::string::npos;) {
        const std::size_t next = line.find('\t', at);
        f.push_back(line.substr(at, next == std::string::npos ? next : next - at));
        at = next == std::string::npos ? next : next + 1;
      }
      return f;
    }();
    lines.push_back(mark == "header" ? "header " + field[1]
                    : mark == "~"    ? "changed " + field[3]
                    : mark == "-"    ? "removed interaction"
                                     : "added interaction");
  }
  static const std::regex row("<td class=\"k\">([a-z]+)</td><td class=\"id\">[^<]*</td>"
                              "<td class=\"w\">([a-z0-9 ]+)</td>");
  for (std::sregex_iterator m(page.out.begin(), page.out.end(), row), end; m != end; ++m)
    rows.push_back((*m)[1].str() + " " + (*m)[2].str());
  EXPECT_EQ(rows, lines) << text.out;
  for (const char* part : {
           "<tr class=\"ch\" id=\"d1\"><td class=\"k\">header</td><td class=\"id\"></td>"
           "<td class=\"w\">tool</td><td class=\"t\"></td><td class=\"a\">RECORD</td>"
           "<td class=\"t\"></td><td class=\"b\">RECORX</td></tr>",
           "<td class=\"k\">changed</td><td class=\"id\">I1</td><td class=\"w\">data 1</td>"
           "<td class=\"t\">1</td><td class=\"a\">CHAR: Jane</td><td class=\"t\">1</td>"
           "<td class=\"b\">CHAR: John</td>",
           "<td class=\"a\">Main/<wbr>&lt;b&gt;x&lt;/<wbr>b&gt;</td>",
           "<td class=\"w\">data 2</td><td class=\"t\">2</td><td class=\"a\"><span "
           "class=\"ty\">(none)</span></td><td class=\"t\">2</td><td class=\"b\">INT: 2</td>",
           "<tr class=\"rm\"", "<tr class=\"ad\"",
           "<td class=\"t\">2</td><td class=\"a\">Main <span class=\"ty\">event</span> Close</td>"
           "<td class=\"t\"></td><td class=\"b\"></td></tr>",
           "<td class=\"t\"></td><td class=\"a\"></td><td class=\"t\">2</td><td class=\"b\">Main "
           "<span class=\"ty\">event</span> Quit</td></tr>",
           "The records differ: 1 removed, 1 added, 2 changed, 1 header field; 1 interaction "
           "alike (aligned by ident)."})
    EXPECT_NE(page.out.find(part), std::string::npos) << part << "\n" << page.out;
  EXPECT_EQ(page.out.find("<b>"), std::string::npos);
  EXPECT_EQ(Count(page.out, "<script"), 1u);

  const RunResult same = RunVekrec({"diff", "--html", "a.rec", "a.rec"}, dir.path());
  EXPECT_EQ(same.status, 0);
  EXPECT_NE(same.out.find("The records are the same; 4 interactions alike"), std::string::npos);
  std::filesystem::create_directories(dir / "ta");
  std::filesystem::create_directories(dir / "tb");
  for (const std::vector<std::string>& refused :
       {std::vector<std::string>{"diff", "--html", "--json", "a.rec", "b.rec"},
        {"diff", "--html", "ta", "tb"},
        {"diff", "--html", "--against-backups", "a.rec"}})
    EXPECT_EQ(RunVekrec(refused, dir.path()).status, 2) << refused[2];

  WriteFile(dir / "diff.html", page.out);
  const std::string validator = HtmlValidator();
  if (!validator.empty()) {
    WriteFile(dir / ".htmlvalidate.json", "{\"extends\": [\"html-validate:recommended\"]}\n");
    WriteFile(dir / "same.html", same.out);
    const RunResult checked = RunProgram(
        {validator, "--config", dir / ".htmlvalidate.json", dir / "diff.html", dir / "same.html"},
        dir.path());
    EXPECT_EQ(checked.status, 0) << checked.out << checked.err;
  }
  const std::string browser = Browser();
  if (browser.empty()) GTEST_SKIP() << "no browser installed: the page is not opened";
  for (const auto& [filter, shown] : {std::pair<const char*, std::size_t>{"", 6}, {"I3", 2}, {"john", 1}}) {
    SCOPED_TRACE(filter);
    const RunResult dom =
        DumpDomAt(browser, dir, "file://" + dir / "diff.html" + "?filter=" + filter);
    ASSERT_EQ(dom.status, 0) << dom.err;
    EXPECT_EQ(Count(dom.out, "<tr class=\"") - Count(dom.out, "\" hidden=\"\">"), shown);
    for (const char* word : {"Uncaught", "CONSOLE", "Refused to"})
      EXPECT_EQ(dom.err.find(word), std::string::npos) << word << "\n" << dom.err;
  }
}

}  // namespace
}  // namespace vektest
