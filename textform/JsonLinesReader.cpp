/*
 * Turns lines of JSON, one object each, into binary blocks, or into separate blocs of items.
 * LineReader cuts the stream into lines, LineEvents fills one reused Line from the JSON parser's
 * events, and Compiler checks that Line and hands it to the handler of its kind. For a record, the
 * handlers feed a RecordWriter, which is published if the whole input is accepted and abandoned if
 * it is not. The header comes first and transaction numbers may not fall, because a transaction
 * stays open until a higher number or the end of the input closes it.
 */
#include "textform/JsonLinesReader.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string_view>
#include <vector>

#include "platform/Coding.h"
#include "platform/IntegerText.h"
#include "platform/RecordFormat.h"
#include "record/DataTypes.h"
#include "record/HeaderForm.h"
#include "record/NumberText.h"
#include "record/RecordXml.h"
#include "textform/MessageQuote.h"
#include "textform/RecordWriter.h"
#include "xml/HexText.h"

namespace vek::textform {

namespace {

namespace fmt = vek::format;
using Json = nlohmann::json;

// An interaction's ident may not begin with this where blocs are made alone, and an end line's
// ident must; CloseOpen writes it as the whole ident of the end bloc it adds.
constexpr std::string_view kEndIdent = fmt::kEndOfTransactionPrefix;

// --- The keys of the form -------------------------------------------------

enum class Key : unsigned {
  kKind,
  kForm,
  kVendor,
  kTool,
  kVersion,
  kDate,
  kAbsent,
  kTransaction,
  kCode,
  kLengthSize,
  kHex,
  kIdent,
  kIdentHex,
  kPath,
  kPathHex,
  kEvent,
  kEventHex,
  kData,
  kCount,  // not a key
};

// In the order of Key: FindKey casts the index of a name straight to the enumerator, and messages
// index this table and kKeyWants by Key. The assertions below compare the sizes, so two names
// swapped here would compile and exchange the meaning of their keys.
constexpr const char* kKeyNames[] = {
    "kind", "form", "vendor", "tool", "version", "date", "absent", "transaction", "code",
    "length_size", "hex", "ident", "ident_hex", "path", "path_hex", "event", "event_hex", "data",
};
static_assert(std::size(kKeyNames) == static_cast<std::size_t>(Key::kCount));
// What the value of each key must be, for the messages.
constexpr const char* kKeyWants[] = {
    "a string", "a string", "a string", "a string", "a string", "a string", "true or false",
    "a number", "a number", "a number", "a string", "a string", "a string", "a string",
    "a string", "a string", "a string", "an array of data items",
};
static_assert(std::size(kKeyWants) == static_cast<std::size_t>(Key::kCount));

// The keys of a data item.
enum class ItemKey : unsigned { kNum, kType, kCode, kValue, kHex, kCount };
// In the order of ItemKey, for the same reason as kKeyNames.
constexpr const char* kItemKeyNames[] = {"num", "type", "code", "value", "hex"};
static_assert(std::size(kItemKeyNames) == static_cast<std::size_t>(ItemKey::kCount));
constexpr const char* kItemKeyWants[] = {"a number", "a string", "a number",
                                         "a string or a number", "a string"};
static_assert(std::size(kItemKeyWants) == static_cast<std::size_t>(ItemKey::kCount));

// "must be a string, not a number": what a value must be, and what was
// given.
std::string MustBe(std::string_view wanted, std::string_view given) {
  return "must be " + std::string(wanted) + ", not " + std::string(given);
}

// An enumerator's value is its bit in a 32-bit mask, so an enum used here can have at most 32
// keys. Key::kKind is 0 and gives 1; Key::kVendor is 2 and gives 4.
template <typename K>
constexpr std::uint32_t Bit(K k) {
  return std::uint32_t{1} << static_cast<unsigned>(k);
}
constexpr std::uint32_t Bits(std::initializer_list<Key> keys) {
  std::uint32_t m = 0;
  for (Key k : keys) m |= Bit(k);
  return m;
}

// The kinds of line, each with the keys it may carry.
enum class Kind { kHeader, kInteraction, kTransaction, kEnd, kBloc, kBlock };
struct KindRow {
  Kind kind;
  std::string_view name;
  std::uint32_t keys;
};
// Compiler::Take refuses a line with a key outside its row's mask, so the handlers need not look
// for strays: "length_size" on an end line fails before End runs. A header row has no transaction
// key, since the header is handled before numbers are read. A new key must be added to the row of
// each kind that takes it.
constexpr KindRow kKinds[] = {
    {Kind::kHeader, "header",
     Bits({Key::kKind, Key::kForm, Key::kVendor, Key::kTool, Key::kVersion, Key::kDate,
           Key::kAbsent, Key::kCode, Key::kLengthSize, Key::kHex})},
    {Kind::kInteraction, "interaction",
     Bits({Key::kKind, Key::kTransaction, Key::kIdent, Key::kIdentHex, Key::kPath, Key::kPathHex,
           Key::kEvent, Key::kEventHex, Key::kData})},
    {Kind::kTransaction, "transaction", Bits({Key::kKind, Key::kTransaction, Key::kLengthSize})},
    {Kind::kEnd, "end", Bits({Key::kKind, Key::kTransaction, Key::kIdent, Key::kIdentHex})},
    {Kind::kBloc, "bloc", Bits({Key::kKind, Key::kTransaction, Key::kCode, Key::kHex})},
    {Kind::kBlock, "block",
     Bits({Key::kKind, Key::kTransaction, Key::kCode, Key::kLengthSize, Key::kHex})},
};

// Names match exactly, case included. K::kCount is the answer for an unknown name, so callers must
// test for it before they use the result as an index or a bit.
template <typename K, std::size_t N>
K FindKey(std::string_view name, const char* const (&names)[N]) {
  for (std::size_t i = 0; i < N; ++i)
    if (name == names[i]) return static_cast<K>(i);
  return K::kCount;
}

// --- One line, as parsed --------------------------------------------------

// A JSON value other than an object or an array. Numbers keep their text
// (a whole number in decimal, any other as the input wrote it), so that a
// value converts by the types' number rule, exactly.
struct Scalar {
  enum Type { kString, kNumber, kBool, kNull };
  Type type = kNull;
  bool integer = false;  // a number written without fraction and exponent
  bool flag = false;     // kBool
  std::string text;      // kString, kNumber

  const char* TypeName() const {
    switch (type) {
      case kString: return "a string";
      case kNumber: return "a number";
      case kBool: return "true or false";
      default: return "null";
    }
  }
};

// One object of the "data" array. Entries are reused from line to line with just the mask reset,
// so Get can return a value of an earlier line unless Has was tested first.
struct DataEntry {
  std::uint32_t present = 0;
  Scalar values[static_cast<unsigned>(ItemKey::kCount)];
  bool Has(ItemKey k) const { return (present & Bit(k)) != 0; }
  const Scalar& Get(ItemKey k) const { return values[static_cast<unsigned>(k)]; }
};

struct Line {
  std::uint32_t present = 0;
  Scalar values[static_cast<unsigned>(Key::kCount)];
  std::vector<DataEntry> data;  // entries beyond data_count are scratch
  std::size_t data_count = 0;

  // Leaves the scalars and data entries in place so that their strings keep their memory for the
  // next line. What they hold is stale until the mask says otherwise: test Has before Get, and
  // stay below data_count.
  void Clear() {
    present = 0;
    data_count = 0;
  }
  bool Has(Key k) const { return (present & Bit(k)) != 0; }
  const Scalar& Get(Key k) const { return values[static_cast<unsigned>(k)]; }
};

// Builds a Line from the parser's events. Nesting deeper than the form's
// (line object, data array, item objects) stops the parse at once.
class LineEvents {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  explicit LineEvents(Line* line) : line_(line) { line_->Clear(); }

  const std::string& error() const { return error_; }
  // The byte of the line (from 1) where the parser failed; 0 for an error
  // of the form.
  std::size_t column() const { return column_; }

  // A null is stored like any other scalar and counts as present. It is refused later, when a
  // handler asks for a string, a number or a flag, so "date":null is an error and not a way to
  // leave the date out.
  bool null() { return Store(Scalar::kNull, {}, false, false); }
  bool boolean(bool v) { return Store(Scalar::kBool, {}, false, v); }
  bool number_integer(number_integer_t v) { return StoreNumber(v); }
  bool number_unsigned(number_unsigned_t v) { return StoreNumber(v); }
  // Takes the text as written and drops the double, which could have rounded it. Whole numbers too
  // large for 64 bits also arrive here: 18446744073709551616 keeps its digits but is not marked as
  // an integer, so a key that wants a whole number refuses it, as it does 1.0 and 1e3.
  bool number_float(number_float_t, const string_t& s) {
    return Store(Scalar::kNumber, s, false, false);
  }
  bool string(string_t& s) { return Store(Scalar::kString, s, false, false); }
  bool binary(binary_t&) { return Fail("binary values are not JSON text"); }

  // An object may open in two places: as the line itself, or as an entry of "data". Elsewhere it
  // stands where a scalar or the array belongs, as in "kind":{}, and the message names that key.
  bool start_object(std::size_t) {
    switch (depth_) {
      case kTop:
        depth_ = kInLine;
        return true;
      case kInData: {
        // The vector grows when this line has more items than any line before it; otherwise an old
        // entry is taken again. Resetting the mask is what makes it empty, as its old values
        // remain.
        if (line_->data_count == line_->data.size()) line_->data.emplace_back();
        DataEntry& e = line_->data[line_->data_count++];
        e.present = 0;
        depth_ = kInItem;
        return true;
      }
      default:
        return Fail(Where() + " " + MustBe(Wanted(), "an object"));
    }
  }
  // An item returns to the array and the line object to the top. No other object can be open,
  // because start_object refused it.
  bool end_object() {
    depth_ = depth_ == kInItem ? kInData : kTop;
    return true;
  }
  // The key "data" of the line is the one place for an array. An array within that array fails
  // with "a data item must be an object, not an array", through Where and Wanted.
  bool start_array(std::size_t) {
    if (depth_ == kInLine && key_ == Key::kData) {
      depth_ = kInData;
      return true;
    }
    if (depth_ == kTop) return Fail("a line is one JSON object, not an array");
    return Fail(Where() + " " + MustBe(Wanted(), "an array"));
  }
  bool end_array() {
    depth_ = kInLine;
    return true;
  }
  // Records the key as present before its value arrives. That is sound because a value that is
  // refused stops the parse, so a Line whose parse succeeded has a value for each bit set. For
  // "data" the bit stands alone: its content is in the entries, not in values. A repeated key is
  // refused here, where the second value would otherwise replace the first.
  bool key(string_t& name) {
    if (depth_ == kInLine) {
      key_ = FindKey<Key>(name, kKeyNames);
      if (key_ == Key::kCount) return Fail("unknown key " + Quote(name));
      if (line_->Has(key_)) return Fail("the key " + Quote(name) + " is given twice");
      line_->present |= Bit(key_);
      return true;
    }
    item_key_ = FindKey<ItemKey>(name, kItemKeyNames);
    // start_object has counted this item already, so the current one is at data_count - 1, and
    // data_count is its number from 1 in the messages.
    DataEntry& e = line_->data[line_->data_count - 1];
    if (item_key_ == ItemKey::kCount)
      return Fail("data item " + std::to_string(line_->data_count) + ": unknown key " + Quote(name));
    if (e.Has(item_key_))
      return Fail("data item " + std::to_string(line_->data_count) + ": the key " + Quote(name) +
                  " is given twice");
    e.present |= Bit(item_key_);
    return true;
  }
  // Keeps the first error: if an event has already failed with a message of the form, that message
  // stays and the column remains 0.
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& ex) {
    if (!error_.empty()) return false;
    column_ = position == 0 ? 1 : position;
    // "[json.exception.parse_error.101] parse error at line 1, column 5:
    // syntax error while parsing ...": the words after the place.
    std::string_view what = ex.what();
    // Drops everything up to the colon after the column, since the caller puts its own file, line
    // and column in front. A message without "column " is kept whole.
    if (const std::size_t at = what.find("column "); at != std::string_view::npos) {
      if (const std::size_t colon = what.find(": ", at); colon != std::string_view::npos)
        what.remove_prefix(colon + 2);
    }
    // The words may quote the input: its controls and its bytes beyond
    // ASCII, which need not be UTF-8, are shown as '?'.
    error_ = "not JSON: ";
    for (char c : what) {
      const auto u = static_cast<unsigned char>(c);
      error_.push_back(u < 0x20 || u >= 0x7F ? '?' : c);
    }
    return false;
  }

 private:
  // Where the next event falls. The line {"data":[{"num":1}]} goes from kTop to kInLine, kInData
  // and kInItem, and back the same way. key_ has a meaning from kInLine inward, item_key_ in
  // kInItem.
  enum Depth { kTop, kInLine, kInData, kInItem };

  // Names the place of a value for a message. In kInItem the item is already counted, so
  // data_count is its number.
  std::string Where() const {
    if (depth_ == kInLine) return "the value of " + Quote(kKeyNames[static_cast<unsigned>(key_)]);
    if (depth_ == kInItem)
      return "data item " + std::to_string(line_->data_count) + ": the value of " +
             Quote(kItemKeyNames[static_cast<unsigned>(item_key_)]);
    return "a data item";
  }
  // What the value Where() names must be.
  const char* Wanted() const {
    if (depth_ == kInLine) return kKeyWants[static_cast<unsigned>(key_)];
    if (depth_ == kInItem) return kItemKeyWants[static_cast<unsigned>(item_key_)];
    return "an object";
  }
  // Returning false from an event makes the parser stop, so the message set here is the one that
  // Compiler::Run reports.
  bool Fail(std::string what) {
    error_ = std::move(what);
    return false;
  }
  // Writes a whole number back as decimal digits, so that Scalar::text serves integers, other
  // numbers and strings alike and one conversion by text covers them.
  template <typename T>
  bool StoreNumber(T v) {
    char digits[kIntegerTextSize];
    return Store(Scalar::kNumber,
                 std::string_view(digits, static_cast<std::size_t>(WriteInteger(digits, v) - digits)),
                 true, false);
  }
  // Puts a scalar under the key read just before it, copying the text because the parser owns the
  // original. All four members are set, since the slot may still hold a value from an earlier
  // line. The type is not compared with what the key wants, except for "data"; Compiler does that
  // when it takes the value.
  bool Store(Scalar::Type type, std::string_view text, bool integer, bool flag) {
    Scalar* s = nullptr;
    Scalar given;
    given.type = type;
    switch (depth_) {
      case kInLine:
        if (key_ == Key::kData)
          return Fail("the value of \"data\" " + MustBe(kKeyWants[static_cast<unsigned>(Key::kData)],
                                                        given.TypeName()));
        s = &line_->values[static_cast<unsigned>(key_)];
        break;
      case kInItem:
        s = &line_->data[line_->data_count - 1].values[static_cast<unsigned>(item_key_)];
        break;
      case kInData:
        // A bare scalar in the array was not counted by start_object, hence the + 1: "data":[5]
        // gives "data item 1 must be an object, not a number".
        return Fail("data item " + std::to_string(line_->data_count + 1) + " " +
                    MustBe("an object", given.TypeName()));
      default:
        return Fail("a line is one JSON object");
    }
    s->type = type;
    s->integer = integer;
    s->flag = flag;
    s->text.assign(text);
    return true;
  }

  Line* line_;
  Depth depth_ = kTop;
  Key key_ = Key::kCount;
  ItemKey item_key_ = ItemKey::kCount;
  std::string error_;
  std::size_t column_ = 0;
};

// --- Lines of the input -----------------------------------------------------

// The lines of a stream, read in large pieces; a line is a view valid until
// the next call.
class LineReader {
 public:
  explicit LineReader(std::istream& in) : in_(in) {}

  // False at the end of the input, or on a read error (bad()).
  bool Next(std::string_view* line) {
    // Searches what is buffered, then refills and searches again from the start of the line. The
    // view leaves out the '\n' but keeps a '\r' before it, which JSON takes as white space. Input
    // that ends in '\n' yields no extra empty line, because at_ then equals end_.
    for (;;) {
      if (const void* nl = std::memchr(buf_.data() + at_, '\n', end_ - at_)) {
        const std::size_t n = static_cast<const char*>(nl) - (buf_.data() + at_);
        *line = std::string_view(buf_.data() + at_, n);
        at_ += n + 1;
        return true;
      }
      // The last line may lack its '\n'; what remains is returned once, and the next call finds
      // nothing left.
      if (eof_) {
        if (at_ == end_) return false;
        *line = std::string_view(buf_.data() + at_, end_ - at_);
        at_ = end_;
        return true;
      }
      Fill();
      if (in_.bad()) return false;
    }
  }
  bool bad() const { return in_.bad(); }

 private:
  // Moves or reallocates the buffer, which is why a view from Next dies at the next call.
  void Fill() {
    // What is left of a line moves to the front; the buffer grows only
    // for a line longer than it.
    if (at_ != 0) {
      std::memmove(buf_.data(), buf_.data() + at_, end_ - at_);
      end_ -= at_;
      at_ = 0;
    }
    // Keeps at least 32768 bytes free for the read. With 40000 bytes carried over in a buffer of
    // 65536, 25536 are free, so it grows to 131072. Doubling keeps the number of reallocations low
    // for a very long line.
    if (buf_.size() - end_ < kChunk / 2) buf_.resize(std::max(buf_.size() * 2, end_ + kChunk));
    in_.read(buf_.data() + end_, static_cast<std::streamsize>(buf_.size() - end_));
    end_ += static_cast<std::size_t>(in_.gcount());
    // A read that brings nothing also counts as the end; without that, Next would loop for ever on
    // a stream that fails without reaching its end.
    if (in_.eof() || in_.gcount() == 0) eof_ = true;
  }

  static constexpr std::size_t kChunk = std::size_t{1} << 16;
  std::istream& in_;
  std::vector<char> buf_ = std::vector<char>(kChunk);
  std::size_t at_ = 0, end_ = 0;
  bool eof_ = false;
};

// "a block", "an interaction": the kind of a line with its article.
std::string WithArticle(std::string_view kind) {
  const bool vowel = !kind.empty() && std::string_view("aeiou").find(kind[0]) != std::string_view::npos;
  return (vowel ? "an " : "a ") + std::string(kind);
}

// A '\r' counts as blank, so an empty line of a file with CRLF line ends is skipped and not parsed
// as JSON.
bool Blank(std::string_view line) {
  return line.find_first_not_of(" \t\r") == std::string_view::npos;
}

// --- The compiler ------------------------------------------------------------

class Compiler {
 public:
  // The writer is borrowed and must outlive the compiler. blocs_ stays null, and that is the test
  // by which the methods tell a record from separate blocs.
  Compiler(std::string input_name, std::string out_path, RecordWriter* writer)
      : input_name_(std::move(input_name)), out_path_(std::move(out_path)), writer_(writer) {}
  // A compiler of interaction lines alone, each into a bloc of *blocs.
  Compiler(std::string input_name, std::vector<std::string>* blocs)
      : input_name_(std::move(input_name)), writer_(nullptr), blocs_(blocs) {}

  // Stops at the first error, with the message in result_. Blank lines are skipped but counted, so
  // line numbers match the input. Strict parsing refuses text after the object, so two objects on
  // one line fail. For a record, the transaction still open at the end of the input is closed
  // here; without that its blocs would not be ended as a block.
  bool Run(std::istream& in) {
    LineReader lines(in);
    std::string_view text;
    while (lines.Next(&text)) {
      ++line_number_;
      if (Blank(text)) continue;
      LineEvents events(&line_);
      if (!Json::sax_parse(text.data(), text.data() + text.size(), &events,
                           nlohmann::detail::input_format_t::json, /*strict=*/true)) {
        if (events.error().empty()) return Error("not JSON");
        return ErrorAt(events.column(), events.error());
      }
      if (!Take()) return false;
    }
    if (lines.bad()) {
      // A failed read of the input shares its status with a failed write; the message, which
      // begins with the input's name, tells them apart.
      result_.status = CompileResult::kCannotWrite;
      result_.message = input_name_ + ": read error";
      return false;
    }
    if (blocs_ != nullptr) return true;
    if (!header_seen_) {
      line_number_ = std::max<std::size_t>(line_number_, 1);
      return Error("no header line: the first line is {\"kind\":\"header\", ...}");
    }
    return CloseOpen();
  }

  const CompileResult& result() const { return result_; }

 private:
  // --- errors

  bool Error(const std::string& what) { return ErrorAt(0, what); }
  // Gives "name:line: what", or "name:line:column: what" if the column is not 0. It returns false,
  // as Error and WriteFailed do, so that a check can fail and report in one return statement.
  bool ErrorAt(std::size_t column, const std::string& what) {
    result_.status = CompileResult::kBadInput;
    result_.message = input_name_ + ":" + std::to_string(line_number_) + ":" +
                      (column != 0 ? std::to_string(column) + ":" : "") + " " + what;
    return false;
  }
  bool WriteFailed() {
    result_.status = CompileResult::kCannotWrite;
    result_.message = out_path_ + ": " + writer_->error();
    return false;
  }

  // --- values

  // The scalar of key, which must be of type; null when it is not there.
  const Scalar* Take(Key key, Scalar::Type type, bool* ok) {
    *ok = true;
    // Null has two meanings, told apart by *ok: true says the key is absent, which the caller may
    // allow; false says it has the wrong type and the error is already recorded.
    if (!line_.Has(key)) return nullptr;
    const Scalar& s = line_.Get(key);
    if (s.type != type) {
      *ok = false;
      Scalar want;
      want.type = type;
      Error("the value of " + Quote(kKeyNames[static_cast<unsigned>(key)]) + " " +
            MustBe(want.TypeName(), s.TypeName()));
      return nullptr;
    }
    return &s;
  }
  // A whole number in [min, max]; *present false when the key is not there.
  bool TakeNumber(Key key, std::int64_t min, std::int64_t max, const char* rule,
                  std::int64_t* value, bool* present) {
    // An absent key leaves *value alone, so callers put their default there first. Numbers written
    // with a fraction or an exponent are refused even if whole: "code":1.0 fails.
    bool ok;
    const Scalar* s = Take(key, Scalar::kNumber, &ok);
    *present = s != nullptr;
    if (!ok) return false;
    if (s == nullptr) return true;
    if (!s->integer || !ParseInteger(s->text, min, max, value))
      return Error("the value of " + Quote(kKeyNames[static_cast<unsigned>(key)]) + ", " +
                   s->text.substr(0, 40) + ", is not " + rule);
    return true;
  }
  bool TakeCode(std::uint8_t* code) {
    // The default when "code" is left out; TakeNumber does not touch it then. The range 0 to 255
    // makes the cast below exact.
    std::int64_t n = fmt::kBlockType;
    bool present;
    if (!TakeNumber(Key::kCode, 0, 255, "a type code from 0 to 255", &n, &present)) return false;
    *code = static_cast<std::uint8_t>(n);
    return true;
  }
  // The bytes the length of a block takes (0: the shortest form).
  bool TakeLengthSize(std::size_t* size) {
    // Stays 0 when the key is absent. An explicit 0 is out of range, so 0 can stand for the
    // shortest form without ambiguity.
    std::int64_t n = 0;
    bool present;
    if (!TakeNumber(Key::kLengthSize, 1, static_cast<std::int64_t>(fmt::kMaxVarintBytes),
                    "a number of bytes from 1 to 5", &n, &present))
      return false;
    *size = static_cast<std::size_t>(n);
    return true;
  }
  // A length may be written in more bytes than it needs, but not in fewer. If the shortest form
  // takes 2 bytes, a length_size of 1 is refused and 2 to 5 pass. The size is capped before the
  // cast, so that a huge one cannot wrap round to a small length.
  bool LengthSizeFits(std::size_t length_size, std::size_t block_size) {
    if (length_size == 0) return true;
    const std::size_t shortest = VarintLength(static_cast<std::uint32_t>(
        std::min<std::size_t>(block_size, fmt::kMaxItemLength)));
    if (length_size >= shortest) return true;
    return Error("\"length_size\": " + std::to_string(length_size) +
                 " is too short: the length of a block of " + std::to_string(block_size) +
                 " bytes takes at least " + std::to_string(shortest));
  }
  // Requires the key, so a header line with "code" but no "hex" ends here with an error. An empty
  // string is accepted for a bloc line and refused for a header or a block.
  bool TakeHex(std::string* bytes, bool may_be_empty) {
    bool ok;
    const Scalar* s = Take(Key::kHex, Scalar::kString, &ok);
    if (!ok) return false;
    if (s == nullptr) return Error(WithArticle(row_->name) + " line needs its bytes in \"hex\"");
    std::string error;
    if (!DecodeHex(s->text, bytes, &error)) return Error("\"hex\": " + error);
    if (bytes->empty() && !may_be_empty)
      return Error(WithArticle(row_->name) + " holds at least one byte");
    return true;
  }
  // NAME or NAME_hex, exactly one of the two; *bytes views the line, or
  // *decoded.
  bool TakeText(Key text_key, Key hex_key, std::string* decoded, std::string_view* bytes) {
    const char* name = kKeyNames[static_cast<unsigned>(text_key)];
    if (line_.Has(text_key) && line_.Has(hex_key))
      return Error("a line has \"" + std::string(name) + "\" or \"" + name + "_hex\", not both");
    bool ok;
    if (const Scalar* s = Take(text_key, Scalar::kString, &ok); s != nullptr) {
      *bytes = s->text;
      return true;
    }
    if (!ok) return false;
    const Scalar* hex = Take(hex_key, Scalar::kString, &ok);
    if (!ok) return false;
    if (hex == nullptr)
      return Error(WithArticle(row_->name) + " line needs \"" + name + "\"");
    std::string error;
    if (!DecodeHex(hex->text, decoded, &error))
      return Error("\"" + std::string(name) + "_hex\": " + error);
    *bytes = *decoded;
    return true;
  }

  // --- lines

  bool Take() {
    bool ok;
    const Scalar* kind = Take(Key::kKind, Scalar::kString, &ok);
    if (!ok) return false;
    if (kind == nullptr) return Error("a line needs its \"kind\"");
    row_ = nullptr;
    for (const KindRow& r : kKinds)
      if (kind->text == r.name) row_ = &r;
    if (row_ == nullptr) return Error("unknown kind " + Quote(kind->text));
    if (const std::uint32_t other = line_.present & ~row_->keys; other != 0) {
      // Reports the first foreign key in the order of Key, which need not be the first on the
      // line.
      for (unsigned k = 0; k < static_cast<unsigned>(Key::kCount); ++k)
        if ((other & (std::uint32_t{1} << k)) != 0)
          return Error(WithArticle(row_->name) + " line has no key " + Quote(kKeyNames[k]));
    }
    // Leaves before the header and number checks: separate interaction lines need neither.
    if (blocs_ != nullptr) {
      if (row_->kind != Kind::kInteraction)
        return Error("only interaction lines go here, not " + WithArticle(row_->name) + " line");
      return InteractionBloc();
    }
    if (!header_seen_) {
      if (row_->kind != Kind::kHeader)
        return Error("the first line is the header, {\"kind\":\"header\", ...}, not " +
                     WithArticle(row_->name) + " line");
      header_seen_ = true;
      return Header();
    }
    if (row_->kind == Kind::kHeader) return Error("a record has one header line, the first");
    if (header_absent_)
      return Error("the header line says the record has no block: nothing can follow it");
    std::int64_t n = 0;
    bool present;
    // Numbers begin at 1 because current_ begins at 0, so the first one is higher and opens a
    // block. They order and group lines and are not passed to the writer: 1, 5 and 9 give three
    // blocks in a row.
    if (!TakeNumber(Key::kTransaction, 1, INT64_MAX, "a whole number from 1 on", &n, &present))
      return false;
    if (!present) return Error(WithArticle(row_->name) + " line needs its \"transaction\"");
    const auto number = static_cast<std::uint64_t>(n);
    switch (row_->kind) {
      case Kind::kInteraction: return Interaction(number);
      case Kind::kTransaction: return Transaction(number);
      case Kind::kEnd: return End(number);
      case Kind::kBloc: return Bloc(number);
      case Kind::kBlock: return Block(number);
      default: return false;
    }
  }

  // Accepts three shapes: "absent":true, which writes nothing and bars further lines; the block's
  // bytes in "hex"; or separate fields, from which the block is composed. "form" may go with each
  // of them, and "length_size" with the last two.
  bool Header() {
    bool ok;
    if (const Scalar* form = Take(Key::kForm, Scalar::kString, &ok);
        !ok || (form != nullptr && form->text != kRecordVersion)) {
      if (!ok) return false;
      return Error("\"form\": " + Quote(form->text) + " is not a form this tool reads (" +
                   std::string(kRecordVersion) + ")");
    }
    const std::uint32_t fields = Bits({Key::kVendor, Key::kTool, Key::kVersion, Key::kDate});
    const std::uint32_t raw = Bits({Key::kCode, Key::kHex});
    if (line_.Has(Key::kAbsent)) {
      const Scalar* absent = Take(Key::kAbsent, Scalar::kBool, &ok);
      if (!ok) return false;
      if (!absent->flag) return Error("\"absent\" is true or left out");
      // The mask leaves out "kind" and "form", which may stand beside "absent".
      if ((line_.present & (fields | raw | Bit(Key::kLengthSize))) != 0)
        return Error("a header line that says the record has no block has no other key");
      header_absent_ = true;
      return true;
    }
    std::size_t length_size;
    if (!TakeLengthSize(&length_size)) return false;
    if ((line_.present & raw) != 0) {
      if ((line_.present & fields) != 0)
        return Error("a header line gives the header's fields, or its bytes in \"hex\", not both");
      std::uint8_t code;
      std::string bytes;
      if (!TakeCode(&code) || !TakeHex(&bytes, false) || !LengthSizeFits(length_size, bytes.size()))
        return false;
      if (!writer_->AddBlock(code, bytes, length_size)) return WriteFailed();
      return true;
    }
    // Fields not given keep these defaults. The version is settled before the date, because it
    // decides whether a date is allowed.
    HeaderFields f = DefaultHeaderFields();
    if (!TakeField(Key::kVendor, VendorWidth(), &f.vendor) ||
        !TakeField(Key::kTool, ToolWidth(), &f.tool))
      return false;
    const Scalar* version = Take(Key::kVersion, Scalar::kString, &ok);
    if (!ok) return false;
    if (version != nullptr) {
      if (version->text.size() != 1 || version->text[0] < '0' || version->text[0] > '9')
        return Error("\"version\": " + Quote(version->text) + " is not a single digit");
      f.version = version->text[0];
    }
    const Scalar* date = Take(Key::kDate, Scalar::kString, &ok);
    if (!ok) return false;
    if (f.version == '1') {
      if (date != nullptr && !date->text.empty())
        return Error("a version 1 header has no date: leave \"date\" out or empty");
    } else if (date != nullptr) {
      if (date->text.size() > kMaxDateLength)
        return Error("\"date\" is " + std::to_string(date->text.size()) +
                     " bytes long; a header holds at most " + std::to_string(kMaxDateLength));
      f.date = date->text;
    } else {
      // A date left out means the current one, so the same input can give different output at
      // another time. "date":"" is a date given as empty and stays empty.
      f.date = DateNow();
    }
    const std::string header = ComposeHeader(f);
    if (!LengthSizeFits(length_size, header.size())) return false;
    if (!writer_->AddBlock(fmt::kBlockType, header, length_size)) return WriteFailed();
    return true;
  }

  // A header field of a fixed width; a shorter text is padded with NULs.
  bool TakeField(Key key, std::size_t width, std::string* field) {
    bool ok;
    const Scalar* s = Take(key, Scalar::kString, &ok);
    if (!ok) return false;
    if (s == nullptr) return true;
    if (s->text.size() > width)
      return Error("\"" + std::string(kKeyNames[static_cast<unsigned>(key)]) + "\": " +
                   Quote(s->text) + " is " + std::to_string(s->text.size()) +
                   " bytes long; the header holds " + std::to_string(width));
    *field = s->text;
    field->resize(width, '\0');
    return true;
  }

  // --- blocks and transactions

  enum class Open { kNone, kImplicit, kExplicit };

  // Closes the transaction under construction: an implicit one with the
  // end bloc "CEOB"; an explicit one as it stands.
  bool CloseOpen() {
    const Open open = open_;
    open_ = Open::kNone;
    if (open == Open::kImplicit) {
      writer_->BeginBloc();
      writer_->AddItem(fmt::kChar, kEndIdent);
      writer_->EndBloc();
      if (!writer_->EndTransaction()) return WriteFailed();
    } else if (open == Open::kExplicit) {
      const std::size_t here = line_number_;
      // The faults found here belong to the transaction line, so errors point there and not at the
      // line that happened to close it. The line number is put back once both checks have passed.
      line_number_ = explicit_line_;
      if (writer_->BlocCount() == 0)
        return Error("transaction " + std::to_string(current_) +
                     " holds no bloc: an interaction, end or bloc line of its number follows "
                     "its transaction line");
      // Checked this late because the size is not known until the last bloc is in.
      if (!LengthSizeFits(explicit_length_size_, writer_->TransactionSize())) return false;
      line_number_ = here;
      if (!writer_->EndTransaction(explicit_length_size_)) return WriteFailed();
    }
    return true;
  }

  // A line that starts block number n: after every block before it.
  bool StartsBlock(std::uint64_t n) {
    if (n > current_) {
      if (!CloseOpen()) return false;
      current_ = n;
      return true;
    }
    if (n == current_)
      return Error("transaction " + std::to_string(n) + " has begun already: " +
                   WithArticle(row_->name) + " line starts a block of its own");
    return OutOfOrder(n);
  }
  bool OutOfOrder(std::uint64_t n) {
    return Error("transaction " + std::to_string(n) + " comes after transaction " +
                 std::to_string(current_) +
                 ": the lines of a record stand in its order, each transaction's together");
  }

  bool Interaction(std::uint64_t n) {
    // A line with the number of an open transaction skips this and adds its bloc there, whether
    // that transaction is implicit or explicit. For the numbers 3, 3, 4 the first line opens 3,
    // the second joins it, and the third closes 3 with an end bloc and opens 4.
    if (n != current_ || open_ == Open::kNone) {
      if (n == current_) return Error("transaction " + std::to_string(n) + " is a block of bytes");
      if (n < current_) return OutOfOrder(n);
      if (!CloseOpen()) return false;
      current_ = n;
      writer_->BeginTransaction();
      open_ = Open::kImplicit;
    }
    std::string_view ident, path, event;
    if (!TakeText(Key::kIdent, Key::kIdentHex, &decoded_[0], &ident) ||
        !TakeText(Key::kPath, Key::kPathHex, &decoded_[1], &path) ||
        !TakeText(Key::kEvent, Key::kEventHex, &decoded_[2], &event))
      return false;
    writer_->BeginBloc();
    writer_->AddItem(fmt::kChar, ident);
    writer_->AddItem(fmt::kChar, path);
    writer_->AddItem(fmt::kChar, event);
    for (std::size_t i = 0; i < line_.data_count; ++i)
      if (!DataItem(static_cast<int>(i + 1), line_.data[i])) return false;
    writer_->EndBloc();
    return true;
  }

  // An interaction line on its own, into a bloc of blocs_: its transaction
  // number, if any, is not looked at.
  bool InteractionBloc() {
    std::string_view ident, path, event;
    if (!TakeText(Key::kIdent, Key::kIdentHex, &decoded_[0], &ident) ||
        !TakeText(Key::kPath, Key::kPathHex, &decoded_[1], &path) ||
        !TakeText(Key::kEvent, Key::kEventHex, &decoded_[2], &event))
      return false;
    if (ident.empty() || path.empty() || event.empty())
      return Error("an interaction's ident, path and event are never empty");
    if (ident.starts_with(kEndIdent))
      return Error("the ident " + Quote(ident) +
                   " would read as the end of its transaction (it begins with CEOB)");
    // Starts over in the same string, which keeps its memory. These two bytes count towards the
    // size checked against kMaxItemLength below.
    bloc_.assign("\x4D\x01", 2);
    AddItem(fmt::kChar, ident);
    AddItem(fmt::kChar, path);
    AddItem(fmt::kChar, event);
    for (std::size_t i = 0; i < line_.data_count; ++i)
      if (!DataItem(static_cast<int>(i + 1), line_.data[i])) return false;
    if (bloc_.size() > fmt::kMaxItemLength) return Error("the interaction is too large");
    blocs_->push_back(bloc_);
    return true;
  }

  // An item of the bloc under construction.
  void AddItem(std::uint8_t code, std::string_view payload) {
    if (blocs_ == nullptr) {
      writer_->AddItem(code, payload);
      return;
    }
    bloc_.push_back(static_cast<char>(code));
    PutVarint32(&bloc_, static_cast<std::uint32_t>(payload.size()));
    bloc_.append(payload);
  }

  // Turns one entry into one item: checks "num" and "type", picks the code, then takes the payload
  // from "hex" or converts "value". num is the position in the line, from 1; a "num" in the input
  // is optional and must agree with it.
  bool DataItem(int num, const DataEntry& e) {
    const std::string where = "data item " + std::to_string(num) + ": ";
    auto fail = [&](const std::string& what) { return Error(where + what); };
    auto want = [&](ItemKey k, Scalar::Type type) {
      const Scalar& s = e.Get(k);
      if (s.type == type) return true;
      Scalar w;
      w.type = type;
      return fail("the value of " + Quote(kItemKeyNames[static_cast<unsigned>(k)]) + " " +
                  MustBe(w.TypeName(), s.TypeName()));
    };
    if (e.Has(ItemKey::kNum)) {
      if (!want(ItemKey::kNum, Scalar::kNumber)) return false;
      const Scalar& s = e.Get(ItemKey::kNum);
      std::int64_t n = 0;
      if (!s.integer || !ParseInteger(s.text, 1, INT32_MAX, &n))
        return fail("\"num\": " + s.text.substr(0, 40) + " is not a whole number from 1 on");
      if (n != num)
        return fail("\"num\": " + s.text + " is out of sequence: this is item " +
                    std::to_string(num) + " of its interaction");
    }
    if (!e.Has(ItemKey::kType)) return fail("a data item needs its \"type\"");
    if (!want(ItemKey::kType, Scalar::kString)) return false;
    const std::string& type_name = e.Get(ItemKey::kType).text;
    // Equal flags mean both or neither, and each is an error.
    if (e.Has(ItemKey::kValue) == e.Has(ItemKey::kHex))
      return fail("a data item has its \"value\" or its bytes in \"hex\": one of the two");
    std::uint8_t code;
    const DataType* type = nullptr;
    if (type_name == kUnknownTypeName) {
      if (!e.Has(ItemKey::kCode) || !e.Has(ItemKey::kHex))
        return fail("a data item of type ??? gives its \"code\" and its bytes in \"hex\"");
      if (!want(ItemKey::kCode, Scalar::kNumber)) return false;
      const Scalar& c = e.Get(ItemKey::kCode);
      std::int64_t n = 0;
      if (!c.integer || !ParseInteger(c.text, 0, 255, &n))
        return fail("\"code\": " + c.text.substr(0, 40) + " is not a type code from 0 to 255");
      code = static_cast<std::uint8_t>(n);
      if (const DataType* known = FindDataType(code))
        return fail("\"code\": " + std::to_string(code) + " is the type " + known->name +
                    ": write \"type\":\"" + known->name + "\"");
    } else {
      type = FindDataType(std::string_view(type_name));
      if (type == nullptr) return fail("unknown type " + Quote(type_name) + UnknownTypeHint(type_name));
      if (e.Has(ItemKey::kCode)) return fail("\"code\" goes with the type ??? only");
      code = type->code;
    }
    if (e.Has(ItemKey::kHex)) {
      if (!want(ItemKey::kHex, Scalar::kString)) return false;
      std::string error;
      // For a named type too, the bytes go in as decoded, without a check against the type's size
      // or rule.
      if (!DecodeHex(e.Get(ItemKey::kHex).text, &payload_, &error)) return fail("\"hex\": " + error);
      AddItem(code, payload_);
      return true;
    }
    const Scalar& v = e.Get(ItemKey::kValue);
    switch (type->kind) {
      case ValueKind::kText:
        if (v.type != Scalar::kString)
          return fail("the value of a CHAR " + MustBe("a string", v.TypeName()));
        AddItem(code, v.text);
        return true;
      case ValueKind::kBytes:
        return fail("a UCHAR gives its bytes in \"hex\"");
      default:
        break;
    }
    // A number may be written bare or in quotes: 12 and "12" have the same text and convert alike.
    // A CHAR, by contrast, must be a string.
    if (v.type != Scalar::kNumber && v.type != Scalar::kString)
      return fail("the value of " + std::string(type->name) + " " +
                  MustBe("a number", v.TypeName()));
    if (!ConvertValue(*type, v.text, &payload_)) {
      const std::string_view name = type->name;
      const bool vowel = name[0] == 'I' || name[0] == 'U';
      return fail("\"value\": " + Quote(v.text) + " is not " + (vowel ? "an " : "a ") +
                  std::string(name) + " (" + ValueRule(*type) + ")");
    }
    AddItem(code, payload_);
    return true;
  }

  // The size is checked before StartsBlock closes the previous transaction. The wanted length size
  // and this line's number are kept for CloseOpen, which can judge them once the blocs are in.
  bool Transaction(std::uint64_t n) {
    std::size_t length_size;
    if (!TakeLengthSize(&length_size) || !StartsBlock(n)) return false;
    writer_->BeginTransaction();
    open_ = Open::kExplicit;
    explicit_length_size_ = length_size;
    explicit_line_ = line_number_;
    return true;
  }

  // An end or bloc line: in the transaction of the transaction line before.
  bool InExplicit(std::uint64_t n) {
    if (n == current_ && open_ == Open::kExplicit) return true;
    if (n < current_) return OutOfOrder(n);
    return Error(WithArticle(row_->name) +
                 " line goes in a transaction that a {\"kind\":\"transaction\"} line of its "
                 "number opens");
  }

  // Adds the end bloc but leaves the transaction open, so more lines of its number may follow. The
  // ident may be longer than CEOB, and its bytes are kept as given.
  bool End(std::uint64_t n) {
    if (!InExplicit(n)) return false;
    std::string_view ident;
    if (!TakeText(Key::kIdent, Key::kIdentHex, &decoded_[0], &ident)) return false;
    if (!ident.starts_with(kEndIdent))
      return Error("the ident of an end bloc begins with CEOB: " + Quote(ident));
    writer_->BeginBloc();
    writer_->AddItem(fmt::kChar, ident);
    writer_->EndBloc();
    return true;
  }

  // Adds a bloc from raw bytes, which may be none, and does not look inside them.
  bool Bloc(std::uint64_t n) {
    std::uint8_t code;
    std::string bytes;
    if (!InExplicit(n) || !TakeCode(&code) || !TakeHex(&bytes, true)) return false;
    writer_->AddBloc(code, bytes);
    return true;
  }

  // StartsBlock comes last among the checks, so the previous transaction is not closed for a line
  // that is itself wrong. open_ is then kNone, and another line of this number is refused.
  bool Block(std::uint64_t n) {
    std::uint8_t code;
    std::size_t length_size;
    std::string bytes;
    if (!TakeCode(&code) || !TakeLengthSize(&length_size) || !TakeHex(&bytes, false) ||
        !LengthSizeFits(length_size, bytes.size()) || !StartsBlock(n))
      return false;
    if (!writer_->AddBlock(code, bytes, length_size)) return WriteFailed();
    return true;
  }

  std::string input_name_;
  std::string out_path_;
  RecordWriter* writer_;
  CompileResult result_;
  std::size_t line_number_ = 0;
  Line line_;
  // Points into kKinds, which is static. Take sets it for each line, and the messages use it to
  // name the kind.
  const KindRow* row_ = nullptr;

  bool header_seen_ = false;
  bool header_absent_ = false;
  std::uint64_t current_ = 0;  // the number of the last block begun
  Open open_ = Open::kNone;
  std::size_t explicit_length_size_ = 0;
  std::size_t explicit_line_ = 0;
  // Scratch kept from line to line: decoded texts, a payload.
  std::string decoded_[3];
  std::string payload_;
  std::vector<std::string>* blocs_ = nullptr;
  std::string bloc_;
};

}  // namespace

// Appends to *blocs without clearing it. On failure, the blocs of the lines before the bad one
// remain there, and *message says what was wrong; on success *message is left alone.
bool ReadInteractionBlocs(std::istream& in, const std::string& input_name,
                          std::vector<std::string>* blocs, std::string* message) {
  Compiler compiler(input_name, blocs);
  if (compiler.Run(in)) return true;
  *message = compiler.result().message;
  return false;
}

CompileResult CompileRecordJson(std::istream& in, const std::string& input_name,
                                const char* out_path) {
  // Created before the input is read, so a target that exists or cannot be made is reported
  // without parsing a line. It is declared before the compiler, which keeps a pointer to it.
  RecordWriter writer;
  if (!writer.Create(out_path)) {
    return {writer.TargetExists() ? CompileResult::kTargetExists : CompileResult::kCannotWrite,
            std::string(out_path) + ": " + writer.error()};
  }
  Compiler compiler(input_name, out_path, &writer);
  if (!compiler.Run(in)) {
    // Any error in Run ends here, including one on the last line, so a record that was compiled in
    // part is not published.
    writer.Abandon();
    return compiler.result();
  }
  if (!writer.Publish())
    return {CompileResult::kCannotWrite, std::string(out_path) + ": " + writer.error()};
  return {};
}

}  // namespace vek::textform
