// vekrec diff --html: the difference as one page of the look of dump
// --html, the two records side by side. A row for every line the text form
// prints: a header field, an interaction only in A (removed), only in B
// (added), or a field of an aligned pair that differs (changed), each with
// its transaction on each side and A's value beside B's; the kind said in
// words as well as in colour. The rows of one interaction make one group,
// for the filter box. A note at the top counts what differs and what is
// alike, and says the damage.
#include <charconv>
#include <string>

#include "api/DataValueText.h"
#include "suite/DiffOutput.h"
#include "textform/HtmlView.h"

namespace vek::suite {
namespace {

// The row classes rm, ad and ch are the kinds given to Row, and k, w, t, a and b are the classes
// of the cells; a class renamed in one place has to be renamed in the other.
constexpr std::string_view kDiffStyle =
    "tr.rm td{background:#fde8e8}tr.ad td{background:#e6f6e6}tr.ch td{background:#fff8dc}"
    "td.k{font-family:system-ui,sans-serif;font-weight:600;white-space:nowrap}"
    "tr.rm td.k{color:#a00}tr.ad td.k{color:#060}tr.ch td.k{color:#7a5a00}"
    "td.w,td.t{white-space:nowrap}td.a,td.b{width:40%}";

// 24 characters hold any 64-bit number, which takes at most 20 with its sign, so the result of
// to_chars needs no check. It writes no closing NUL; the length comes from r.ptr.
void AppendCount(std::string* out, long long n) {
  char digits[24];
  const auto r = std::to_chars(digits, digits + sizeof digits, n);
  out->append(digits, static_cast<std::size_t>(r.ptr - digits));
}

// Builds the page piece by piece in s_ and passes each piece to the output buffer as soon as it is
// whole, so the page is never held here in full. The constructor opens the page and the table,
// each difference adds one tbody, and Finish closes both; it has to be called last and once. Every
// row must fill the seven columns of the table head: Row writes the first three, its caller the
// other four.
class HtmlDiffWriter : public DiffWriter {
 public:
  // by is copied into by_ because Finish prints it long after this call, when the caller's text
  // may be gone; a and b are used only here and are not kept.
  HtmlDiffWriter(OutputBuffer& out, std::string_view a, std::string_view b, std::string_view by)
      : out_(out), by_(by) {
    std::string title = "diff ";
    title.append(a);
    title.append(" ");
    title.append(b);
    std::string heading = "Difference of ";
    textform::AppendHtmlText(&heading, a);
    heading.append(" and ");
    textform::AppendHtmlText(&heading, b);
    std::string& s = s_;
    textform::AppendHtmlPageStart(&s, title, heading, kDiffStyle);
    s.append("<table>\n<thead><tr><th scope=\"col\">Change</th><th scope=\"col\">Ident</th>"
             "<th scope=\"col\">Field</th><th scope=\"col\">Transaction in A</th><th scope=\"col\">A: ");
    textform::AppendHtmlText(&s, a, true);
    s.append("</th><th scope=\"col\">Transaction in B</th><th scope=\"col\">B: ");
    textform::AppendHtmlText(&s, b, true);
    s.append("</th></tr></thead>\n");
    Put();
  }

  // A header field belongs to no transaction and has no ident, so those cells stay empty but are
  // still written: without them the values would slip under the wrong heads.
  void HeaderField(std::string_view field, std::string_view a, std::string_view b) override {
    std::string& s = Group();
    Row(s, "ch", "header", {}, field);
    s.append("<td class=\"t\"></td><td class=\"a\">");
    textform::AppendHtmlText(&s, a);
    s.append("</td><td class=\"t\"></td><td class=\"b\">");
    textform::AppendHtmlText(&s, b);
    s.append("</td></tr>\n</tbody>\n");
    Put();
  }

  // Only the A side is filled; the two empty cells at the end hold the place of B's transaction
  // and value.
  void Removed(int transaction, const BlocInteraction& i) override {
    std::string& s = Group();
    Row(s, "rm", "removed", i.ident, "interaction");
    Transaction(s, transaction);
    s.append("<td class=\"a\">");
    Interaction(s, i);
    s.append("</td><td class=\"t\"></td><td class=\"b\"></td></tr>\n</tbody>\n");
    Put();
  }

  // The mirror of Removed: the two empty cells come first, so that the interaction stands under B.
  void Added(int transaction, const BlocInteraction& i) override {
    std::string& s = Group();
    Row(s, "ad", "added", i.ident, "interaction");
    s.append("<td class=\"t\"></td><td class=\"a\"></td>");
    Transaction(s, transaction);
    s.append("<td class=\"b\">");
    Interaction(s, i);
    s.append("</td></tr>\n</tbody>\n");
    Put();
  }

  // One row for each field that differs, all in one tbody, so that the filter box keeps them
  // together. The ident and both transactions are repeated on each row, so a row can be read by
  // itself.
  void Changed(int transaction_a, int transaction_b, std::string_view ident,
               std::span<const FieldChange> fields) override {
    std::string& s = Group();
    for (const FieldChange& f : fields) {
      std::string what;
      switch (f.kind) {
        case FieldChange::kPath: what = "path"; break;
        case FieldChange::kEvent: what = "event"; break;
        case FieldChange::kTransaction: what = "transaction"; break;
        // The item's number tells several changed items of one interaction apart: f.number 3 gives
        // "data 3".
        case FieldChange::kData:
          what = "data ";
          AppendCount(&what, f.number);
          break;
      }
      Row(s, "ch", "changed", ident, what);
      Transaction(s, transaction_a);
      s.append("<td class=\"a\">");
      Value(s, f, f.a, f.item_a);
      s.append("</td>");
      Transaction(s, transaction_b);
      s.append("<td class=\"b\">");
      Value(s, f, f.b, f.item_b);
      s.append("</td></tr>\n");
    }
    s.append("</tbody>\n");
    Put();
  }

  // Writes the note from the counts. With 1 removed, 0 added, 2 changed, 1 header field and 1
  // alike it reads "The records differ: 1 removed, 0 added, 2 changed, 1 header field; 1
  // interaction alike (aligned by ...)." The header part is left out when it is 0, the other three
  // counts are not.
  void Finish(const DiffCounts& c, std::span<const std::pair<char, std::string>> damage,
              int) override {
    std::string& s = s_;
    s.append("</table>\n<p class=\"n\">");
    if (c.changed + c.removed + c.added + c.header == 0) {
      s.append("The records are the same");
    } else {
      s.append("The records differ: ");
      AppendCount(&s, c.removed);
      s.append(" removed, ");
      AppendCount(&s, c.added);
      s.append(" added, ");
      AppendCount(&s, c.changed);
      s.append(" changed");
      if (c.header != 0) {
        s.append(", ");
        AppendCount(&s, c.header);
        s.append(c.header == 1 ? " header field" : " header fields");
      }
    }
    s.append("; ");
    AppendCount(&s, c.same);
    s.append(c.same == 1 ? " interaction alike" : " interactions alike");
    s.append(" (aligned by ");
    s.append(by_);
    s.append(").");
    // One sentence for each damaged side, put after the counts because they cover only the part
    // before the damage.
    for (const auto& [side, message] : damage) {
      s.append(side == 'a' ? " A is " : " B is ");
      textform::AppendHtmlText(&s, message);
      s.append(": the part before the damage is compared.");
    }
    s.append("</p>\n");
    textform::AppendHtmlPageEnd(&s);
    Put();
  }

 private:
  // A group of rows, for the filter box.
  std::string& Group() {
    // Opens the tbody and returns s_; the caller has to append the closing tag and then call Put.
    std::string& s = s_;
    s.append("<tbody>");
    return s;
  }

  // Opens the tr and writes the kind, ident and field cells, but leaves the tr open for the
  // caller's four cells and closing tag.
  void Row(std::string& s, const char* kind, const char* word, std::string_view ident,
           std::string_view field) {
    s.append("<tr class=\"");
    s.append(kind);
    s.append("\" id=\"d");
    // Counted up before use, so the ids run d1, d2 and so on without a repeat in the page. They
    // number rows, not interactions: a pair with three changed fields takes three.
    AppendCount(&s, ++rows_);
    s.append("\"><td class=\"k\">");
    s.append(word);
    s.append("</td><td class=\"id\">");
    if (!ident.empty()) textform::AppendHtmlText(&s, ident);
    s.append("</td><td class=\"w\">");
    s.append(field);
    s.append("</td>");
  }

  static void Transaction(std::string& s, int transaction) {
    s.append("<td class=\"t\">");
    AppendCount(&s, transaction);
    s.append("</td>");
  }

  // Path and event, then the data items.
  void Interaction(std::string& s, const BlocInteraction& i) {
    textform::AppendHtmlText(&s, i.path, true);
    s.append(" <span class=\"ty\">event</span> ");
    textform::AppendHtmlText(&s, i.event);
    if (i.data.empty()) return;
    s.append("<ol>");
    for (const DataItem& d : i.data) {
      // value_ is kept between calls to spare an allocation for each item. AppendTypedValue adds
      // to the end, so without the clear an item would also show those before it.
      value_.clear();
      AppendTypedValue(&value_, d.code, d.payload);
      s.append("<li>");
      textform::AppendHtmlText(&s, value_);
      s.append("</li>");
    }
    s.append("</ol>");
  }

  // Path, event and transaction are shown from text; a data item is shown from item, and text is
  // not looked at.
  void Value(std::string& s, const FieldChange& f, std::string_view text, const DiffItem& item) {
    if (f.kind != FieldChange::kData) {
      textform::AppendHtmlText(&s, text, f.kind == FieldChange::kPath);
      return;
    }
    // An item that only the other side has is said in words, so that it cannot be mistaken for an
    // item with an empty value.
    if (!item.present) {
      s.append("<span class=\"ty\">(none)</span>");
      return;
    }
    value_.clear();
    AppendTypedValue(&value_, item.code, item.payload);
    textform::AppendHtmlText(&s, value_);
  }

  // The text made goes out.
  void Put() {
    // s_ has to be emptied once it is appended, or the next Put would write the same rows again.
    out_.Append(s_);
    s_.clear();
    out_.Commit();
  }

  // Held by reference: the buffer must outlive the writer.
  OutputBuffer& out_;
  std::string s_;
  std::string by_;
  std::string value_;
  long long rows_ = 0;
};

}  // namespace

std::unique_ptr<DiffWriter> MakeHtmlDiffWriter(OutputBuffer& out, std::string_view a,
                                               std::string_view b, std::string_view by) {
  return std::make_unique<HtmlDiffWriter>(out, a, b, by);
}

}  // namespace vek::suite
