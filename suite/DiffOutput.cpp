/*
 * Turns the events of a comparison into tab-separated text, into one JSON object, or into nothing.
 * The text writer builds and commits a line at a time and needs no closing step. The JSON writer
 * streams: its constructor opens the object and the header array, the first change switches to the
 * changes array, and Finish closes everything. Its calls must therefore come as header fields,
 * then changes, then a single Finish. Both write to an OutputBuffer they hold by reference, which
 * has to outlive them.
 */
#include "suite/DiffOutput.h"

#include <nlohmann/json.hpp>

#include "api/DataValueText.h"
#include "suite/FieldText.h"
#include "suite/JsonTextMember.h"
#include "suite/TerminalChoices.h"
#include "textform/JsonDataItem.h"

namespace vek::suite {
namespace {

using json = nlohmann::ordered_json;

// --- text ------------------------------------------------------------------

class TextDiffWriter : public DiffWriter {
 public:
  // Terminal and colour are decided once, here, and hold for all lines of the writer.
  explicit TextDiffWriter(OutputBuffer& out)
      : out_(out), terminal_(out.IsTerminal()), color_(ColorFor(out)) {}

  void HeaderField(std::string_view field, std::string_view a, std::string_view b) override {
    line_ = "header\t";
    line_ += field;
    Field(a);
    Field(b);
    Put();
  }

  void Removed(int transaction, const BlocInteraction& i) override { Side('-', transaction, i); }
  void Added(int transaction, const BlocInteraction& i) override { Side('+', transaction, i); }

  // Writes one line per differing field, each repeating A's transaction and the ident so that it
  // can be read alone. B's transaction number is ignored.
  void Changed(int transaction_a, int, std::string_view ident,
               std::span<const FieldChange> fields) override {
    for (const FieldChange& f : fields) {
      line_ = "~\t";
      AppendInteger(&line_, transaction_a);
      Field(ident);
      switch (f.kind) {
        case FieldChange::kPath:
          line_ += "\tpath";
          break;
        case FieldChange::kEvent:
          line_ += "\tevent";
          break;
        case FieldChange::kTransaction:
          line_ += "\ttransaction";
          break;
        case FieldChange::kData:
          line_ += "\tdata ";
          AppendInteger(&line_, f.number);
          // Data values come from the two items, not from f.a and f.b, hence the continue past the
          // shared ending. If item 2 exists only in A, the line ends in "data 2", A's typed value
          // and "-".
          Item(f.item_a);
          Item(f.item_b);
          Put(kColorChanged);
          continue;
      }
      Field(f.a);
      Field(f.b);
      Put(kColorChanged);
    }
  }

  // Nothing is left open, since every line was committed as it was made; the counts, damage and
  // status do not appear in the text form.
  void Finish(const DiffCounts&, std::span<const std::pair<char, std::string>>, int) override {}

 private:
  // assign() replaces the previous line, so the shared line_ needs no clearing elsewhere.
  void Side(char mark, int transaction, const BlocInteraction& i) {
    line_.assign(1, mark);
    line_ += '\t';
    AppendInteger(&line_, transaction);
    Field(i.ident);
    Field(i.path);
    Field(i.event);
    Put(mark == '-' ? kColorRemoved : kColorAdded);
  }
  // Puts the tab in front of the value, so callers add no separator and no line ends in a stray
  // one.
  void Field(std::string_view text) {
    line_ += '\t';
    AppendField(&line_, text, terminal_);
  }
  void Item(const DiffItem& item) {
    if (!item.present) {
      // The bare "-" stands for an absent item; a present one is written with its type, so the two
      // differ.
      line_ += "\t-";
      return;
    }
    value_.clear();
    AppendTypedValue(&value_, item.code, item.payload);
    Field(value_);
  }
  // The line, in colour when one is given and colour is on.
  void Put(std::string_view color = {}) {
    // The colour goes around the finished line but inside the line feed, so it ends before the
    // next line starts. Header lines pass no colour and stay plain.
    if (color_ && !color.empty()) {
      line_.insert(0, color);
      line_ += kColorEnd;
    }
    line_ += '\n';
    out_.text().append(line_);
    out_.Commit();
  }

  OutputBuffer& out_;
  bool terminal_;
  bool color_;
  std::string line_, value_;
};

// --- JSON ------------------------------------------------------------------

std::string Text(std::string_view bytes) { return std::string(bytes); }

// The item as dump --json writes it.
json ItemJson(int number, std::uint8_t code, std::string_view payload) {
  std::string text;
  textform::AppendJsonDataItem(&text, number, code, payload);
  return json::parse(text);
}

// Items are numbered from 1 in their stored order. ordered_json keeps insertion order, so data is
// assigned last to follow ident, path and event in the output.
json InteractionJson(const char* kind, int transaction, const BlocInteraction& i) {
  json data = json::array();
  int n = 0;
  for (const DataItem& d : i.data) {
    data.push_back(ItemJson(++n, d.code, d.payload));
  }
  json j = {{"kind", kind}, {"transaction", transaction}};
  PutJsonText(j, "ident", i.ident);
  PutJsonText(j, "path", i.path);
  PutJsonText(j, "event", i.event);
  j["data"] = std::move(data);
  return j;
}

// in_changes_ tells which array is open and first_ whether it is still empty; together they decide
// each comma and bracket.
class JsonDiffWriter : public DiffWriter {
 public:
  JsonDiffWriter(OutputBuffer& out, std::string_view a, std::string_view b, std::string_view by)
      : out_(out), record_a_(a), record_b_(b) {
    json head = {{"kind", "diff"}};
    PutJsonText(head, "record_a", a);
    PutJsonText(head, "record_b", b);
    head["by"] = Text(by);
    std::string text = Dump(head);
    // Removes the closing '}' so that members can follow: {"kind":"diff",...,"by":"ident" is
    // continued with ,"header":[ and gets its brace back in Finish. Nothing is committed yet; the
    // first element or Finish does that.
    text.pop_back();  // the object goes on
    out_.text().append(text + ",\"header\":[");
  }

  // Goes into whichever array is open, so after a change it would land among the changes.
  void HeaderField(std::string_view field, std::string_view a, std::string_view b) override {
    json j = {{"field", Text(field)}};
    PutJsonText(j, "a", a);
    PutJsonText(j, "b", b);
    Element(j);
  }

  void Removed(int transaction, const BlocInteraction& i) override {
    Change(InteractionJson("removed", transaction, i));
  }
  void Added(int transaction, const BlocInteraction& i) override {
    Change(InteractionJson("added", transaction, i));
  }

  // Gathers all differing fields of the interaction into one element, with the transaction numbers
  // of both sides.
  void Changed(int transaction_a, int transaction_b, std::string_view ident,
               std::span<const FieldChange> fields) override {
    json list = json::array();
    for (const FieldChange& f : fields) {
      json field;
      switch (f.kind) {
        case FieldChange::kPath:
        case FieldChange::kEvent:
          field = {{"field", f.kind == FieldChange::kPath ? "path" : "event"}};
          PutJsonText(field, "a", f.a);
          PutJsonText(field, "b", f.b);
          break;
        case FieldChange::kTransaction:
          field = {{"field", "transaction"}, {"a", Text(f.a)}, {"b", Text(f.b)}};
          break;
        case FieldChange::kData:
          field = {{"field", "data"},
                   {"num", f.number},
                   {"a", f.item_a.present ? ItemJson(f.number, f.item_a.code, f.item_a.payload) : json()},
                   {"b", f.item_b.present ? ItemJson(f.number, f.item_b.code, f.item_b.payload) : json()}};
          break;
      }
      list.push_back(std::move(field));
    }
    json j = {{"kind", "changed"}, {"transaction_a", transaction_a}, {"transaction_b", transaction_b}};
    PutJsonText(j, "ident", ident);
    j["fields"] = std::move(list);
    Change(j);
  }

  void Finish(const DiffCounts& counts, std::span<const std::pair<char, std::string>> damage,
              int status) override {
    // Needed when nothing changed: it closes the header array and opens an empty changes array.
    // Two equal records thus give "header":[],"changes":[] before the summary.
    EnterChanges();
    json hurt = json::array();
    for (const auto& [side, message] : damage) {
      json m = {{"side", std::string(1, side)}};
      // Any side other than 'a' is taken as B.
      PutJsonText(m, "record", side == 'a' ? record_a_ : record_b_);
      m["message"] = message;
      hurt.push_back(std::move(m));
    }
    std::string tail = first_ ? "]" : "\n]";
    tail += ",\"summary\":" + Dump(json{{"same", counts.same},
                                        {"changed", counts.changed},
                                        {"removed", counts.removed},
                                        {"added", counts.added},
                                        {"header_fields", counts.header}});
    tail += ",\"messages\":" + Dump(hurt);
    // The last '}' closes the object the constructor opened, so a second call would leave invalid
    // JSON.
    tail += ",\"exit_status\":" + std::to_string(status) + "}\n";
    out_.text().append(tail);
    out_.Commit();
  }

 private:
  static std::string Dump(const json& j) {
    // Texts of records come as NAME_hex where they are not UTF-8; a byte that is
    // not UTF-8 in a message becomes U+FFFD.
    return j.dump(-1, ' ', false, json::error_handler_t::replace);
  }
  // The separator is written before an element, not after it, because a streaming writer cannot
  // know which element is the last.
  void Element(const json& j) {
    out_.text().append(first_ ? "\n" : ",\n");
    first_ = false;
    out_.text().append(Dump(j));
    out_.Commit();
  }
  // Does its work once; later calls return at once. first_ is reset because it now speaks of the
  // changes array, whose first element takes no comma.
  void EnterChanges() {
    if (in_changes_) return;
    out_.text().append(first_ ? "],\"changes\":[" : "\n],\"changes\":[");
    in_changes_ = true;
    first_ = true;
  }
  void Change(const json& j) {
    EnterChanges();
    Element(j);
  }

  OutputBuffer& out_;
  // Copies of the names, since Finish needs them long after the constructor's views were passed.
  std::string record_a_, record_b_;
  bool in_changes_ = false;
  bool first_ = true;
};

// Lets a comparison run through the same interface without output, so callers need no null check
// for a writer.
class SilentDiffWriter : public DiffWriter {
 public:
  void HeaderField(std::string_view, std::string_view, std::string_view) override {}
  void Removed(int, const BlocInteraction&) override {}
  void Added(int, const BlocInteraction&) override {}
  void Changed(int, int, std::string_view, std::span<const FieldChange>) override {}
  void Finish(const DiffCounts&, std::span<const std::pair<char, std::string>>, int) override {}
};

}  // namespace

std::unique_ptr<DiffWriter> MakeSilentDiffWriter() { return std::make_unique<SilentDiffWriter>(); }

std::unique_ptr<DiffWriter> MakeTextDiffWriter(OutputBuffer& out) {
  return std::make_unique<TextDiffWriter>(out);
}

std::unique_ptr<DiffWriter> MakeJsonDiffWriter(OutputBuffer& out, std::string_view a,
                                               std::string_view b, std::string_view by) {
  return std::make_unique<JsonDiffWriter>(out, a, b, by);
}

}  // namespace vek::suite
