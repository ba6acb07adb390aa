#include "textform/JsonDataItem.h"

#include <cmath>

#include "record/DataTypes.h"
#include "record/NumberText.h"
#include "record/RecordXml.h"
#include "textform/JsonText.h"
#include "xml/HexText.h"

namespace vek::textform {
namespace {

void PutHexMember(std::string* out, std::string_view bytes) {
  out->append("\"hex\":\"");
  AppendHex(out, bytes);
  out->push_back('"');
}

// A finite real as the XML exact form prints it (FormatReal). Negative
// zero is the string "-0": many JSON readers take the number -0 for 0.
template <typename T>
void PutReal(std::string* out, T v) {
  if (v == 0 && std::signbit(v)) {
    out->append("\"-0\"");
    return;
  }
  char buf[kRealTextSize];
  const char* const end = FormatReal(buf, v);
  out->append(buf, static_cast<std::size_t>(end - buf));
}

// `"value":...` of a numeric item of its type's width, or its bytes when
// the value has no JSON form (an infinity, a NaN).
void PutNumberValue(std::string* out, const DataType& type, std::string_view payload) {
  switch (type.kind) {
    case ValueKind::kSigned:
    case ValueKind::kUnsigned:
      out->append("\"value\":");
      AppendInteger(out, IntegerValue(type, payload));
      return;
    case ValueKind::kFloat: {
      const auto v = static_cast<float>(RealValue(type, payload));
      if (!std::isfinite(v)) return PutHexMember(out, payload);
      out->append("\"value\":");
      PutReal(out, v);
      return;
    }
    case ValueKind::kDouble: {
      const double v = RealValue(type, payload);
      if (!std::isfinite(v)) return PutHexMember(out, payload);
      out->append("\"value\":");
      PutReal(out, v);
      return;
    }
    default:
      return PutHexMember(out, payload);
  }
}

}  // namespace

void AppendJsonDataItem(std::string* out, int number, std::uint8_t code,
                        std::string_view payload) {
  out->append("{\"num\":");
  AppendInteger(out, number);
  out->append(",\"type\":\"");
  const DataType* type = FindDataType(code);
  if (type == nullptr) {
    out->append(kUnknownTypeName);
    out->append("\",\"code\":");
    AppendInteger(out, code);
    out->push_back(',');
    PutHexMember(out, payload);
  } else {
    out->append(type->name);
    out->append("\",");
    if (type->kind == ValueKind::kText && IsUtf8(payload)) {
      out->append("\"value\":");
      AppendJsonString(out, payload);
    } else if (type->IsNumber() && payload.size() == type->width) {
      PutNumberValue(out, *type, payload);
    } else {
      PutHexMember(out, payload);
    }
  }
  out->push_back('}');
}

}  // namespace vek::textform
