/*
 * Turns a data item's type code and raw payload into text. The code is looked up with
 * FindDataType, ReadValue says in which form the payload is to be read, and that form picks how it
 * is written. The Append functions add to the caller's string without clearing it, so a label and
 * a value can be joined in one buffer.
 */
#include "api/DataValueText.h"

#include <charconv>
#include <cmath>

#include "platform/VEKString.h"
#include "record/DataTypes.h"
#include "xml/HexText.h"

namespace vek::suite {
namespace {

// A template so that a float keeps its own shortest digits: 0.1f gives "0.1", but widened to
// double first it would give "0.10000000149011612".
template <typename Real>
void AppendShortest(std::string* out, Real v) {
  // to_chars may write a NaN with a sign or a suffix; one fixed text makes all NaNs compare equal
  // as value texts.
  if (std::isnan(v)) {
    out->append("nan");
    return;
  }
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out->append(buf, static_cast<std::size_t>(r.ptr - buf));
}

}  // namespace

std::string_view TypeName(std::uint8_t code) {
  const DataType* type = FindDataType(code);
  return type != nullptr ? std::string_view(type->name) : kUnknownTypeName;
}

void AppendValueText(std::string* out, std::uint8_t code, std::string_view payload) {
  const ItemValue value = ReadValue(FindDataType(code), payload);
  switch (value.form) {
    case ItemValue::Form::kText:
      out->append(UpToNul(payload));
      return;
    case ItemValue::Form::kBytes:
      AppendHex(out, payload);
      return;
    case ItemValue::Form::kInteger:
      AppendInteger(out, value.integer);
      return;
    case ItemValue::Form::kFloat:
      AppendShortest(out, value.real32);
      return;
    case ItemValue::Form::kDouble:
      AppendShortest(out, value.real64);
      return;
  }
}

void AppendTypeLabel(std::string* out, std::uint8_t code) {
  out->append(TypeName(code));
  if (FindDataType(code) == nullptr) {
    out->push_back('(');
    AppendInteger(out, code);
    out->push_back(')');
  }
}

void AppendTypedValue(std::string* out, std::uint8_t code, std::string_view payload) {
  AppendTypeLabel(out, code);
  out->append(": ");
  AppendValueText(out, code, payload);
}

}  // namespace vek::suite
