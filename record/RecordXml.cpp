#include "record/RecordXml.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "platform/Coding.h"
#include "platform/RecordFormat.h"
#include "platform/VEKString.h"
#include "record/DataTypes.h"
#include "record/NumberText.h"
#include "xml/HexText.h"
#include "xml/XmlText.h"

namespace vek {
namespace {

namespace fmt = vek::format;

// `      <Data Num="N" Type="` with the indent before it.
void AppendDataStart(std::string* out, std::string_view indent, int number) {
  out->append(indent);
  out->append("      <Data Num=\"");
  AppendDecimal(out, number);
  out->append("\" Type=\"");
}

// ` Value="HEX" Format="BIN"`
void AppendBin(std::string* out, std::string_view bytes) {
  out->append(" Value=\"");
  AppendHex(out, bytes);
  out->append("\" Format=\"BIN\"");
}

// ` Value="..."` of a number item of its type's width, exactly.
void AppendExactNumber(std::string* out, const DataType& type, std::string_view payload) {
  switch (type.kind) {
    case ValueKind::kSigned:
    case ValueKind::kUnsigned:
      out->append(" Value=\"");
      AppendDecimal(out, IntegerValue(type, payload));
      out->push_back('"');
      return;
    case ValueKind::kFloat: {
      const auto v = static_cast<float>(RealValue(type, payload));
      if (!std::isfinite(v)) return AppendBin(out, payload);
      out->append(" Value=\"");
      out->append(FormatFloat(v));
      out->push_back('"');
      return;
    }
    case ValueKind::kDouble: {
      const double v = RealValue(type, payload);
      if (!std::isfinite(v)) return AppendBin(out, payload);
      out->append(" Value=\"");
      out->append(FormatDouble(v));
      out->push_back('"');
      return;
    }
    default:
      return AppendBin(out, payload);
  }
}

void AppendExactData(std::string* out, std::string_view indent, int number,
                     std::uint8_t code, std::string_view payload) {
  AppendDataStart(out, indent, number);
  const DataType* type = FindDataType(code);
  if (type == nullptr) {
    out->append(kUnknownTypeName);
    out->append("\" Code=\"");
    AppendDecimal(out, code);
    out->push_back('"');
    AppendBin(out, payload);
  } else {
    out->append(type->name);
    out->push_back('"');
    if (type->kind == ValueKind::kText && IsPrintableText(payload)) {
      out->append(" Value=\"");
      AppendAttributeText(out, payload);
      out->push_back('"');
    } else if (type->IsNumber() && payload.size() == type->width) {
      AppendExactNumber(out, *type, payload);
    } else {
      AppendBin(out, payload);
    }
  }
  out->append("/>\n");
}

// `    NAME="text"` or `    NAMEHex="..."`, without the line end.
void AppendExactTextAttribute(std::string* out, std::string_view indent,
                              std::string_view name, std::string_view bytes) {
  out->append(indent);
  out->append("    ");
  out->append(name);
  if (IsPlainText(bytes)) {
    out->append("=\"");
    AppendAttributeText(out, bytes);
  } else {
    out->append("Hex=\"");
    AppendHex(out, bytes);
  }
  out->push_back('"');
}

}  // namespace

namespace {
template <typename Out>
void DocumentStartTo(Out* out) {
  out->append("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Record Version=\"");
  out->append(kRecordVersion);
  out->append("\">\n");
}
}  // namespace

void AppendDocumentStart(std::string* out) { DocumentStartTo(out); }
void AppendDocumentStart(TextBuffer* out) { DocumentStartTo(out); }

// --- -Check ----------------------------------------------------------------

void AppendCheckAttribute(TextBuffer* out, std::string_view name,
                          std::string_view text, std::string_view end) {
  out->append("  ");
  out->append(name);
  out->append("=\"");
  AppendAttributeText(out, UpToNul(text));
  out->push_back('"');
  out->append(end);
}

void AppendCheckInteractionStart(TextBuffer* out, std::string_view ident,
                                 std::string_view path, const std::string* bloc) {
  out->append("  <Interaction\n    ID=\"");
  AppendAttributeText(out, UpToNul(ident));
  out->append("\"\n    Path=\"");
  AppendAttributeText(out, UpToNul(path));
  out->append("\"\n");
  if (bloc != nullptr) {
    out->append("    BLOC=\"");
    AppendAttributeText(out, *bloc);
    out->append("\"\n");
  }
}

void AppendCheckEvent(TextBuffer* out, std::string_view event) {
  out->append("    Event=\"");
  AppendAttributeText(out, UpToNul(event));
  out->append("\">\n");
}

void AppendCheckData(TextBuffer* out, int number, std::uint8_t code,
                     std::string_view payload) {
  // The line is laid out in a buffer of its own and appended whole; only a
  // text or a hexadecimal value goes straight to out.
  char line[128];
  char* p = line;
  auto put = [&p](std::string_view s) {
    std::memcpy(p, s.data(), s.size());
    p += s.size();
  };
  put("      <Data Num=\"");
  p = std::to_chars(p, line + sizeof line, number).ptr;
  put("\" Type=\"");
  const DataType* type = FindDataType(code);
  if (type == nullptr) {
    put("???\" Value=\"???\"/>\n");
    out->append(line, static_cast<std::size_t>(p - line));
    return;
  }
  put(type->name);
  put("\" Value=\"");
  switch (type->kind) {
    case ValueKind::kText: {
      // Escaped UTF-8 text; a text holding a control character or a
      // character XML cannot carry shows all the item's bytes in hex.
      const std::string_view text = UpToNul(payload);
      bool control = false, high = false;
      for (unsigned char c : text) {
        control |= c < 0x20;
        high |= c >= 0x80;
      }
      out->append(line, static_cast<std::size_t>(p - line));
      if (!text.empty() && (control || (high && HasXmlForbiddenChar(text)))) {
        AppendHex(out, payload);
        out->append("\" Format=\"BIN\"/>\n");
      } else {
        AppendAttributeText(out, text);
        out->append("\"/>\n");
      }
      return;
    }
    case ValueKind::kBytes:
      out->append(line, static_cast<std::size_t>(p - line));
      AppendHex(out, payload);
      out->append("\" Format=\"BIN\"/>\n");
      return;
    case ValueKind::kSigned:
    case ValueKind::kUnsigned:
      p = std::to_chars(p, line + sizeof line, IntegerValue(*type, payload)).ptr;
      break;
    case ValueKind::kFloat: {
      // A NaN, whatever its sign and payload, shows as 0.
      const double v = RealValue(*type, payload);
      if (std::isnan(v))
        *p++ = '0';
      else
        p = std::to_chars(p, line + sizeof line, v, std::chars_format::general, 7).ptr;
      break;
    }
    case ValueKind::kDouble:
      p = std::to_chars(p, line + sizeof line, RealValue(*type, payload),
                        std::chars_format::general, 16)
              .ptr;
      break;
  }
  put("\"/>\n");
  out->append(line, static_cast<std::size_t>(p - line));
}

// --- exact -----------------------------------------------------------------

void AppendCode(std::string* out, std::uint8_t code) {
  if (code == fmt::kBlockType) return;
  out->append(" Code=\"");
  AppendDecimal(out, code);
  out->push_back('"');
}

void AppendLengthSize(std::string* out, std::string_view sep, int length_size,
                      std::size_t payload_size) {
  if (static_cast<std::size_t>(length_size) ==
      VarintLength(static_cast<std::uint32_t>(payload_size)))
    return;
  out->append(sep);
  out->append("LengthSize=\"");
  AppendDecimal(out, length_size);
  out->push_back('"');
}

void AppendRawItem(std::string* out, std::string_view open, std::uint8_t code,
                   std::string_view payload, int length_size) {
  out->append(open);
  AppendCode(out, code);
  AppendLengthSize(out, " ", length_size, payload.size());
  out->append(" Hex=\"");
  AppendHex(out, payload);
  out->append("\"/>\n");
}

void AppendExactSource(std::string* out, const HeaderFields& fields, int length_size,
                       std::size_t block_size) {
  out->append("<Source\n  Vendor=\"");
  AppendAttributeText(out, fields.vendor);
  out->append("\"\n  Tool=\"");
  AppendAttributeText(out, fields.tool);
  out->append("\"\n  Version=\"");
  out->push_back(fields.version);
  out->append("\"\n  Date=\"");
  AppendAttributeText(out, fields.date);
  out->push_back('"');
  AppendLengthSize(out, "\n  ", length_size, block_size);
  out->append(">\n</Source>\n");
}

void AppendExactInteraction(std::string* out, std::string_view indent,
                            const std::vector<MemoryItem>& items,
                            const std::string* bloc) {
  out->append(indent);
  out->append("  <Interaction\n");
  AppendExactTextAttribute(out, indent, "ID", items[0].payload);
  out->push_back('\n');
  AppendExactTextAttribute(out, indent, "Path", items[1].payload);
  out->push_back('\n');
  if (bloc != nullptr) {
    out->append(indent);
    out->append("    BLOC=\"");
    AppendAttributeText(out, *bloc);
    out->append("\"\n");
  }
  AppendExactTextAttribute(out, indent, "Event", items[2].payload);
  out->append(">\n");
  out->append(indent);
  out->append(kDatasStart);
  for (std::size_t i = 3; i < items.size(); ++i)
    AppendExactData(out, indent, static_cast<int>(i - 2), items[i].code, items[i].payload);
  out->append(indent);
  out->append(kDatasEnd);
  out->append(indent);
  out->append(kInteractionEnd);
}

void AppendTransactionStart(std::string* out, int length_size, std::size_t block_size) {
  out->append("  <Transaction");
  AppendLengthSize(out, " ", length_size, block_size);
  out->append(">\n");
}

void AppendTransactionEnd(std::string* out) { out->append("  </Transaction>\n"); }

void AppendEndBloc(std::string* out, std::string_view ident) {
  out->append("    <End ID=\"");
  AppendAttributeText(out, ident);
  out->append("\"/>\n");
}

void AppendRawBloc(std::string* out, std::uint8_t code, std::string_view bytes) {
  out->append("    <Bloc");
  AppendCode(out, code);
  out->append(" Hex=\"");
  AppendHex(out, bytes);
  out->append("\"/>\n");
}

}  // namespace vek
