#include "textform/RecordCompiler.h"

#include <expat.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Coding.h"
#include "platform/IntegerText.h"
#include "platform/VEKOrderedPipeline.h"
#include "platform/VEKOutput.h"
#include "platform/RecordFormat.h"
#include "xml/XmlText.h"
#include "record/DataTypes.h"
#include "record/HeaderForm.h"
#include "xml/HexText.h"
#include "record/NumberText.h"
#include "record/RecordXml.h"
#include "textform/MessageQuote.h"
#include "textform/RecordWriter.h"
#include "textform/TextFormParts.h"

namespace vek::textform {

namespace {

namespace fmt = vek::format;

// The ident of the end bloc that closes a transaction: the prefix alone.
constexpr std::string_view kEndIdent = fmt::kEndOfTransactionPrefix;

enum class Element {
  kRecord,
  kSource,
  kHeader,
  kInteractions,
  kTransaction,
  kInteraction,
  kDatas,
  kData,
  kEnd,
  kBloc,
  kBlock,
};

// The attributes of the text form.
enum class Attr : unsigned {
  kVersion,
  kFile,
  kVendor,
  kTool,
  kDate,
  kLengthSize,
  kCode,
  kHex,
  kID,
  kIDHex,
  kPath,
  kPathHex,
  kBLOC,
  kEvent,
  kEventHex,
  kNum,
  kType,
  kValue,
  kFormat,
  kCount,  // not an attribute
};

constexpr std::uint32_t Bit(Attr a) { return std::uint32_t{1} << static_cast<unsigned>(a); }
constexpr std::uint32_t Bits(std::initializer_list<Attr> attrs) {
  std::uint32_t m = 0;
  for (Attr a : attrs) m |= Bit(a);
  return m;
}

// The name is the literal: the size first, then the bytes, compared inline
// since both sizes are known.
template <std::size_t N>
inline bool Is(std::string_view name, const char (&literal)[N]) {
  return name.size() == N - 1 && std::memcmp(name.data(), literal, N - 1) == 0;
}

// Whether the zero-terminated name is the literal: compared byte by byte,
// the terminator included, so that nothing past the name's end is read and
// the name need not be measured first.
template <std::size_t N>
inline bool IsZ(const char* name, const char (&literal)[N]) {
  for (std::size_t i = 0; i < N; ++i)
    if (name[i] != literal[i]) return false;
  return true;
}

// The attribute of a zero-terminated name, kCount for a name the text form
// does not know. Names are told apart by their first letter, then compared
// whole; a name that is another's beginning (Path, PathHex) is told by what
// follows it.
Attr FindAttr(const char* name) {
  auto pick = [name](const auto& literal, Attr a) { return IsZ(name, literal) ? a : Attr::kCount; };
  // The name of which rest is what follows first (the literal's size less
  // its terminator): first itself when the name ends there.
  auto pair = [name](const auto& first, Attr a, const auto& rest, Attr b) {
    constexpr std::size_t n = sizeof(first) - 1;
    for (std::size_t i = 0; i < n; ++i)
      if (name[i] != first[i]) return Attr::kCount;
    if (name[n] == '\0') return a;
    return IsZ(name + n, rest) ? b : Attr::kCount;
  };
  switch (name[0]) {
    case 'B': return pick("BLOC", Attr::kBLOC);
    case 'C': return pick("Code", Attr::kCode);
    case 'D': return pick("Date", Attr::kDate);
    case 'E': return pair("Event", Attr::kEvent, "Hex", Attr::kEventHex);
    case 'F': return name[1] == 'i' ? pick("File", Attr::kFile) : pick("Format", Attr::kFormat);
    case 'H': return pick("Hex", Attr::kHex);
    case 'I': return pair("ID", Attr::kID, "Hex", Attr::kIDHex);
    case 'L': return pick("LengthSize", Attr::kLengthSize);
    case 'N': return pick("Num", Attr::kNum);
    case 'P': return pair("Path", Attr::kPath, "Hex", Attr::kPathHex);
    case 'T': return name[1] == 'y' ? pick("Type", Attr::kType) : pick("Tool", Attr::kTool);
    case 'V':
      switch (name[1]) {
        case 'a': return pick("Value", Attr::kValue);
        case 'e': return name[2] == 'n' ? pick("Vendor", Attr::kVendor)
                                        : pick("Version", Attr::kVersion);
        default: return Attr::kCount;
      }
    default: return Attr::kCount;
  }
}

// Each element with the attributes it may carry.
struct ElementRow {
  Element element;
  std::string_view name;
  std::uint32_t attributes;
};
constexpr ElementRow kElements[] = {
    {Element::kRecord, "Record", Bits({Attr::kVersion})},
    {Element::kSource, "Source",
     Bits({Attr::kFile, Attr::kVendor, Attr::kTool, Attr::kVersion, Attr::kDate,
           Attr::kLengthSize})},
    {Element::kHeader, "Header", Bits({Attr::kCode, Attr::kLengthSize, Attr::kHex})},
    {Element::kInteractions, "Interactions", 0},
    {Element::kTransaction, "Transaction", Bits({Attr::kLengthSize})},
    {Element::kInteraction, "Interaction",
     Bits({Attr::kID, Attr::kIDHex, Attr::kPath, Attr::kPathHex, Attr::kBLOC, Attr::kEvent,
           Attr::kEventHex})},
    {Element::kDatas, "Datas", 0},
    {Element::kData, "Data",
     Bits({Attr::kNum, Attr::kType, Attr::kCode, Attr::kValue, Attr::kFormat})},
    {Element::kEnd, "End", Bits({Attr::kID})},
    {Element::kBloc, "Bloc", Bits({Attr::kCode, Attr::kHex})},
    {Element::kBlock, "Block", Bits({Attr::kCode, Attr::kLengthSize, Attr::kHex})},
};

constexpr bool RowsInOrder() {
  for (std::size_t i = 0; i < std::size(kElements); ++i)
    if (static_cast<std::size_t>(kElements[i].element) != i) return false;
  return true;
}
static_assert(RowsInOrder(), "kElements lists the elements in the order of Element");

const ElementRow& RowOf(Element e) { return kElements[static_cast<std::size_t>(e)]; }

// The row of an element's name, null for a name the text form does not
// know. By the size and the first letter, then compared whole.
const ElementRow* FindElement(std::string_view name) {
  Element e;
  switch (name.size()) {
    case 3: e = Element::kEnd; break;
    case 4: e = name[0] == 'D' ? Element::kData : Element::kBloc; break;
    case 5: e = name[0] == 'D' ? Element::kDatas : Element::kBlock; break;
    case 6:
      e = name[0] == 'S' ? Element::kSource : name[0] == 'H' ? Element::kHeader : Element::kRecord;
      break;
    case 11: e = name[0] == 'I' ? Element::kInteraction : Element::kTransaction; break;
    case 12: e = Element::kInteractions; break;
    default: return nullptr;
  }
  const ElementRow& r = RowOf(e);
  return name == r.name ? &r : nullptr;
}

std::string_view NameOf(Element e) { return RowOf(e).name; }

// Which element may hold which.
bool Allowed(Element parent, Element child) {
  switch (parent) {
    case Element::kRecord:
      return child == Element::kSource || child == Element::kHeader ||
             child == Element::kInteractions;
    case Element::kInteractions:
      return child == Element::kInteraction || child == Element::kTransaction ||
             child == Element::kBlock;
    case Element::kTransaction:
      return child == Element::kInteraction || child == Element::kEnd ||
             child == Element::kBloc;
    case Element::kInteraction:
      return child == Element::kDatas;
    case Element::kDatas:
      return child == Element::kData;
    default:
      return false;
  }
}

// The attributes of one start tag, in expat's buffers, valid while the
// handler runs. A value is measured only when it is asked for as a view.
class Attributes {
 public:
  // Fails on an attribute whose name is not in allowed, and gives its name.
  bool Take(const XML_Char** atts, std::uint32_t allowed, std::string_view* unknown) {
    present_ = 0;
    for (int i = 0; atts[i] != nullptr; i += 2) {
      const Attr a = FindAttr(atts[i]);
      if (a == Attr::kCount || (allowed & Bit(a)) == 0) {
        *unknown = atts[i];
        return false;
      }
      // The parser refuses a start tag that repeats an attribute.
      present_ |= Bit(a);
      raw_[static_cast<unsigned>(a)] = atts[i + 1];
    }
    return true;
  }
  bool Has(Attr a) const { return (present_ & Bit(a)) != 0; }
  // The value, zero-terminated; null when the attribute is not there.
  const char* Raw(Attr a) const { return Has(a) ? raw_[static_cast<unsigned>(a)] : nullptr; }
  const std::string_view* Get(Attr a) {
    if (!Has(a)) return nullptr;
    const unsigned i = static_cast<unsigned>(a);
    view_[i] = raw_[i];
    return &view_[i];
  }

 private:
  std::uint32_t present_ = 0;
  const char* raw_[static_cast<unsigned>(Attr::kCount)] = {};
  std::string_view view_[static_cast<unsigned>(Attr::kCount)];
};

// The type of a Type name, as FindDataType(name) gives it, from a table
// of the names kept at hand by their size.
class TypeNames {
 public:
  TypeNames() {
    for (int code = 0; code < 256; ++code) {
      const DataType* t = FindDataType(static_cast<std::uint8_t>(code));
      if (t == nullptr) continue;
      const std::string_view name = t->name;
      if (name.size() < kSizes && by_size_[name.size()].count < kPerSize) {
        Row& row = by_size_[name.size()];
        row.names[row.count] = name;
        row.types[row.count++] = t;
      } else {
        fallback_ = true;
      }
    }
  }
  const DataType* Find(std::string_view name) const {
    if (fallback_) return FindDataType(name);
    if (name.empty() || name.size() >= kSizes) return nullptr;
    const Row& row = by_size_[name.size()];
    for (int i = 0; i < row.count; ++i) {
      const std::string_view n = row.names[i];
      if (name[0] == n[0] && std::memcmp(name.data(), n.data(), name.size()) == 0)
        return row.types[i];
    }
    return nullptr;
  }

 private:
  static constexpr std::size_t kSizes = 16;
  static constexpr int kPerSize = 8;
  struct Row {
    std::string_view names[kPerSize];
    const DataType* types[kPerSize] = {};
    int count = 0;
  };
  Row by_size_[kSizes];
  bool fallback_ = false;
};

// The code of the one type whose value is text (CHAR).
std::uint8_t TextCode() {
  for (int code = 0; code < 256; ++code)
    if (const DataType* t = FindDataType(static_cast<std::uint8_t>(code));
        t != nullptr && t->kind == ValueKind::kText)
      return t->code;
  return fmt::kChar;
}

// The decimal text of n, as ParseInteger reads it back to n at once: digits
// only, without sign or leading zero. The usual Num of a Data.
bool IsDecimalOf(const char* text, std::int64_t n) {
  char digits[kIntegerTextSize];
  const char* const end = WriteInteger(digits, n);
  for (const char* d = digits; d < end; ++d, ++text)
    if (*text != *d) return false;
  return *text == '\0';
}

// Bytes as an ident, path or event shows them in BLOC (DisplayText): a copy
// into *out when they are printable ASCII, which shows as it is.
void SetDisplayText(std::string_view bytes, std::string* out) {
  for (unsigned char c : bytes) {
    if (c < 0x20 || c >= 0x7F) {
      *out = DisplayText(bytes);
      return;
    }
  }
  out->assign(bytes);
}

class Compiler {
 public:
  // encoding: the one the input is read in, null for the one it declares.
  Compiler(std::string input_name, std::string out_path, RecordWriter* writer,
           const char* encoding = nullptr)
      : input_name_(std::move(input_name)),
        out_path_(std::move(out_path)),
        writer_(writer) {
    parser_ = XML_ParserCreate(encoding);
    XML_SetUserData(parser_, this);
    XML_SetElementHandler(parser_, OnStart, OnEnd);
    XML_SetCharacterDataHandler(parser_, OnText);
    XML_SetStartDoctypeDeclHandler(parser_, OnDoctype);
    XML_SetEntityDeclHandler(parser_, OnEntityDecl);
    XML_SetParamEntityParsing(parser_, XML_PARAM_ENTITY_PARSING_NEVER);
  }
  ~Compiler() { XML_ParserFree(parser_); }
  Compiler(const Compiler&) = delete;
  Compiler& operator=(const Compiler&) = delete;

  // Parses the whole of in; false on the first error (see result()).
  //
  // The parser scans a token that the input so far leaves unfinished again
  // from its start with every chunk it is given. So while one stays
  // unfinished over half a chunk or more, the chunks double (up to
  // kMaxChunk), and a token of n bytes costs time in n, not in n squared;
  // once it is done they are the usual size again, and memory stays that
  // of a chunk and the longest token.
  bool Run(std::istream& in) {
    constexpr int kChunk = 1 << 16;
    constexpr int kMaxChunk = 1 << 28;
    int chunk = kChunk;
    XML_Index fed = 0;
    for (;;) {
      void* buf = XML_GetBuffer(parser_, chunk);
      if (buf == nullptr) return InputError("out of memory");
      in.read(static_cast<char*>(buf), chunk);
      const auto n = static_cast<int>(in.gcount());
      if (in.bad()) {
        if (!WritesOk()) return false;
        result_.status = CompileResult::kCannotWrite;
        result_.message = input_name_ + ": read error";
        return false;
      }
      const bool last = in.eof();
      if (XML_ParseBuffer(parser_, n, last) != XML_STATUS_OK) {
        if (result_.status == CompileResult::kDone)
          InputError(XML_ErrorString(XML_GetErrorCode(parser_)));
        return false;
      }
      if (last) break;
      fed += n;
      // The bytes the parser holds back: where it stopped, the start of
      // the unfinished token, is its current byte index.
      const XML_Index at = XML_GetCurrentByteIndex(parser_);
      const XML_Index held = at >= 0 && at <= fed ? fed - at : 0;
      chunk = held >= chunk / 2 ? std::min(2 * chunk, kMaxChunk) : kChunk;
    }
    return true;
  }

  // Parses one part of the input (see TextFormParts.h): the first holds
  // the document's start, the last its end. A part that is not the first
  // is read as if it stood in the <Interactions> of a record that has its
  // header, and one that is not the last as if the document ended after it
  // with the end tags of both, so that the parser itself shows that the
  // part was cut between elements of <Interactions>. An Interaction with
  // BLOC cannot open a part, since no transaction is open there. False on
  // any error (the reason does not matter: the input is then compiled
  // whole, which tells it).
  bool RunPart(std::string_view text, bool first, bool last) {
    static constexpr char kOpen[] = "<Record><Interactions>";
    static constexpr char kClose[] = "</Interactions></Record>";
    if (!first) {
      header_written_ = true;
      if (!Feed(kOpen, sizeof kOpen - 1, false)) return false;
    }
    constexpr std::size_t kChunk = std::size_t{1} << 16;
    std::size_t chunk = kChunk;
    XML_Index fed = 0;
    while (!text.empty()) {
      const std::size_t n = std::min(chunk, text.size());
      if (!Feed(text.data(), n, false)) return false;
      text.remove_prefix(n);
      fed += static_cast<XML_Index>(n);
      // As in Run: the chunks double while a token stays unfinished.
      const XML_Index at = XML_GetCurrentByteIndex(parser_);
      const XML_Index held = at >= 0 && at <= fed ? fed - at : 0;
      chunk = held >= static_cast<XML_Index>(chunk / 2) ? 2 * chunk : kChunk;
    }
    if (!last) return Feed(kClose, sizeof kClose - 1, true);
    return Feed("", 0, true);
  }

  const CompileResult& result() const { return result_; }

 private:
  bool Feed(const char* bytes, std::size_t n, bool final) {
    return XML_Parse(parser_, bytes, static_cast<int>(n), final) == XML_STATUS_OK &&
           !Failed();
  }

  static void XMLCALL OnStart(void* self, const XML_Char* name, const XML_Char** atts) {
    static_cast<Compiler*>(self)->Start(name, atts);
  }
  static void XMLCALL OnEnd(void* self, const XML_Char*) { static_cast<Compiler*>(self)->End(); }
  static void XMLCALL OnText(void* self, const XML_Char* s, int len) {
    // Most text between elements is a line end, or the spaces of an indent.
    int i = 0;
    while (i < len && s[i] == ' ') ++i;
    if (i == len || (len == 1 && s[0] == '\n')) return;
    static_cast<Compiler*>(self)->Text(std::string_view(s, static_cast<std::size_t>(len)));
  }
  static void XMLCALL OnDoctype(void* self, const XML_Char*, const XML_Char*,
                                const XML_Char*, int) {
    static_cast<Compiler*>(self)->Stop(
        "a DOCTYPE is not accepted: the text form has no document type");
  }
  static void XMLCALL OnEntityDecl(void* self, const XML_Char*, int,
                                   const XML_Char*, int, const XML_Char*,
                                   const XML_Char*, const XML_Char*,
                                   const XML_Char*) {
    static_cast<Compiler*>(self)->Stop("entity declarations are not accepted");
  }

  // The place in the input that the parser has reached, as messages give it
  // (the column counted from 1).
  XML_Size Line() const { return XML_GetCurrentLineNumber(parser_); }
  XML_Size Column() const { return XML_GetCurrentColumnNumber(parser_) + 1; }

  // Records an input error at the current place, or at the given one, and
  // stops the parser; the first error stands.
  void Stop(const std::string& what) { StopAt(Line(), Column(), what); }
  void StopAt(XML_Size line, XML_Size column, const std::string& what) {
    if (Failed()) return;
    InputErrorAt(line, column, what);
    XML_StopParser(parser_, XML_FALSE);
  }
  bool InputError(const std::string& what) {
    return InputErrorAt(Line(), Column(), what);
  }
  bool InputErrorAt(XML_Size line, XML_Size column, const std::string& what) {
    if (!WritesOk()) return false;
    result_.status = CompileResult::kBadInput;
    result_.message = input_name_ + ":" + std::to_string(line) + ":" +
                      std::to_string(column) + ": " + what;
    return false;
  }
  // The writer writes in a thread of its own: a write that failed came
  // before an error met now, and is the one to tell. False after telling it.
  bool WritesOk() {
    if (writer_->Sync()) return true;
    WriteFailed();
    return false;
  }
  void WriteFailed() {
    if (result_.status != CompileResult::kDone) return;
    result_.status = CompileResult::kCannotWrite;
    result_.message = out_path_ + ": " + writer_->error();
    XML_StopParser(parser_, XML_FALSE);
  }
  bool Failed() const { return result_.status != CompileResult::kDone; }

  void Start(const XML_Char* name_text, const XML_Char** atts) {
    if (Failed()) return;
    const std::string_view name = name_text;
    const ElementRow* row = FindElement(name);
    if (row == nullptr) return Stop("unknown element <" + std::string(name) + ">");
    const Element e = row->element;
    if (stack_.empty()) {
      if (e != Element::kRecord)
        return Stop("the document element is <Record>, not <" + std::string(name) + ">");
    } else if (!Allowed(stack_.back(), e)) {
      return Stop("<" + std::string(name) + "> is not allowed in <" +
                  std::string(NameOf(stack_.back())) + ">");
    }
    stack_.push_back(e);
    if (std::string_view unknown; !attrs_.Take(atts, row->attributes, &unknown))
      return Stop("unknown attribute " + std::string(unknown) + " on <" +
                  std::string(row->name) + ">");
    switch (e) {
      case Element::kRecord: return StartRecord();
      case Element::kSource: return StartSource();
      case Element::kHeader: return StartHeader();
      case Element::kInteractions: return StartInteractions();
      case Element::kTransaction: return StartTransaction();
      case Element::kInteraction: return StartInteraction();
      case Element::kDatas:
        if (datas_seen_) return Stop("an Interaction has one <Datas>");
        datas_seen_ = true;
        return;
      case Element::kData: return StartData();
      case Element::kEnd: return StartEnd();
      case Element::kBloc: return StartBloc();
      case Element::kBlock: return StartBlock();
    }
  }

  void End() {
    if (Failed() || stack_.empty()) return;
    const Element e = stack_.back();
    stack_.pop_back();
    switch (e) {
      case Element::kInteraction:
        writer_->EndBloc();
        break;
      case Element::kTransaction:
        if (writer_->BlocCount() == 0)
          return Stop("a Transaction holds at least one Interaction, End or Bloc");
        // A LengthSize too short for the block is reported at the start tag
        // that carries it.
        if (const std::string short_form =
                LengthSizeTooShort(txn_length_size_, writer_->TransactionSize());
            !short_form.empty())
          return StopAt(txn_line_, txn_column_, short_form);
        if (!writer_->EndTransaction(txn_length_size_)) return WriteFailed();
        break;
      case Element::kInteractions:
        CloseImplicitTransaction();
        break;
      default:
        break;
    }
  }

  void Text(std::string_view s) {
    if (Failed()) return;
    for (char c : s) {
      if (c != ' ' && c != '\n' && c != '\t' && c != '\r') {
        const std::string where =
            stack_.empty() ? "outside the elements"
                           : "in <" + std::string(NameOf(stack_.back())) + ">";
        return Stop("text is not allowed " + where);
      }
    }
  }

  // --- Record, header ------------------------------------------------------

  void StartRecord() {
    if (const auto* v = attrs_.Get(Attr::kVersion); v != nullptr && *v != kRecordVersion)
      Stop("Record Version=" + Quote(*v) + " is not a version this tool reads (" +
           std::string(kRecordVersion) + ")");
  }

  bool HeaderAllowed() {
    if (header_written_) {
      Stop("a Record has one Source or Header");
      return false;
    }
    if (interactions_seen_) {
      Stop("the Source comes before the Interactions");
      return false;
    }
    return true;
  }

  void StartSource() {
    if (!HeaderAllowed()) return;
    HeaderFields f = DefaultHeaderFields();
    if (!TakeField(Attr::kVendor, "Vendor", VendorWidth(), &f.vendor) ||
        !TakeField(Attr::kTool, "Tool", ToolWidth(), &f.tool))
      return;
    if (const auto* v = attrs_.Get(Attr::kVersion)) {
      if (v->size() != 1 || (*v)[0] < '0' || (*v)[0] > '9')
        return Stop("Version=" + Quote(*v) + " is not a single digit");
      f.version = (*v)[0];
    }
    const auto* date = attrs_.Get(Attr::kDate);
    if (f.version == '1') {
      if (date != nullptr && !date->empty())
        return Stop("a version 1 header has no date: leave Date out or empty");
    } else if (date != nullptr) {
      if (date->size() > kMaxDateLength)
        return Stop("Date is " + std::to_string(date->size()) +
                    " bytes long; a header holds at most " +
                    std::to_string(kMaxDateLength));
      f.date = *date;
    } else {
      f.date = DateNow();
    }
    std::size_t length_size;
    if (!TakeLengthSize(&length_size)) return;
    const std::string header = ComposeHeader(f);
    if (!LengthSizeFits(length_size, header.size())) return;
    header_written_ = true;
    if (!writer_->AddBlock(fmt::kBlockType, header, length_size)) WriteFailed();
  }

  // A header field of a fixed width. A shorter text is padded with NULs:
  // the dump shows a field up to its first NUL, so the text of a short
  // header's dump compiles into a header that shows the same.
  bool TakeField(Attr attr, const char* name, std::size_t width, std::string* field) {
    const auto* v = attrs_.Get(attr);
    if (v == nullptr) return true;
    if (v->size() > width) {
      Stop(std::string(name) + "=" + Quote(*v) + " is " +
           std::to_string(v->size()) + " bytes long; the header holds " +
           std::to_string(width));
      return false;
    }
    *field = *v;
    field->resize(width, '\0');
    return true;
  }

  // Code="N" (0 to 255), default code 1.
  bool TakeCode(std::uint8_t* code) {
    *code = fmt::kBlockType;
    const auto* v = attrs_.Get(Attr::kCode);
    if (v == nullptr) return true;
    std::int64_t n = 0;
    if (!ParseInteger(*v, 0, 255, &n)) {
      Stop("Code=" + Quote(*v) + " is not a type code from 0 to 255");
      return false;
    }
    *code = static_cast<std::uint8_t>(n);
    return true;
  }

  // LengthSize="N": the bytes that the block's length takes in the file, a
  // longer form than the shortest kept from the record the text was dumped
  // from. 0 when left out: the shortest form.
  bool TakeLengthSize(std::size_t* size) {
    *size = 0;
    const auto* v = attrs_.Get(Attr::kLengthSize);
    if (v == nullptr) return true;
    std::int64_t n = 0;
    if (!ParseInteger(*v, 1, static_cast<std::int64_t>(fmt::kMaxVarintBytes), &n)) {
      Stop("LengthSize=" + Quote(*v) + " is not a number of bytes from 1 to " +
           std::to_string(fmt::kMaxVarintBytes));
      return false;
    }
    *size = static_cast<std::size_t>(n);
    return true;
  }

  // Why length_size cannot hold the length of a block of block_size bytes,
  // or "" when it can (or is 0).
  static std::string LengthSizeTooShort(std::size_t length_size,
                                        std::size_t block_size) {
    if (length_size == 0) return "";
    const std::size_t shortest = vek::VarintLength(static_cast<std::uint32_t>(
        std::min<std::size_t>(block_size, fmt::kMaxItemLength)));
    if (length_size >= shortest) return "";
    return "LengthSize=\"" + std::to_string(length_size) +
           "\" is too short: the length of a block of " +
           std::to_string(block_size) + " bytes takes at least " +
           std::to_string(shortest);
  }

  bool LengthSizeFits(std::size_t length_size, std::size_t block_size) {
    const std::string why = LengthSizeTooShort(length_size, block_size);
    if (why.empty()) return true;
    Stop(why);
    return false;
  }

  // Hex="..." of a raw element.
  bool TakeHex(std::string* bytes, bool may_be_empty) {
    const auto* v = attrs_.Get(Attr::kHex);
    const std::string element(NameOf(stack_.back()));
    if (v == nullptr) {
      Stop("<" + element + "> needs its bytes in Hex");
      return false;
    }
    std::string error;
    if (!DecodeHex(*v, bytes, &error)) {
      Stop("Hex of <" + element + ">: " + error);
      return false;
    }
    if (bytes->empty() && !may_be_empty) {
      Stop("a <" + element + "> holds at least one byte");
      return false;
    }
    return true;
  }

  void StartHeader() {
    if (!HeaderAllowed()) return;
    std::uint8_t code;
    std::size_t length_size;
    std::string bytes;
    if (!TakeCode(&code) || !TakeLengthSize(&length_size) ||
        !TakeHex(&bytes, false) || !LengthSizeFits(length_size, bytes.size()))
      return;
    header_written_ = true;
    if (!writer_->AddBlock(code, bytes, length_size)) WriteFailed();
  }

  // --- Transactions --------------------------------------------------------

  void StartInteractions() {
    if (interactions_seen_) return Stop("a Record has one <Interactions>");
    if (!header_written_)
      return Stop("the Interactions need a Source (or Header) before them");
    interactions_seen_ = true;
  }

  void CloseImplicitTransaction() {
    if (!implicit_open_) return;
    implicit_open_ = false;
    writer_->BeginBloc();
    writer_->AddItem(fmt::kChar, kEndIdent);
    writer_->EndBloc();
    if (!writer_->EndTransaction()) WriteFailed();
  }

  void StartTransaction() {
    CloseImplicitTransaction();
    if (Failed()) return;
    if (!TakeLengthSize(&txn_length_size_)) return;
    txn_line_ = Line();
    txn_column_ = Column();
    writer_->BeginTransaction();
    have_first_ = false;
  }

  void StartBlock() {
    CloseImplicitTransaction();
    if (Failed()) return;
    std::uint8_t code;
    std::size_t length_size;
    std::string bytes;
    if (!TakeCode(&code) || !TakeLengthSize(&length_size) ||
        !TakeHex(&bytes, false) || !LengthSizeFits(length_size, bytes.size()))
      return;
    if (!writer_->AddBlock(code, bytes, length_size)) WriteFailed();
  }

  void StartEnd() {
    const auto* id = attrs_.Get(Attr::kID);
    if (id == nullptr) return Stop("<End> needs the ID of the end-of-transaction bloc");
    if (!id->starts_with(fmt::kEndOfTransactionPrefix))
      return Stop("End ID=" + Quote(*id) + " does not begin with CEOB");
    writer_->BeginBloc();
    writer_->AddItem(fmt::kChar, *id);
    writer_->EndBloc();
  }

  void StartBloc() {
    std::uint8_t code;
    std::string bytes;
    if (!TakeCode(&code) || !TakeHex(&bytes, true)) return;
    writer_->AddBloc(code, bytes);
  }

  // --- Interactions --------------------------------------------------------

  // NAME="text" or NAMEHex="hex": exactly one of the two. *bytes views the
  // attribute, or *decoded, which holds the bytes of the hexadecimal form.
  bool TakeText(Attr text_attr, Attr hex_attr, const char* name, std::string* decoded,
                std::string_view* bytes) {
    const auto* text = attrs_.Get(text_attr);
    const auto* hex = attrs_.Get(hex_attr);
    if (text != nullptr && hex != nullptr) {
      Stop("an Interaction has " + std::string(name) + " or " + std::string(name) +
           "Hex, not both");
      return false;
    }
    if (text != nullptr) {
      *bytes = *text;
      return true;
    }
    if (hex == nullptr) {
      Stop("an Interaction needs " + std::string(name));
      return false;
    }
    std::string error;
    if (!DecodeHex(*hex, decoded, &error)) {
      Stop(std::string(name) + "Hex: " + error);
      return false;
    }
    *bytes = *decoded;
    return true;
  }

  void StartInteraction() {
    std::string_view ident, path, event;
    if (!TakeText(Attr::kID, Attr::kIDHex, "ID", &decoded_[0], &ident) ||
        !TakeText(Attr::kPath, Attr::kPathHex, "Path", &decoded_[1], &path) ||
        !TakeText(Attr::kEvent, Attr::kEventHex, "Event", &decoded_[2], &event))
      return;
    const auto* bloc = attrs_.Get(Attr::kBLOC);
    const bool implicit = stack_[stack_.size() - 2] == Element::kInteractions;
    if (implicit && bloc == nullptr) {
      // An Interaction without BLOC starts a transaction.
      CloseImplicitTransaction();
      if (Failed()) return;
      writer_->BeginTransaction();
      implicit_open_ = true;
      have_first_ = false;
    } else if (implicit && !implicit_open_) {
      return Stop("BLOC=" + Quote(*bloc) +
                  " continues a transaction, but none is open here (an "
                  "Interaction without BLOC starts one)");
    }
    if (!have_first_) {
      if (bloc != nullptr && !implicit)
        return Stop("the first Interaction of a Transaction has no BLOC");
      SetDisplayText(ident, &first_display_);
      have_first_ = true;
    } else if (bloc != nullptr && *bloc != first_display_) {
      return Stop("BLOC=" + Quote(*bloc) +
                  " does not name the first interaction of its transaction, " +
                  Quote(first_display_));
    }
    writer_->BeginBloc();
    writer_->AddItem(fmt::kChar, ident);
    writer_->AddItem(fmt::kChar, path);
    writer_->AddItem(fmt::kChar, event);
    data_num_ = 0;
    datas_seen_ = false;
  }

  void StartData() {
    ++data_num_;
    if (const char* raw = attrs_.Raw(Attr::kNum); raw != nullptr && !IsDecimalOf(raw, data_num_)) {
      const auto* num = attrs_.Get(Attr::kNum);
      std::int64_t n = 0;
      if (!ParseInteger(*num, 1, INT32_MAX, &n))
        return Stop("Num=" + Quote(*num) + " is not a positive whole number");
      if (n != data_num_)
        return Stop("Num=" + Quote(*num) + " is out of sequence: this is item " +
                    std::to_string(data_num_) + " of its interaction");
    }
    const auto* type = attrs_.Get(Attr::kType);
    if (type == nullptr) return Stop("a Data needs a Type");
    const auto* value = attrs_.Get(Attr::kValue);
    if (value == nullptr) return Stop("a Data needs a Value");
    bool bin = false;
    if (const auto* format = attrs_.Get(Attr::kFormat)) {
      if (!Is(*format, "BIN"))
        return Stop("Format=" + Quote(*format) + " is not a format (BIN is)");
      bin = true;
    }
    std::uint8_t code;
    if (*type == kUnknownTypeName) {
      if (!attrs_.Has(Attr::kCode) || !bin)
        return Stop(
            "a Data of type ??? does not carry its code and bytes: give them "
            "as Code=\"N\" and a hexadecimal Value with Format=\"BIN\"");
      if (!TakeCode(&code)) return;
      if (const DataType* known = FindDataType(code))
        return Stop("Code=\"" + std::to_string(code) + "\" is the type " +
                    known->name + ": write Type=\"" + known->name + "\"");
    } else {
      const DataType* known = type_names_.Find(*type);
      if (known == nullptr) return Stop("unknown Type " + Quote(*type) + UnknownTypeHint(*type));
      if (attrs_.Has(Attr::kCode))
        return Stop("Code goes with Type=\"???\" only");
      code = known->code;
    }
    std::string_view payload = *value;  // a CHAR value is its text
    if (bin) {
      std::string error;
      if (!DecodeHex(*value, &payload_, &error)) return Stop("Value: " + error);
      payload = payload_;
    } else if (code != text_code_) {
      if (!EncodeValue(code, *value, &payload_)) return;
      payload = payload_;
    }
    writer_->AddItem(code, payload);
  }

  // The payload of a value given as text, by the types' one number rule;
  // false after Stop.
  bool EncodeValue(std::uint8_t code, std::string_view v, std::string* out) {
    const DataType* type = FindDataType(code);
    if (type->kind == ValueKind::kBytes) {
      Stop("a UCHAR Value is given in hexadecimal, with Format=\"BIN\"");
      return false;
    }
    if (!ConvertValue(*type, v, out)) {
      const std::string_view name = type->name;
      const bool vowel = name[0] == 'I' || name[0] == 'U';
      Stop("Value=" + Quote(v) + " is not " + (vowel ? "an " : "a ") +
           std::string(name) + " (" + ValueRule(*type) + ")");
      return false;
    }
    return true;
  }




  std::string input_name_;
  std::string out_path_;
  RecordWriter* writer_;
  XML_Parser parser_;
  CompileResult result_;
  Attributes attrs_;
  std::vector<Element> stack_;

  bool header_written_ = false;
  bool interactions_seen_ = false;
  bool implicit_open_ = false;   // a transaction begun by an Interaction
  bool have_first_ = false;      // the transaction has its first Interaction
  std::string first_display_;    // its ident as BLOC names it
  // Scratch for the bytes of values and texts, kept from one element to
  // the next: the decoded ident, path and event, and the payload of a Data.
  std::string decoded_[3];
  std::string payload_;
  TypeNames type_names_;
  // The code of the type whose value is its text as it stands (CHAR).
  const std::uint8_t text_code_ = TextCode();
  bool datas_seen_ = false;
  std::int64_t data_num_ = 0;
  // The open Transaction element: its LengthSize and where its tag starts.
  std::size_t txn_length_size_ = 0;
  XML_Size txn_line_ = 0;
  XML_Size txn_column_ = 0;
};

// The input compiled whole, by one parser.
CompileResult CompileWhole(std::istream& in, const std::string& input_name,
                           const char* out_path) {
  RecordWriter writer;
  if (!writer.Create(out_path)) {
    return {writer.TargetExists() ? CompileResult::kTargetExists
                                  : CompileResult::kCannotWrite,
            std::string(out_path) + ": " + writer.error()};
  }
  Compiler compiler(input_name, out_path, &writer);
  if (!compiler.Run(in)) {
    writer.Abandon();
    return compiler.result();
  }
  if (!writer.Publish())
    return {CompileResult::kCannotWrite,
            std::string(out_path) + ": " + writer.error()};
  return {};
}

// One part of the input on its way through the workers: its text, and the
// blocks it compiled into.
struct Part {
  TextBuffer text;
  bool first = false;
  bool last = false;
  bool ok = false;
  RecordWriter blocks;
};

// Whether the input's first bytes read as UTF-8 by any parser: the
// declarations the dump writes, or none at all. Only such an input is cut
// into parts, since a part after the first has no declaration of its own.
bool ReadsAsUtf8(std::string_view start) {
  for (std::string_view opening : {std::string_view("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"),
                                   std::string_view("<?xml version=\"1.0\"?>"),
                                   std::string_view("<Record")})
    if (start.starts_with(opening)) return true;
  return false;
}

// Appends up to n bytes of in to text; false at the input's end.
bool ReadMore(std::istream& in, TextBuffer* text, std::size_t n) {
  char* const room = text->Room(n);
  in.read(room, static_cast<std::streamsize>(n));
  text->Advance(static_cast<std::size_t>(in.gcount()));
  return !in.eof() && !in.bad();
}

// A part's buffer larger than this after use is given back.
constexpr std::size_t kKeepBytes = std::size_t{1} << 20;

enum class PartsOutcome { kDone, kCompileWhole, kCannotRewind };

// Compiles the input in parts cut at the places FindPartStart gives, each
// parsed by a parser of its own on a worker thread; the blocks go to the
// writer in the order of the input, so the record is the one a single
// parser writes. Any other failure (a part that does not compile, a place
// to cut that is none, an input that gives no place to cut within
// max_part or is not read as UTF-8, a read that fails) drops what was written
// and asks for the input to be compiled whole, from its start, so that
// every error, message and status is the one a single parser gives. A
// write that fails, or a record that cannot be published, is told as a
// single parser tells it.
PartsOutcome CompileInParts(std::istream& in, const std::string& input_name,
                            const char* out_path, std::size_t part_bytes,
                            std::size_t workers, std::istream::pos_type start,
                            CompileResult* result) {
  // A part longer than this (a token of over 100 KiB) would keep too
  // much memory in the workers' hands: such an input is compiled whole.
  const std::size_t max_part = std::max<std::size_t>(std::size_t{256} << 10, 2 * part_bytes);
  RecordWriter writer;
  if (!writer.Create(out_path)) {
    *result = {writer.TargetExists() ? CompileResult::kTargetExists
                                     : CompileResult::kCannotWrite,
               std::string(out_path) + ": " + writer.error()};
    return PartsOutcome::kDone;
  }
  std::atomic<bool> failed{false};
  // Set with failed when the writer failed: that is told as it is, since
  // every part before the block that failed compiled.
  bool write_failed = false;
  {
    OrderedPipeline<Part> parts(
        // Parts in hand: a few per worker, or one whatever its size.
        workers, 8 * part_bytes,
        [&](Part& p, std::size_t) {
          p.ok = false;
          if (failed.load(std::memory_order_relaxed)) return;
          p.blocks.Collect();
          Compiler compiler(input_name, out_path, &p.blocks, p.first ? nullptr : "UTF-8");
          p.ok = compiler.RunPart(p.text.view(), p.first, p.last);
        },
        [&](Part& p) {
          bool ok = p.ok && !failed.load(std::memory_order_relaxed);
          if (ok)
            ok = p.blocks.TakeCollected(
                [&](std::uint8_t code, std::string_view bytes, std::size_t length_size) {
                  return writer.AddBlock(code, bytes, length_size);
                });
          else
            p.blocks.Collect();  // drops what it holds
          if (!ok && p.ok && !failed.load(std::memory_order_relaxed)) write_failed = true;
          if (!ok) failed.store(true, std::memory_order_relaxed);
          // The memory of a part made large by a long token goes back.
          if (p.text.capacity() > kKeepBytes) p.text = TextBuffer();
        });
    TextBuffer carry;
    bool first = true;
    for (;;) {
      Part& p = parts.Next();
      p.text.clear();
      p.text.append(carry.view());
      carry.clear();
      bool more = true;
      // The first part at least as long as the declaration it is told by.
      const std::size_t want = first ? std::max<std::size_t>(part_bytes, 64) : part_bytes;
      if (p.text.size() < want) more = ReadMore(in, &p.text, want - p.text.size());
      if (in.bad()) {
        failed = true;
        break;
      }
      if (first && !ReadsAsUtf8(p.text.view())) {
        failed = true;
        break;
      }
      std::size_t cut = std::string_view::npos;
      while (more) {
        cut = FindPartStart(p.text.view(), part_bytes);
        if (cut != std::string_view::npos) break;
        if (p.text.size() >= max_part) break;
        more = ReadMore(in, &p.text, std::min(p.text.size(), max_part - p.text.size()));
      }
      if (in.bad() || (more && cut == std::string_view::npos)) {
        failed = true;
        break;
      }
      if (more) {
        carry.append(p.text.view().substr(cut));
        p.text.Truncate(cut);
      }
      p.first = first;
      p.last = !more;
      first = false;
      parts.Submit(p.text.size());
      if (p.last || failed.load(std::memory_order_relaxed)) break;
    }
    parts.Finish();
  }
  if (write_failed || !failed.load()) {
    // A record that compiled whole, or a write that failed after what
    // compiled: what a single parser tells too.
    if (!write_failed && writer.Publish()) return PartsOutcome::kDone;
    *result = {CompileResult::kCannotWrite, std::string(out_path) + ": " + writer.error()};
    writer.Abandon();
    return PartsOutcome::kDone;
  }
  writer.Abandon();
  in.clear();
  if (!in.seekg(start)) return PartsOutcome::kCannotRewind;
  return PartsOutcome::kCompileWhole;
}

}  // namespace

CompileResult CompileRecordInParts(std::istream& in, const std::string& input_name,
                                   const char* out_path, std::size_t part_bytes,
                                   std::size_t workers, bool* in_parts) {
  if (in_parts != nullptr) *in_parts = false;
  // Parts need an input that can be read again from where it starts.
  const std::istream::pos_type start = part_bytes == 0 ? std::istream::pos_type(-1) : in.tellg();
  if (start == std::istream::pos_type(-1)) return CompileWhole(in, input_name, out_path);
  CompileResult result;
  switch (CompileInParts(in, input_name, out_path, part_bytes, workers, start, &result)) {
    case PartsOutcome::kDone:
      if (in_parts != nullptr) *in_parts = true;
      return result;
    case PartsOutcome::kCannotRewind:
      return {CompileResult::kCannotWrite, input_name + ": read error"};
    case PartsOutcome::kCompileWhole: break;
  }
  return CompileWhole(in, input_name, out_path);
}

CompileResult CompileRecord(std::istream& in, const std::string& input_name,
                            const char* out_path) {
  return CompileRecordInParts(in, input_name, out_path, kPartBytes, MachineWorkers());
}

}  // namespace vek::textform
