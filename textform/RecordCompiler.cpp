#include "textform/RecordCompiler.h"

#include <expat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Coding.h"
#include "platform/RecordFormat.h"
#include "xml/XmlText.h"
#include "record/DataTypes.h"
#include "record/HeaderForm.h"
#include "xml/HexText.h"
#include "record/NumberText.h"
#include "record/RecordXml.h"
#include "textform/RecordWriter.h"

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

// Each element with the attributes it may carry.
struct ElementRow {
  Element element;
  std::string_view name;
  std::initializer_list<std::string_view> attributes;
};
const ElementRow kElements[] = {
    {Element::kRecord, "Record", {"Version"}},
    {Element::kSource, "Source", {"File", "Vendor", "Tool", "Version", "Date", "LengthSize"}},
    {Element::kHeader, "Header", {"Code", "LengthSize", "Hex"}},
    {Element::kInteractions, "Interactions", {}},
    {Element::kTransaction, "Transaction", {"LengthSize"}},
    {Element::kInteraction,
     "Interaction",
     {"ID", "IDHex", "Path", "PathHex", "BLOC", "Event", "EventHex"}},
    {Element::kDatas, "Datas", {}},
    {Element::kData, "Data", {"Num", "Type", "Code", "Value", "Format"}},
    {Element::kEnd, "End", {"ID"}},
    {Element::kBloc, "Bloc", {"Code", "Hex"}},
    {Element::kBlock, "Block", {"Code", "LengthSize", "Hex"}},
};

const ElementRow* FindElement(std::string_view name) {
  for (const ElementRow& row : kElements)
    if (row.name == name) return &row;
  return nullptr;
}

std::string_view NameOf(Element e) {
  for (const ElementRow& row : kElements)
    if (row.element == e) return row.name;
  return "?";
}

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

// A value quoted for a message: cut when long, controls shown as '?'.
std::string Quote(std::string_view v) {
  constexpr std::size_t kMax = 40;
  std::string out = "\"";
  for (std::size_t i = 0; i < v.size() && i < kMax; ++i)
    out.push_back(static_cast<unsigned char>(v[i]) < 0x20 ? '?' : v[i]);
  if (v.size() > kMax) out += "...";
  out += '"';
  return out;
}

// The attributes of one start tag; views into expat's buffers, valid while
// the handler runs.
class Attributes {
 public:
  // Fails on an attribute whose name is not in allowed.
  bool Take(const XML_Char** atts, std::initializer_list<std::string_view> allowed,
            std::string_view element, std::string* error) {
    list_.clear();
    for (int i = 0; atts[i] != nullptr; i += 2) {
      std::string_view name = atts[i];
      bool known = false;
      for (std::string_view a : allowed) known = known || a == name;
      if (!known) {
        *error = "unknown attribute " + std::string(name) + " on <" +
                 std::string(element) + ">";
        return false;
      }
      list_.emplace_back(name, atts[i + 1]);
    }
    return true;
  }
  const std::string_view* Get(std::string_view name) const {
    for (const auto& [n, v] : list_)
      if (n == name) return &v;
    return nullptr;
  }

 private:
  std::vector<std::pair<std::string_view, std::string_view>> list_;
};

class Compiler {
 public:
  Compiler(std::string input_name, std::string out_path, RecordWriter* writer)
      : input_name_(std::move(input_name)),
        out_path_(std::move(out_path)),
        writer_(writer) {
    parser_ = XML_ParserCreate(nullptr);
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
  bool Run(std::istream& in) {
    constexpr int kChunk = 1 << 16;
    for (;;) {
      void* buf = XML_GetBuffer(parser_, kChunk);
      if (buf == nullptr) return InputError("out of memory");
      in.read(static_cast<char*>(buf), kChunk);
      const auto n = static_cast<int>(in.gcount());
      if (in.bad()) {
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
    }
    return true;
  }

  const CompileResult& result() const { return result_; }

 private:
  static void XMLCALL OnStart(void* self, const XML_Char* name,
                              const XML_Char** atts) {
    static_cast<Compiler*>(self)->Start(name, atts);
  }
  static void XMLCALL OnEnd(void* self, const XML_Char* name) {
    static_cast<Compiler*>(self)->End(name);
  }
  static void XMLCALL OnText(void* self, const XML_Char* s, int len) {
    static_cast<Compiler*>(self)->Text(std::string_view(s, len));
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
    result_.status = CompileResult::kBadInput;
    result_.message = input_name_ + ":" + std::to_string(line) + ":" +
                      std::to_string(column) + ": " + what;
    return false;
  }
  void WriteFailed() {
    if (result_.status != CompileResult::kDone) return;
    result_.status = CompileResult::kCannotWrite;
    result_.message = out_path_ + ": " + writer_->error();
    XML_StopParser(parser_, XML_FALSE);
  }
  bool Failed() const { return result_.status != CompileResult::kDone; }

  void Start(std::string_view name, const XML_Char** atts) {
    if (Failed()) return;
    const ElementRow* row = FindElement(name);
    if (row == nullptr) return Stop("unknown element <" + std::string(name) + ">");
    const Element e = row->element;
    if (stack_.empty()) {
      if (e != Element::kRecord)
        return Stop("the document element is <Record>, not <" +
                    std::string(name) + ">");
    } else if (!Allowed(stack_.back(), e)) {
      return Stop("<" + std::string(name) + "> is not allowed in <" +
                  std::string(NameOf(stack_.back())) + ">");
    }
    stack_.push_back(e);
    std::string error;
    if (!attrs_.Take(atts, row->attributes, name, &error)) return Stop(error);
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

  void End(std::string_view) {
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
      if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
        const std::string where =
            stack_.empty() ? "outside the elements"
                           : "in <" + std::string(NameOf(stack_.back())) + ">";
        return Stop("text is not allowed " + where);
      }
    }
  }

  // --- Record, header ------------------------------------------------------

  void StartRecord() {
    if (const auto* v = attrs_.Get("Version"); v != nullptr && *v != kRecordVersion)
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
    if (!TakeField("Vendor", VendorWidth(), &f.vendor) ||
        !TakeField("Tool", ToolWidth(), &f.tool))
      return;
    if (const auto* v = attrs_.Get("Version")) {
      if (v->size() != 1 || (*v)[0] < '0' || (*v)[0] > '9')
        return Stop("Version=" + Quote(*v) + " is not a single digit");
      f.version = (*v)[0];
    }
    const auto* date = attrs_.Get("Date");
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
  bool TakeField(const char* name, std::size_t width, std::string* field) {
    const auto* v = attrs_.Get(name);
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
    const auto* v = attrs_.Get("Code");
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
    const auto* v = attrs_.Get("LengthSize");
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
    const auto* v = attrs_.Get("Hex");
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
    const auto* id = attrs_.Get("ID");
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

  // NAME="text" or NAMEHex="hex": exactly one of the two.
  bool TakeText(const char* name, std::string* bytes) {
    const std::string hex_name = std::string(name) + "Hex";
    const auto* text = attrs_.Get(name);
    const auto* hex = attrs_.Get(hex_name);
    if (text != nullptr && hex != nullptr) {
      Stop("an Interaction has " + std::string(name) + " or " + hex_name +
           ", not both");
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
    if (!DecodeHex(*hex, bytes, &error)) {
      Stop(hex_name + ": " + error);
      return false;
    }
    return true;
  }

  void StartInteraction() {
    std::string ident, path, event;
    if (!TakeText("ID", &ident) || !TakeText("Path", &path) ||
        !TakeText("Event", &event))
      return;
    const auto* bloc = attrs_.Get("BLOC");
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
      first_display_ = DisplayText(ident);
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
    if (const auto* num = attrs_.Get("Num")) {
      std::int64_t n = 0;
      if (!ParseInteger(*num, 1, INT32_MAX, &n))
        return Stop("Num=" + Quote(*num) + " is not a positive whole number");
      if (n != data_num_)
        return Stop("Num=" + Quote(*num) + " is out of sequence: this is item " +
                    std::to_string(data_num_) + " of its interaction");
    }
    const auto* type = attrs_.Get("Type");
    if (type == nullptr) return Stop("a Data needs a Type");
    const auto* value = attrs_.Get("Value");
    if (value == nullptr) return Stop("a Data needs a Value");
    bool bin = false;
    if (const auto* format = attrs_.Get("Format")) {
      if (*format != "BIN")
        return Stop("Format=" + Quote(*format) + " is not a format (BIN is)");
      bin = true;
    }
    std::uint8_t code;
    if (*type == kUnknownTypeName) {
      if (attrs_.Get("Code") == nullptr || !bin)
        return Stop(
            "a Data of type ??? does not carry its code and bytes: give them "
            "as Code=\"N\" and a hexadecimal Value with Format=\"BIN\"");
      if (!TakeCode(&code)) return;
      if (const DataType* known = FindDataType(code))
        return Stop("Code=\"" + std::to_string(code) + "\" is the type " +
                    known->name + ": write Type=\"" + known->name + "\"");
    } else {
      const DataType* known = FindDataType(*type);
      if (known == nullptr) return Stop("unknown Type " + Quote(*type));
      if (attrs_.Get("Code") != nullptr)
        return Stop("Code goes with Type=\"???\" only");
      code = known->code;
    }
    std::string payload;
    if (bin) {
      std::string error;
      if (!DecodeHex(*value, &payload, &error)) return Stop("Value: " + error);
    } else if (!EncodeValue(code, *value, &payload)) {
      return;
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
  bool datas_seen_ = false;
  std::int64_t data_num_ = 0;
  // The open Transaction element: its LengthSize and where its tag starts.
  std::size_t txn_length_size_ = 0;
  XML_Size txn_line_ = 0;
  XML_Size txn_column_ = 0;
};

}  // namespace

CompileResult CompileRecord(std::istream& in, const std::string& input_name,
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

}  // namespace vek::textform
