#include "textform/HtmlView.h"

#include <cmath>
#include <span>
#include <string>
#include <unordered_set>

#include "platform/IntegerText.h"
#include "platform/RecordFormat.h"
#include "platform/VEKUnicodeString.h"
#include "record/DataTypes.h"
#include "record/HeaderForm.h"
#include "textform/BlockShape.h"
#include "textform/RecordBlocks.h"
#include "xml/HexText.h"

namespace vek::textform {
namespace {

namespace fmt = vek::format;

// Bytes of a text shown before it is cut.
constexpr std::size_t kTextShown = 4096;

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Where a text is shown: in the page's body, whose marks are elements, or
// in its title, which holds text alone (an element there would show as its
// markup).
enum class Shown { kBody, kTitle };

// How a text may wrap in the body: anywhere its style lets it, or (a path)
// after each '/' it holds.
enum class Wrap { kAsStyled, kAtSlash };

// `<span class="e">TEXT</span>`: a mark where the text holds something that
// would not show, or would show as something else; TEXT alone in the title.
void AppendMark(std::string* out, std::string_view text, Shown where) {
  if (where == Shown::kBody) out->append("<span class=\"e\">");
  out->append(text);
  if (where == Shown::kBody) out->append("</span>");
}

void AppendByteMark(std::string* out, unsigned char c, Shown where) {
  const char text[4] = {'\\', 'x', kHexDigits[c >> 4], kHexDigits[c & 0xF]};
  AppendMark(out, std::string_view(text, sizeof text), where);
}

// True for the characters that are invisible or change how the text
// around them shows: C1 controls, zero-width characters and joiners, the
// bidirectional marks, embeddings, overrides and isolates, the line and
// paragraph separators, the byte order mark and the noncharacters
// U+FFFE and U+FFFF.
bool Hidden(std::uint32_t cp) {
  return (cp >= 0x80 && cp <= 0x9F) || cp == 0xAD || (cp >= 0x200B && cp <= 0x200F) ||
         (cp >= 0x2028 && cp <= 0x202E) || (cp >= 0x2060 && cp <= 0x2069) || cp == 0xFEFF ||
         cp == 0xFFFE || cp == 0xFFFF;
}

std::uint32_t CodePoint(const unsigned char* p, std::size_t n) {
  if (n == 2) return (p[0] & 0x1Fu) << 6 | (p[1] & 0x3Fu);
  if (n == 3) return (p[0] & 0x0Fu) << 12 | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu);
  return (p[0] & 0x07u) << 18 | (p[1] & 0x3Fu) << 12 | (p[2] & 0x3Fu) << 6 | (p[3] & 0x3Fu);
}

// The bytes of a record text as HTML text, escaped and with marks (see
// the header); cut after kTextShown bytes. An empty text is marked too.
void AppendText(std::string* out, std::string_view bytes, Shown where = Shown::kBody,
                Wrap wrap = Wrap::kAsStyled) {
  if (bytes.empty()) return AppendMark(out, "(empty)", where);
  const std::size_t shown = std::min(bytes.size(), kTextShown);
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* const limit = p + shown;
  while (p < limit) {
    const unsigned char c = *p;
    if (c >= 0x20 && c < 0x7F) {
      switch (c) {
        case '&': out->append("&amp;"); break;
        case '<': out->append("&lt;"); break;
        case '>': out->append("&gt;"); break;
        case '"': out->append("&quot;"); break;
        case '\'': out->append("&#39;"); break;
        case '/':
          out->append(wrap == Wrap::kAtSlash ? "/<wbr>" : "/");
          break;
        default: out->push_back(static_cast<char>(c));
      }
      ++p;
      continue;
    }
    if (c < 0x80) {  // a C0 control or DEL
      AppendByteMark(out, c, where);
      ++p;
      continue;
    }
    const std::size_t n = Utf8SequenceLength(p, limit);
    if (n == 0) {
      AppendByteMark(out, c, where);
      ++p;
      continue;
    }
    const std::uint32_t cp = CodePoint(p, n);
    if (Hidden(cp)) {
      char text[8] = {'U', '+'};
      for (int i = 0; i < 4; ++i) text[2 + i] = kHexDigits[(cp >> (12 - 4 * i)) & 0xF];
      AppendMark(out, std::string_view(text, 6), where);
    } else {
      out->append(reinterpret_cast<const char*>(p), n);
    }
    p += n;
  }
  if (shown < bytes.size()) {
    std::string more = "... ";
    AppendInteger(&more, bytes.size() - shown);
    more += " bytes more";
    AppendMark(out, more, where);
  }
}

// Bytes in hexadecimal, cut as texts are.
void AppendBytes(std::string* out, std::string_view bytes) {
  out->append("<span class=\"x\">");
  if (bytes.empty()) {
    out->append("(none)");
  } else {
    const std::size_t shown = std::min(bytes.size(), kTextShown / 2);
    AppendHex(out, bytes.substr(0, shown));
    if (shown < bytes.size()) {
      out->append(" ... ");
      AppendInteger(out, bytes.size() - shown);
      out->append(" bytes more");
    }
  }
  out->append("</span>");
}

// A number as the text forms print it (WriteExactNumber), and the words
// nan, inf and -inf for the reals that have no decimal form.
void AppendNumberValue(std::string* out, const ItemValue& value) {
  if (!value.HasDecimalText()) {
    const double v = value.form == ItemValue::Form::kFloat ? value.real32 : value.real64;
    out->append(std::isnan(v) ? "nan" : v < 0 ? "-inf" : "inf");
    return;
  }
  char buf[kExactNumberSize];
  out->append(buf, static_cast<std::size_t>(WriteExactNumber(buf, value) - buf));
}

// `<li>` of one data item: its type and its value.
void AppendData(std::string* out, const MemoryItem& item) {
  out->append("<li><span class=\"ty\">");
  const DataType* type = FindDataType(item.code);
  if (type == nullptr) {
    out->append("??? code ");
    AppendInteger(out, item.code);
    out->append("</span> bytes ");
    AppendBytes(out, item.payload);
    out->append("</li>");
    return;
  }
  out->append(type->name);
  out->append("</span> ");
  const ItemValue value = ExactValue(type, item.payload);
  if (value.form == ItemValue::Form::kText) {
    out->append("<span class=\"v\">");
    AppendText(out, item.payload);
    out->append("</span>");
  } else if (!value.IsNumber()) {
    out->append("bytes ");
    AppendBytes(out, item.payload);
  } else {
    out->append("<span class=\"v\">");
    AppendNumberValue(out, value);
    out->append("</span>");
  }
  out->append("</li>");
}

// The id of the first row of an ident: "id-" and the ident, its letters
// and digits as they are and every other byte as _XX, so that any ident
// makes a valid id and two idents never make the same one.
std::string IdentAnchor(std::string_view ident) {
  std::string id = "id-";
  for (const char ch : ident) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
      id.push_back(ch);
    } else {
      id.push_back('_');
      id.push_back(kHexDigits[c >> 4]);
      id.push_back(kHexDigits[c & 0xF]);
    }
  }
  return id;
}

// The row of interaction k (from 1) of a transaction: its id "tN-iK", and
// on the ident's first row its id (IdentAnchor) too. The ident links to
// its row.
void AppendInteraction(std::string* out, std::span<const MemoryItem> items,
                       std::uint64_t transaction, std::uint64_t k, bool first_of_ident) {
  std::string row = "t";
  AppendInteger(&row, transaction);
  row += "-i";
  AppendInteger(&row, k);
  out->append("<tr id=\"");
  out->append(row);
  out->append("\"><td class=\"id\"");
  if (first_of_ident) {
    out->append(" id=\"");
    out->append(IdentAnchor(items[0].payload));
    out->push_back('"');
  }
  out->append("><a href=\"#");
  out->append(row);
  out->append("\">");
  AppendText(out, items[0].payload);
  out->append("</a></td><td class=\"p\">");
  AppendText(out, items[1].payload, Shown::kBody, Wrap::kAtSlash);
  out->append("</td><td class=\"ev\">");
  AppendText(out, items[2].payload);
  out->append("</td><td>");
  if (items.size() > 3) {
    out->append("<ol>");
    for (std::size_t i = 3; i < items.size(); ++i) AppendData(out, items[i]);
    out->append("</ol>");
  }
  out->append("</td></tr>\n");
}

// A row across the table: a bloc or a block shown as its bytes, an end bloc.
void AppendWideRow(std::string* out, std::string_view what, std::uint8_t code,
                   std::string_view bytes) {
  out->append("<tr class=\"o\"><td colspan=\"4\">");
  out->append(what);
  if (code != fmt::kBlockType) {
    out->append(" (item code ");
    AppendInteger(out, code);
    out->append(")");
  }
  out->append(": ");
  AppendBytes(out, bytes);
  out->append("</td></tr>\n");
}

void AppendGroupStart(std::string* out, std::uint64_t number, std::string_view what) {
  out->append("<tbody id=\"t");
  AppendInteger(out, number);
  out->append("\"><tr class=\"g\"><th colspan=\"4\" scope=\"rowgroup\">Transaction ");
  AppendInteger(out, number);
  out->append(what);
  out->append("</th></tr>\n");
}

void AppendField(std::string* out, std::string_view name, std::string_view bytes) {
  out->append("<dt>");
  out->append(name);
  out->append("</dt><dd>");
  AppendText(out, bytes);
  out->append("</dd>");
}

void AppendTableHead(std::string* out) {
  out->append("<table>\n<thead><tr><th scope=\"col\">Ident</th><th scope=\"col\">Path</th>"
              "<th scope=\"col\">Event</th><th scope=\"col\">Data</th></tr></thead>\n");
}

void AppendHeader(std::string* out, const RecordBlock& block) {
  out->append("<section class=\"h\"><h2>Header</h2>\n<dl>");
  HeaderFields f;
  if (block.code == fmt::kBlockType && ParseStandardHeader(block.payload, &f)) {
    AppendField(out, "Vendor", f.vendor);
    AppendField(out, "Tool", f.tool);
    AppendField(out, "Version", std::string_view(&f.version, 1));
    if (f.version != '1') AppendField(out, "Date", f.date);
  } else {
    out->append("<dt>Bytes</dt><dd>");
    if (block.code != fmt::kBlockType) {
      out->append("item code ");
      AppendInteger(out, block.code);
      out->append(": ");
    }
    AppendBytes(out, block.payload);
    out->append(" (not a header of the usual layout)</dd>");
  }
  out->append("</dl></section>\n");
  AppendTableHead(out);
}

class HtmlFormatter {
 public:
  explicit HtmlFormatter(std::uint64_t page_size) : page_size_(page_size) {}

  void Format(const RecordBlock& block, std::string* out) {
    if (block.number == 0) return AppendHeader(out, block);
    if (Full()) {
      // The page holds all it may: the transaction is counted, not shown.
      if (shape_.Take(block))
        for (const BlocShape& b : shape_.blocs()) left_out_ += b.kind == BlocShape::kInteraction;
      return;
    }
    if (!shape_.Take(block)) {
      AppendGroupStart(out, block.number, ": a block that is not a transaction");
      AppendWideRow(out, "Block bytes", block.code, block.payload);
      out->append("</tbody>\n");
      return;
    }
    const std::vector<BlocShape>& blocs = shape_.blocs();
    bool has_end = false;
    for (const BlocShape& b : blocs) has_end = has_end || b.kind == BlocShape::kEnd;
    AppendGroupStart(out, block.number,
                     shape_.plain() ? "" : has_end ? ", blocs as stored"
                                                   : ", blocs as stored, no end bloc");
    std::uint64_t k = 0;  // the interactions of this transaction
    for (std::size_t i = 0; i < blocs.size(); ++i) {
      const BlocShape& b = blocs[i];
      if (shape_.plain() && i + 1 == blocs.size()) break;  // the usual "CEOB"
      switch (b.kind) {
        case BlocShape::kInteraction:
          if (Full()) {
            ++left_out_;
            break;
          }
          ++interactions_;
          {
            const std::span<const MemoryItem> items = shape_.ItemsOf(b);
            const bool first = idents_.emplace(items[0].payload).second;
            AppendInteraction(out, items, block.number, ++k, first);
          }
          break;
        case BlocShape::kEnd: {
          out->append("<tr class=\"o\"><td colspan=\"4\">End of transaction: ");
          AppendText(out, shape_.EndIdent(b));
          out->append("</td></tr>\n");
          break;
        }
        case BlocShape::kRaw:
          AppendWideRow(out, "Bloc bytes", b.code, b.bytes);
          break;
      }
    }
    out->append("</tbody>\n");
  }

  std::uint64_t interactions() const { return interactions_; }
  // The interactions of the transactions read that the page size left out.
  std::uint64_t left_out() const { return left_out_; }

 private:
  bool Full() const { return page_size_ != 0 && interactions_ >= page_size_; }

  std::uint64_t page_size_;
  std::uint64_t left_out_ = 0;
  TransactionShape shape_;
  std::uint64_t interactions_ = 0;
  std::unordered_set<std::string> idents_;  // those shown so far
};

constexpr std::string_view kStyle =
    "body{font:14px/1.4 system-ui,sans-serif;margin:1.5em;color:#1b1b1b;background:#fff;"
    "display:flex;flex-direction:column}"
    "h1{order:-2;font-size:1.4em;margin:0 0 .4em}"
    ".n{order:-1;margin:.2em 0 .8em;padding:.4em .7em;background:#fff6d6;border:1px solid #e3cf7a}"
    "h2{font-size:1.1em;margin:.2em 0}"
    "dl{display:grid;grid-template-columns:max-content 1fr;gap:.1em 1em;margin:0 0 1em}"
    "dt{font-weight:600}dd{margin:0;font-family:ui-monospace,monospace}"
    "table{border-collapse:collapse;width:100%}"
    "thead th{position:sticky;top:0;background:#e9eef5;text-align:left}"
    "th,td{border:1px solid #c9d1db;padding:.2em .5em;vertical-align:top}"
    "td{font-family:ui-monospace,monospace;overflow-wrap:anywhere}"
    // Idents, events and type names are words: never broken. Paths break
    // at their '/' (<wbr>), and inside a name only when it is wider than
    // the window.
    "td.id,td.ev,.ty{white-space:nowrap}td.p{overflow-wrap:break-word}"
    "td.id a{color:inherit;text-decoration:none}td.id a:hover{text-decoration:underline}"
    "tr.g th{background:#f3f5f8;text-align:left;font-weight:600}"
    "tr.o td{color:#555;font-style:italic}"
    "ol{margin:0;padding-left:1.8em}"
    ".ty{color:#6a3d9a;font-size:.85em}"
    ".x{color:#8a5300}"
    ".f{margin:0 0 .8em}.f input{font:inherit;width:min(30em,100%)}"
    ".e{background:#ffe0e0;color:#a00;border-radius:3px;padding:0 .15em;font-size:.85em}";

// The filter box's script: it hides the rows whose text (ident, path,
// event, data) does not hold what is typed, and the transactions left
// without a row; "?filter=TEXT" in the page's address fills the box. It
// holds no data of the record. The page's content security policy allows
// this script alone, by its hash: kFilterScriptHash is the SHA-256 of
// kFilterScript in base64, and changes with it (the browser refuses the
// script otherwise, and the page tests say so).
constexpr std::string_view kFilterScript =
    "(function(){var f=document.getElementById(\"filter\");var rows=document.querySelectorAll(\"tbody tr[id]\");var groups=document.querySelectorAll(\"tbody\");function run(){var q=f.value.toLowerCase();for(var i=0;i<rows.length;i++){rows[i].hidden=q!==\"\"&&rows[i].textContent.toLowerCase().indexOf(q)<0;}for(var g=0;g<groups.length;g++){groups[g].hidden=q!==\"\"&&!groups[g].querySelector(\"tr[id]:not([hidden])\");}}f.addEventListener(\"input\",run);var p=new URLSearchParams(location.search).get(\"filter\");if(p){f.value=p;}run();})();";
constexpr std::string_view kFilterScriptHash = "gk1UXpaZ9qjH18QnLx20RohLmJXLgOLNBEIECdYEKhs=";

// The paged view's script: the filter box's as above, and what makes an
// anchor of another page lead there. On a page, #tN-iK and #tN outside the
// page's range (its nav's data-first and data-last, "T-K") go to the
// contents page, which goes to the page whose range holds them; #id-IDENT
// not on the page goes to the next page, and from the contents page to
// the first. It holds no data of the record. kPagedScriptHash is its
// SHA-256 in base64, as the pages' policy names it.
constexpr std::string_view kPagedScript =
    "(function(){var f=document.getElementById(\"filter\");if(f){var rows=document.querySelectorAll(\"tbody tr[id]\");var groups=document.querySelectorAll(\"tbody\");var run=function(){var q=f.value.toLowerCase();for(var i=0;i<rows.length;i++){rows[i].hidden=q!==\"\"&&rows[i].textContent.toLowerCase().indexOf(q)<0;}for(var g=0;g<groups.length;g++){groups[g].hidden=q!==\"\"&&!groups[g].querySelector(\"tr[id]:not([hidden])\");}};f.addEventListener(\"input\",run);var p=new URLSearchParams(location.search).get(\"filter\");if(p){f.value=p;}run();}function at(s){var v=s.split(\"-\");return [+v[0],+v[1]];}function after(a,b){return a[0]>b[0]||(a[0]===b[0]&&a[1]>b[1]);}function within(w,a){return !after(at(a.getAttribute(\"data-first\")),w)&&!after(w,at(a.getAttribute(\"data-last\")));}function seek(){var h=location.hash.slice(1);if(h===\"\"||document.getElementById(h)){return;}var m=/^t([0-9]+)(?:-i([0-9]+))?$/.exec(h);var w=m?[+m[1],m[2]?+m[2]:0]:null;var to=null;var c=document.getElementById(\"contents\");var n=document.getElementById(\"pages\");if(c){var a=c.querySelectorAll(\"a[data-first]\");for(var i=0;i<a.length&&!to;i++){if(w?within(w,a[i]):h.indexOf(\"id-\")===0){to=a[i];}}}else if(n){if(w){if(!within(w,n)){to=document.getElementById(\"all-pages\");}}else if(h.indexOf(\"id-\")===0){to=n.querySelector(\"a[rel=next]\");}}if(to){location.replace(to.getAttribute(\"href\")+\"#\"+h);}}window.addEventListener(\"hashchange\",seek);seek();})();";
constexpr std::string_view kPagedScriptHash = "UyIQkrm1MT9l/KAHow+G79YzauwlisEeYjn2aewFMto=";

// The pages' rules besides kStyle: the page links shown at the top.
constexpr std::string_view kPagedStyle =
    ".pg{order:-1;margin:0 0 .6em}.pg a{margin-right:1em}"
    "ol.c{padding-left:2em}";

// A place in the record: interaction k (from 1; 0 the transaction's head)
// of transaction t.
struct Position {
  std::uint64_t t = 0;
  std::uint64_t k = 0;
};

void AppendPosition(std::string* out, Position p) {
  AppendInteger(out, p.t);
  out->push_back('-');
  AppendInteger(out, p.k);
}

// What a page of the paged view holds.
struct PageRange {
  bool any = false;  // a row or a transaction's head
  Position first, last;
  std::uint64_t first_interaction = 0, last_interaction = 0;  // of the record, from 1
};

// The start of every document of the paged view, up to its <body>.
void AppendPagedStart(std::string* s, std::string_view name, std::string_view title_tail) {
  s->append("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
            "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
            "style-src 'unsafe-inline'; script-src 'sha256-");
  s->append(kPagedScriptHash);
  s->append("'\">\n"
            "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>");
  AppendText(s, name, Shown::kTitle);
  s->append(title_tail);
  s->append("</title>\n<style>");
  s->append(kStyle);
  s->append(kPagedStyle);
  s->append("</style>\n</head>\n<body>\n");
}

void AppendPagedEnd(std::string* s) {
  s->append("<script>");
  s->append(kPagedScript);
  s->append("</script>\n</body>\n</html>\n");
}

void AppendLink(std::string* s, std::string_view attributes, std::string_view href,
                std::string_view text) {
  s->append("<a ");
  if (!attributes.empty()) {
    s->append(attributes);
    s->push_back(' ');
  }
  s->append("href=\"");
  AppendText(s, href);
  s->append("\">");
  s->append(text);
  s->append("</a>");
}

// "transactions 3 (continued) to 7" / "transaction 3".
void AppendSpan(std::string* s, const PageRange& r) {
  if (!r.any) {
    s->append("no transaction");
    return;
  }
  s->append(r.first.t == r.last.t ? "transaction " : "transactions ");
  AppendInteger(s, r.first.t);
  if (r.first.k > 1) s->append(" (continued)");
  if (r.first.t != r.last.t) {
    s->append(" to ");
    AppendInteger(s, r.last.t);
  }
}

// ", interactions 4 to 6" / ", interaction 4" / nothing.
void AppendInteractionSpan(std::string* s, const PageRange& r) {
  if (r.first_interaction == 0) return;
  s->append(r.first_interaction == r.last_interaction ? ", interaction " : ", interactions ");
  AppendInteger(s, r.first_interaction);
  if (r.first_interaction == r.last_interaction) return;
  s->append(" to ");
  AppendInteger(s, r.last_interaction);
}

class PagedFormatter {
 public:
  PagedFormatter(std::string_view name, HtmlFiles& files, const PagedOptions& options)
      : name_(name), files_(files), options_(options) {}

  void Format(const RecordBlock& block) {
    if (!error_.empty()) return;  // a file could not be written: nothing more is made
    if (block.number == 0) {
      OpenPage();
      AppendHeader(&buf_, block);
      table_open_ = true;
      return;
    }
    if (!shape_.Take(block)) {
      StartGroup(block.number, ": a block that is not a transaction");
      BeforeRow({block.number, 0});
      AppendWideRow(&buf_, "Block bytes", block.code, block.payload);
      buf_.append("</tbody>\n");
      Flush(false);
      return;
    }
    const std::vector<BlocShape>& blocs = shape_.blocs();
    bool has_end = false;
    for (const BlocShape& b : blocs) has_end = has_end || b.kind == BlocShape::kEnd;
    StartGroup(block.number, shape_.plain() ? "" : has_end ? ", blocs as stored"
                                                           : ", blocs as stored, no end bloc");
    std::uint64_t k = 0;
    for (std::size_t i = 0; i < blocs.size(); ++i) {
      const BlocShape& b = blocs[i];
      if (shape_.plain() && i + 1 == blocs.size()) break;  // the usual "CEOB"
      switch (b.kind) {
        case BlocShape::kInteraction: {
          BeforeRow({block.number, ++k});
          ++interactions_;
          page_.last_interaction = interactions_;
          if (page_.first_interaction == 0) page_.first_interaction = interactions_;
          const std::span<const MemoryItem> items = shape_.ItemsOf(b);
          const bool first = idents_.emplace(items[0].payload).second;
          AppendInteraction(&buf_, items, block.number, k, first);
          break;
        }
        case BlocShape::kEnd:
          BeforeRow({block.number, k});
          buf_.append("<tr class=\"o\"><td colspan=\"4\">End of transaction: ");
          AppendText(&buf_, shape_.EndIdent(b));
          buf_.append("</td></tr>\n");
          break;
        case BlocShape::kRaw:
          BeforeRow({block.number, k});
          AppendWideRow(&buf_, "Bloc bytes", b.code, b.bytes);
          break;
      }
    }
    buf_.append("</tbody>\n");
    Flush(false);
  }

  void End(const RecordTotals& totals, const DumpResult& result, PagedView* view) {
    if (error_.empty()) {
      OpenPageIfNone();
      std::string tail;
      if (!totals.header) tail.append("This record holds no block, not even a header.");
      if (totals.shown != totals.blocks) {
        AppendInteger(&tail, totals.blocks - totals.shown);
        tail.append(totals.blocks - totals.shown == 1 ? " transaction" : " transactions");
        tail.append(" after them left out (--limit ");
        AppendInteger(&tail, options_.limit);
        tail.append("): --limit 0 shows all.");
      }
      if (result.status == DumpResult::kDamaged) {
        if (!tail.empty()) tail.push_back(' ');
        tail.append("The record is ");
        AppendText(&tail, result.message);
        tail.push_back('.');
      }
      EndPage(false, tail);
      WriteContents(totals, tail);
    }
    view->pages = ranges_.size();
    view->transactions = totals.blocks;
    view->interactions = interactions_;
    view->write_error = error_;
  }

 private:
  bool Full() const { return options_.page_size != 0 && rows_ >= options_.page_size; }

  void OpenPageIfNone() {
    if (!open_) OpenPage();
  }

  // Page ranges_.size() + 1: its file, and what every page starts with.
  void OpenPage() {
    const std::uint64_t number = ranges_.size() + 1;
    std::string why;
    if (!files_.Open(HtmlPageName(number), &why)) return Failed(HtmlPageName(number), why);
    open_ = true;
    page_ = PageRange();
    rows_ = 0;
    idents_.clear();
    std::string tail = ", page ";
    AppendInteger(&tail, number);
    AppendPagedStart(&buf_, name_, tail);
    buf_.append("<h1>Record ");
    AppendText(&buf_, name_);
    buf_.append("</h1>\n<p class=\"f\"><label>Filter <input id=\"filter\" type=\"search\" "
                "placeholder=\"path, event, ident or value\" autocomplete=\"off\"></label></p>\n");
    if (number > 1) {
      AppendTableHead(&buf_);
      table_open_ = true;
    }
  }

  // The links and the note of the page, written last and shown at the top
  // by the style; then the file is closed.
  void EndPage(bool has_next, std::string_view tail) {
    const std::uint64_t number = ranges_.size() + 1;
    if (table_open_) buf_.append("</table>\n");
    table_open_ = false;
    buf_.append("<nav id=\"pages\" class=\"pg\" data-first=\"");
    AppendPosition(&buf_, page_.first);
    buf_.append("\" data-last=\"");
    AppendPosition(&buf_, page_.last);
    buf_.append("\">");
    if (number > 1) AppendLink(&buf_, "rel=\"prev\"", HtmlPageName(number - 1), "Previous page");
    if (has_next) AppendLink(&buf_, "rel=\"next\"", HtmlPageName(number + 1), "Next page");
    AppendLink(&buf_, "id=\"all-pages\"", kHtmlContentsName, "All pages");
    if (!options_.up_href.empty()) AppendLink(&buf_, "", options_.up_href, options_.up_text);
    buf_.append("</nav>\n<p class=\"n\">Page ");
    AppendInteger(&buf_, number);
    buf_.append(": ");
    AppendSpan(&buf_, page_);
    AppendInteractionSpan(&buf_, page_);
    buf_.append(has_next ? "; the next page goes on." : ", the last page.");
    if (!tail.empty()) {
      buf_.push_back(' ');
      buf_.append(tail);
    }
    buf_.append("</p>\n");
    AppendPagedEnd(&buf_);
    Flush(true);
    std::string why;
    if (error_.empty() && !files_.Close(&why)) Failed(HtmlPageName(number), why);
    open_ = false;
    ranges_.push_back(page_);
  }

  // Before a transaction's head: a new page when this one is full.
  void StartGroup(std::uint64_t t, std::string_view what) {
    if (Full()) NextPage();
    if (!error_.empty()) return;
    AppendGroupStart(&buf_, t, what);
    Mark({t, 0});
  }

  // Before a row: when the page is full, the transaction goes on on the
  // next page under a head of its own.
  void BeforeRow(Position at) {
    if (Full()) {
      buf_.append("</tbody>\n");
      NextPage();
      buf_.append("<tbody><tr class=\"g\"><th colspan=\"4\" scope=\"rowgroup\">Transaction ");
      AppendInteger(&buf_, at.t);
      buf_.append(", continued</th></tr>\n");
    }
    ++rows_;
    Mark(at);
  }

  void NextPage() {
    EndPage(true, {});
    OpenPage();
  }

  void Mark(Position at) {
    if (!page_.any) page_.first = at;
    page_.any = true;
    page_.last = at;
  }

  void Flush(bool all) {
    if (!all && buf_.size() < (1u << 16)) return;
    std::string why;
    if (error_.empty() && open_ && !files_.Write(buf_, &why))
      Failed(HtmlPageName(ranges_.size() + 1), why);
    buf_.clear();
  }

  void Failed(const std::string& file, const std::string& why) {
    if (error_.empty()) error_ = file + ": " + why;
    buf_.clear();
  }

  void WriteContents(const RecordTotals& totals, std::string_view tail) {
    if (!error_.empty()) return;
    std::string why;
    if (!files_.Open(kHtmlContentsName, &why)) return Failed(kHtmlContentsName, why);
    open_ = true;
    AppendPagedStart(&buf_, name_, ", contents");
    buf_.append("<h1>Record ");
    AppendText(&buf_, name_);
    buf_.append("</h1>\n<nav id=\"pages\" class=\"pg\">");
    AppendLink(&buf_, "", HtmlPageName(1), "First page");
    if (!options_.up_href.empty()) AppendLink(&buf_, "", options_.up_href, options_.up_text);
    buf_.append("</nav>\n<p class=\"n\">");
    AppendInteger(&buf_, ranges_.size());
    buf_.append(ranges_.size() == 1 ? " page of " : " pages of ");
    AppendInteger(&buf_, totals.shown);
    buf_.append(totals.shown == 1 ? " transaction, " : " transactions, ");
    AppendInteger(&buf_, interactions_);
    buf_.append(interactions_ == 1 ? " interaction" : " interactions");
    if (options_.page_size != 0) {
      buf_.append(" (--page-size ");
      AppendInteger(&buf_, options_.page_size);
      buf_.append(" rows a page)");
    }
    buf_.push_back('.');
    if (!tail.empty()) {
      buf_.push_back(' ');
      buf_.append(tail);
    }
    buf_.append("</p>\n<ol id=\"contents\" class=\"c\">\n");
    for (std::size_t i = 0; i < ranges_.size(); ++i) {
      const PageRange& r = ranges_[i];
      buf_.append("<li><a href=\"");
      buf_.append(HtmlPageName(i + 1));
      buf_.append("\" data-first=\"");
      AppendPosition(&buf_, r.first);
      buf_.append("\" data-last=\"");
      AppendPosition(&buf_, r.last);
      buf_.append("\">Page ");
      AppendInteger(&buf_, i + 1);
      buf_.append("</a>: ");
      AppendSpan(&buf_, r);
      AppendInteractionSpan(&buf_, r);
      buf_.append("</li>\n");
      Flush(false);
    }
    buf_.append("</ol>\n");
    AppendPagedEnd(&buf_);
    Flush(true);
    if (error_.empty() && !files_.Close(&why)) Failed(kHtmlContentsName, why);
    open_ = false;
  }

  std::string name_;
  HtmlFiles& files_;
  const PagedOptions& options_;
  std::string buf_;
  std::string error_;
  bool open_ = false;
  bool table_open_ = false;
  TransactionShape shape_;
  PageRange page_;
  std::vector<PageRange> ranges_;  // of the pages ended
  std::uint64_t rows_ = 0;         // of this page
  std::uint64_t interactions_ = 0;  // of the record, so far
  std::unordered_set<std::string> idents_;  // those on this page
};

}  // namespace

DumpResult ViewRecordHtml(const char* path, std::string_view name, std::FILE* out,
                          std::uint64_t limit, std::uint64_t page_size) {
  FormatPlan plan;
  plan.workers = 0;  // a page of limit blocks at most: one thread does
  plan.shown_blocks = limit == 0 ? UINT64_MAX : limit;
  std::string& s = plan.start;
  s.append("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
           "style-src 'unsafe-inline'; script-src 'sha256-");
  s.append(kFilterScriptHash);
  s.append("'\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>");
  AppendText(&s, name, Shown::kTitle);
  s.append("</title>\n<style>");
  s.append(kStyle);
  s.append("</style>\n</head>\n<body>\n<h1>Record ");
  AppendText(&s, name);
  s.append("</h1>\n<p class=\"f\"><label>Filter <input id=\"filter\" type=\"search\" "
           "placeholder=\"path, event, ident or value\" autocomplete=\"off\"></label></p>\n");

  HtmlFormatter formatter(page_size);
  plan.format = [&formatter](const RecordBlock& block, std::string* text, std::size_t) {
    formatter.Format(block, text);
  };
  plan.end = [&formatter, limit, page_size](const RecordTotals& totals,
                                           const DumpResult& result) {
    std::string text;
    if (totals.header) text.append("</table>\n");
    // The note is written last, once everything is counted, and shown at
    // the top of the page by the style.
    text.append("<p class=\"n\">");
    if (!totals.header) {
      text.append("This record holds no block, not even a header.");
    } else if (formatter.left_out() != 0) {
      text.append("This page shows the first ");
      AppendInteger(&text, formatter.interactions());
      text.append(" interactions, as many as a page holds (--page-size ");
      AppendInteger(&text, page_size);
      text.append("); ");
      AppendInteger(&text, formatter.left_out());
      text.append(" more of the first ");
      AppendInteger(&text, totals.shown);
      text.append(totals.shown == 1 ? " transaction" : " transactions");
      text.append(" are left out");
      if (totals.shown != totals.blocks) {
        text.append(", and ");
        AppendInteger(&text, totals.blocks - totals.shown);
        text.append(totals.blocks - totals.shown == 1 ? " transaction" : " transactions");
        text.append(" after them (--limit ");
        AppendInteger(&text, limit);
        text.append(")");
      }
      text.append(". A larger --page-size shows more; --page-size 0 --limit 0 all.");
    } else if (totals.shown == totals.blocks) {
      text.append(totals.blocks == 1 ? "The one transaction" : "All ");
      if (totals.blocks != 1) {
        AppendInteger(&text, totals.blocks);
        text.append(" transactions");
      }
      text.append(" shown, ");
      AppendInteger(&text, formatter.interactions());
      text.append(formatter.interactions() == 1 ? " interaction." : " interactions.");
    } else {
      text.append("The first ");
      AppendInteger(&text, totals.shown);
      text.append(" transactions of ");
      AppendInteger(&text, totals.blocks);
      text.append(" shown (");
      AppendInteger(&text, formatter.interactions());
      text.append(" interactions); ");
      AppendInteger(&text, totals.blocks - totals.shown);
      text.append(" left out. vekrec dump --html --limit ");
      AppendInteger(&text, limit);
      text.append(" made this page: a larger limit shows more, --limit 0 all.");
    }
    if (result.status == DumpResult::kDamaged) {
      text.append(" The record is ");
      AppendText(&text, result.message);
      text.push_back('.');
    }
    text.append("</p>\n<script>");
    text.append(kFilterScript);
    text.append("</script>\n</body>\n</html>\n");
    return text;
  };
  return FormatRecord(path, out, plan);
}

std::string HtmlPageName(std::uint64_t page) {
  if (page <= 1) return "index.html";
  std::string digits;
  AppendInteger(&digits, page);
  return "page-" + std::string(digits.size() < 4 ? 4 - digits.size() : 0, '0') + digits + ".html";
}

PagedView ViewRecordHtmlPages(const char* path, std::string_view name, HtmlFiles& files,
                              const PagedOptions& options) {
  PagedFormatter formatter(name, files, options);
  PagedView view;
  FormatPlan plan;
  plan.workers = 0;  // the pages are made in order, in this thread
  plan.shown_blocks = options.limit == 0 ? UINT64_MAX : options.limit;
  plan.format = [&formatter](const RecordBlock& block, std::string*, std::size_t) {
    formatter.Format(block);
  };
  plan.end = [&formatter, &view](const RecordTotals& totals, const DumpResult& result) {
    formatter.End(totals, result, &view);
    return std::string();
  };
  // The plan's texts are all empty (the pages go to files): nothing is
  // written to the stream.
  view.dump = FormatRecord(path, stdout, plan);
  return view;
}

std::string SuiteIndexHtml(std::string_view suite, const std::vector<SuiteEntry>& records) {
  std::string s;
  AppendPagedStart(&s, suite, ", records");
  s.append("<h1>Records of ");
  AppendText(&s, suite);
  s.append("</h1>\n<p class=\"f\"><label>Filter <input id=\"filter\" type=\"search\" "
           "placeholder=\"name or state\" autocomplete=\"off\"></label></p>\n");
  std::uint64_t transactions = 0, interactions = 0, damaged = 0, unread = 0;
  for (const SuiteEntry& r : records) {
    transactions += r.transactions;
    interactions += r.interactions;
    damaged += r.state == "damaged";
    unread += r.href.empty();
  }
  s.append("<p class=\"n\">");
  AppendInteger(&s, records.size());
  s.append(records.size() == 1 ? " record, " : " records, ");
  AppendInteger(&s, transactions);
  s.append(transactions == 1 ? " transaction, " : " transactions, ");
  AppendInteger(&s, interactions);
  s.append(interactions == 1 ? " interaction" : " interactions");
  if (damaged != 0) {
    s.append("; ");
    AppendInteger(&s, damaged);
    s.append(" damaged");
  }
  if (unread != 0) {
    s.append("; ");
    AppendInteger(&s, unread);
    s.append(" not shown");
  }
  s.append(".</p>\n<table>\n<thead><tr><th scope=\"col\">Record</th><th scope=\"col\">State</th>"
           "<th scope=\"col\">Transactions</th><th scope=\"col\">Interactions</th>"
           "<th scope=\"col\">Pages</th></tr></thead>\n<tbody>\n");
  std::uint64_t n = 0;
  for (const SuiteEntry& r : records) {
    s.append("<tr id=\"r");
    AppendInteger(&s, ++n);
    s.append("\"><td class=\"p\">");
    if (!r.href.empty()) {
      s.append("<a href=\"");
      AppendText(&s, r.href);
      s.append("\">");
    }
    AppendText(&s, r.name, Shown::kBody, Wrap::kAtSlash);
    if (!r.href.empty()) s.append("</a>");
    s.append("</td><td class=\"st\">");
    s.append(r.state);
    if (!r.detail.empty()) {
      s.append(": ");
      AppendText(&s, r.detail);
    }
    s.append("</td><td>");
    AppendInteger(&s, r.transactions);
    s.append("</td><td>");
    AppendInteger(&s, r.interactions);
    s.append("</td><td>");
    AppendInteger(&s, r.pages);
    s.append("</td></tr>\n");
  }
  s.append("</tbody>\n</table>\n");
  AppendPagedEnd(&s);
  return s;
}

void AppendHtmlText(std::string* out, std::string_view bytes, bool path) {
  AppendText(out, bytes, Shown::kBody, path ? Wrap::kAtSlash : Wrap::kAsStyled);
}

void AppendHtmlPageStart(std::string* s, std::string_view title, std::string_view heading,
                         std::string_view extra_style) {
  s->append("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
            "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
            "style-src 'unsafe-inline'; script-src 'sha256-");
  s->append(kFilterScriptHash);
  s->append("'\">\n"
            "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>");
  AppendText(s, title, Shown::kTitle);
  s->append("</title>\n<style>");
  s->append(kStyle);
  s->append(extra_style);
  s->append("</style>\n</head>\n<body>\n<h1>");
  s->append(heading);
  s->append("</h1>\n<p class=\"f\"><label>Filter <input id=\"filter\" type=\"search\" "
            "placeholder=\"path, event, ident or value\" autocomplete=\"off\"></label></p>\n");
}

void AppendHtmlPageEnd(std::string* s) {
  s->append("<script>");
  s->append(kFilterScript);
  s->append("</script>\n</body>\n</html>\n");
}

}  // namespace vek::textform
