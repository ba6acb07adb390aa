#include "textform/RecordDumper.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/Coding.h"
#include "platform/RecordFormat.h"
#include "platform/VEKMarshal.h"
#include "xml/XmlText.h"
#include "textform/DataTypes.h"
#include "textform/HeaderForm.h"
#include "xml/HexText.h"
#include "textform/MemoryForm.h"
#include "record/NumberText.h"

namespace vek::textform {

namespace {

namespace fmt = vek::format;

// The ident of the end bloc that closes a transaction: the prefix alone.
constexpr std::string_view kEndIdent = fmt::kEndOfTransactionPrefix;

// One bloc of a transaction block, sorted by the form it can be shown in.
struct Bloc {
  enum Kind { kInteraction, kEnd, kRaw };
  Kind kind = kRaw;
  std::uint8_t code = fmt::kChar;  // code of the bloc item
  std::string_view bytes;          // the bloc item's payload
  std::vector<MemoryItem> items;   // kInteraction, kEnd
};

Bloc Classify(const MemoryItem& item) {
  Bloc b;
  b.code = item.code;
  b.bytes = item.payload;
  if (item.code != fmt::kChar || !ScanMemoryForm(item.payload, &b.items) ||
      b.items.empty() || b.items[0].code != fmt::kChar) {
    b.kind = Bloc::kRaw;
    return b;
  }
  const std::string_view ident = b.items[0].payload;
  if (b.items.size() == 1 && ident.starts_with(fmt::kEndOfTransactionPrefix) &&
      IsPlainText(ident)) {
    b.kind = Bloc::kEnd;
  } else if (b.items.size() >= 3 && b.items[1].code == fmt::kChar &&
             b.items[2].code == fmt::kChar) {
    b.kind = Bloc::kInteraction;
  } else {
    b.kind = Bloc::kRaw;
  }
  return b;
}

void AppendCode(std::string* out, std::uint8_t code) {
  if (code == fmt::kBlockType) return;
  *out += " Code=\"";
  *out += std::to_string(code);
  *out += '"';
}

// A file item as read: its code, its payload, and the bytes its length took.
struct FileItem {
  std::uint8_t code = 0;
  std::string payload;
  int length_size = 0;

  // The writers give a length in the shortest form; a longer one is kept
  // with LengthSize so that the text compiles into the same bytes.
  bool LongLength() const {
    return static_cast<std::size_t>(length_size) !=
           vek::VarintLength(static_cast<std::uint32_t>(payload.size()));
  }
};

// `SEP LengthSize="N"` when the item's length is not in the shortest form.
void AppendLengthSize(std::string* out, std::string_view sep,
                      const FileItem& item) {
  if (!item.LongLength()) return;
  *out += sep;
  *out += "LengthSize=\"";
  *out += std::to_string(item.length_size);
  *out += '"';
}

// A file item as its bytes: `OPEN[ Code="N"][ LengthSize="N"] Hex="..."/>`
// and the line end, where OPEN is the indent and the element's start.
void AppendRawItem(std::string* out, std::string_view open, const FileItem& item) {
  *out += open;
  AppendCode(out, item.code);
  AppendLengthSize(out, " ", item);
  *out += " Hex=\"";
  AppendHex(out, item.payload);
  *out += "\"/>\n";
}

// ` Value="HEX" Format="BIN"`
void AppendBin(std::string* out, std::string_view bytes) {
  *out += " Value=\"";
  AppendHex(out, bytes);
  *out += "\" Format=\"BIN\"";
}

// ` Value="..."` of a numeric item of its type's width.
void AppendNumber(std::string* out, std::uint8_t code, std::string_view p) {
  const char* b = p.data();
  std::string text;
  switch (code) {
    case fmt::kShort:
      text = std::to_string(static_cast<std::int16_t>(vek::DecodeFixed16(b)));
      break;
    case fmt::kUShort:
      text = std::to_string(vek::DecodeFixed16(b));
      break;
    case fmt::kInt:
    case fmt::kLong:
      text = std::to_string(static_cast<std::int32_t>(vek::DecodeFixed32(b)));
      break;
    case fmt::kUnsigned:
    case fmt::kULong:
      text = std::to_string(vek::DecodeFixed32(b));
      break;
    case fmt::kFloat: {
      const std::uint32_t bits = vek::DecodeFixed32(b);
      float v;
      std::memcpy(&v, &bits, sizeof v);
      if (!std::isfinite(v)) return AppendBin(out, p);
      text = FormatFloat(v);
      break;
    }
    case fmt::kDouble: {
      const std::uint64_t bits = vek::DecodeFixed64(b);
      double v;
      std::memcpy(&v, &bits, sizeof v);
      if (!std::isfinite(v)) return AppendBin(out, p);
      text = FormatDouble(v);
      break;
    }
    default:
      return AppendBin(out, p);
  }
  *out += " Value=\"";
  *out += text;
  *out += '"';
}

void AppendData(std::string* out, std::string_view indent, int num,
                const MemoryItem& item) {
  *out += indent;
  *out += "      <Data Num=\"";
  *out += std::to_string(num);
  *out += "\" Type=\"";
  const char* name = TypeName(item.code);
  if (name == nullptr) {
    *out += kUnknownTypeName;
    *out += '"';
    *out += " Code=\"";
    *out += std::to_string(item.code);
    *out += '"';
    AppendBin(out, item.payload);
  } else {
    *out += name;
    *out += '"';
    const std::size_t width = TypeWidth(item.code);
    if (item.code == fmt::kChar && IsPrintableText(item.payload)) {
      *out += " Value=\"";
      AppendAttributeText(out, item.payload);
      *out += '"';
    } else if (width != 0 && item.payload.size() == width) {
      AppendNumber(out, item.code, item.payload);
    } else {
      AppendBin(out, item.payload);
    }
  }
  *out += "/>\n";
}

// `    NAME="text"` or `    NAMEHex="..."`, without the line end.
void AppendTextAttribute(std::string* out, std::string_view indent,
                         const char* name, std::string_view bytes) {
  *out += indent;
  *out += "    ";
  *out += name;
  if (IsPlainText(bytes)) {
    *out += "=\"";
    AppendAttributeText(out, bytes);
  } else {
    *out += "Hex=\"";
    AppendHex(out, bytes);
  }
  *out += '"';
}

void AppendInteraction(std::string* out, std::string_view indent,
                       const Bloc& bloc, const std::string* first_ident) {
  *out += indent;
  *out += "  <Interaction\n";
  AppendTextAttribute(out, indent, "ID", bloc.items[0].payload);
  *out += '\n';
  AppendTextAttribute(out, indent, "Path", bloc.items[1].payload);
  *out += '\n';
  if (first_ident != nullptr) {
    *out += indent;
    *out += "    BLOC=\"";
    AppendAttributeText(out, *first_ident);
    *out += "\"\n";
  }
  AppendTextAttribute(out, indent, "Event", bloc.items[2].payload);
  *out += ">\n";
  *out += indent;
  *out += "    <Datas>\n";
  for (std::size_t i = 3; i < bloc.items.size(); ++i)
    AppendData(out, indent, static_cast<int>(i - 2), bloc.items[i]);
  *out += indent;
  *out += "    </Datas>\n";
  *out += indent;
  *out += "  </Interaction>\n";
}

void AppendTransaction(std::string* out, const std::vector<Bloc>& blocs,
                       const FileItem& block) {
  // The implicit form, as the record dump shows a transaction: its
  // interactions, closed by a plain "CEOB" bloc that the text leaves out.
  // A block length in a long form needs the Transaction element to carry it.
  bool implicit = !block.LongLength() && blocs.size() >= 2 &&
                  blocs.back().kind == Bloc::kEnd &&
                  blocs.back().items[0].payload == kEndIdent;
  for (std::size_t i = 0; implicit && i + 1 < blocs.size(); ++i)
    implicit = blocs[i].kind == Bloc::kInteraction;

  const std::string_view indent = implicit ? "" : "  ";
  if (!implicit) {
    *out += "  <Transaction";
    AppendLengthSize(out, " ", block);
    *out += ">\n";
  }
  std::string first_ident;
  bool have_first = false;
  for (std::size_t i = 0; i < blocs.size(); ++i) {
    const Bloc& b = blocs[i];
    if (implicit && i + 1 == blocs.size()) break;
    switch (b.kind) {
      case Bloc::kInteraction:
        AppendInteraction(out, indent, b, have_first ? &first_ident : nullptr);
        if (!have_first) {
          first_ident = DisplayText(b.items[0].payload);
          have_first = true;
        }
        break;
      case Bloc::kEnd:
        *out += "    <End ID=\"";
        AppendAttributeText(out, b.items[0].payload);
        *out += "\"/>\n";
        break;
      case Bloc::kRaw:
        *out += "    <Bloc";
        AppendCode(out, b.code);
        *out += " Hex=\"";
        AppendHex(out, b.bytes);
        *out += "\"/>\n";
        break;
    }
  }
  if (!implicit) *out += "  </Transaction>\n";
}

void AppendBlock(std::string* out, const FileItem& block,
                 std::vector<MemoryItem>* scratch) {
  if (block.code == fmt::kBlockType && ScanMemoryForm(block.payload, scratch) &&
      !scratch->empty()) {
    std::vector<Bloc> blocs;
    blocs.reserve(scratch->size());
    for (const MemoryItem& item : *scratch) blocs.push_back(Classify(item));
    AppendTransaction(out, blocs, block);
    return;
  }
  AppendRawItem(out, "  <Block", block);
}

void AppendHeader(std::string* out, const FileItem& block) {
  HeaderFields f;
  if (block.code == fmt::kBlockType && ParseStandardHeader(block.payload, &f) &&
      IsPlainText(f.vendor) && IsPlainText(f.tool) && IsPlainText(f.date)) {
    *out += "<Source\n  Vendor=\"";
    AppendAttributeText(out, f.vendor);
    *out += "\"\n  Tool=\"";
    AppendAttributeText(out, f.tool);
    *out += "\"\n  Version=\"";
    out->push_back(f.version);
    *out += "\"\n  Date=\"";
    AppendAttributeText(out, f.date);
    *out += '"';
    AppendLengthSize(out, "\n  ", block);
    *out += ">\n</Source>\n";
    return;
  }
  AppendRawItem(out, "<Header", block);
}

void Emit(std::FILE* out, std::string* text) {
  if (!text->empty()) std::fwrite(text->data(), 1, text->size(), out);
  text->clear();
}

// Reads the next file item into *item; false at the end or at damage.
bool NextItem(VEKMarshal& reader, FileItem* item) {
  int n = reader.ReadNextLength();
  if (n <= 0 || reader.GetLastStatus() != 0) return false;
  item->code = static_cast<std::uint8_t>(MshLastDataType());
  item->length_size = reader.LastLengthSize();
  item->payload.resize(static_cast<std::size_t>(n));
  reader.Read(item->payload.data(), &n);
  item->payload.resize(static_cast<std::size_t>(n));
  return reader.GetLastStatus() == 0;
}

}  // namespace

DumpResult DumpRecord(const char* path, std::FILE* out) {
  DumpResult result;
  VEKMarshal reader(VEKMarshalFileReader);
  if (reader.OpenArchiveBuffer(path, "rb") <= 0) {
    result.status = DumpResult::kCannotRead;
    result.message = reader.LastError();
    return result;
  }
  std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<Record Version=\"K7 1.0\">\n";
  FileItem block;
  if (NextItem(reader, &block)) {
    AppendHeader(&text, block);
    text += "<Interactions>\n";
    std::vector<MemoryItem> scratch;
    while (NextItem(reader, &block)) {
      AppendBlock(&text, block, &scratch);
      if (text.size() >= (1u << 16)) Emit(out, &text);
    }
    text += "</Interactions>\n";
  }
  text += "</Record>\n";
  Emit(out, &text);
  const VEKArchiveDamage& damage = reader.Damage();
  if (damage.IsDamage()) {
    result.status = DumpResult::kDamaged;
    result.message = "damaged at block " + std::to_string(damage.block) +
                     ", byte offset " + std::to_string(damage.offset) + ": " +
                     damage.what + "; the text shows the blocks before it";
  }
  reader.CleanArchiving();
  reader.CloseArchiving();
  return result;
}

}  // namespace vek::textform
