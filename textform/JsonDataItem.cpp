#include "textform/JsonDataItem.h"

#include "record/DataTypes.h"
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

// `"value":...` of a number that has a decimal text, as the XML exact form
// prints it (WriteExactNumber). A negative zero is the string "-0": many
// JSON readers take the number -0 for 0.
void PutNumberValue(std::string* out, const ItemValue& value) {
  out->append("\"value\":");
  if (value.IsNegativeZero()) {
    out->append("\"-0\"");
    return;
  }
  char buf[kExactNumberSize];
  out->append(buf, static_cast<std::size_t>(WriteExactNumber(buf, value) - buf));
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
    const ItemValue value = ExactValue(type, payload);
    if (value.form == ItemValue::Form::kText && IsUtf8(payload)) {
      out->append("\"value\":");
      AppendJsonString(out, payload);
    } else if (value.HasDecimalText()) {
      // An infinity or a NaN has no JSON form: its bytes go instead.
      PutNumberValue(out, value);
    } else {
      PutHexMember(out, payload);
    }
  }
  out->push_back('}');
}

}  // namespace vek::textform
