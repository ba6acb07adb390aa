// vekrec dump --html through the program, the page opened in a real
// headless browser: the DOM it builds holds every ident of the record, the
// hostile ones as text (no element of theirs), and nothing goes wrong on
// its console. Where no browser is installed the browser part is skipped
// and says so; a browser that is installed but does not start fails.
#include <gtest/gtest.h>
#include <unistd.h>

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
// record, one of hostile texts, a page cut by --limit, a damaged record.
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

}  // namespace
}  // namespace vektest
