// The data types of the items of an interaction, in one table: code, name,
// width, and how a value of each is read, printed, converted and compared.
// Every writer of a value (console lines, the -Check dump, the text form,
// the change reports) and -ChangeData go through here.
//
// Values are read from an item's payload, little-endian, from its first
// bytes: a payload shorter than its type's width reads the missing bytes as
// 0, a longer one is read from its first width bytes.
#ifndef VEK_RECORD_DATATYPES_H_
#define VEK_RECORD_DATATYPES_H_

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/IntegerText.h"
#include "platform/VEKOutput.h"

namespace vek {

enum class ValueKind {
  kText,      // CHAR: bytes of text
  kBytes,     // UCHAR: bytes
  kSigned,    // SHORT, INT, LONG
  kUnsigned,  // UNSIGNED, USHORT, ULONG
  kFloat,     // FLOAT, IEEE 754 binary32
  kDouble,    // DOUBLE, IEEE 754 binary64
};

struct DataType {
  std::uint8_t code;
  const char* name;       // "CHAR": the Type attribute of the XML forms
  std::size_t width;      // payload width of a number; 0 for CHAR and UCHAR
  ValueKind kind;
  std::int64_t min, max;  // range of the whole-number types
  std::string_view console_label;  // " Type=CHAR Value=": the console line
  const char* write_trace;         // the trace line of the item's copy
  std::string_view change_label;   // " Type=CHAR": the -ChangeData report

  bool IsNumber() const { return width != 0; }
};

// The type of codes 1 to 10; null for any other code.
extern const DataType kDataTypes[10];
inline const DataType* FindDataType(std::uint8_t code) {
  return code >= 1 && code <= 10 ? &kDataTypes[code - 1] : nullptr;
}
// The type of a name "CHAR" ... "ULONG"; null for any other text.
const DataType* FindDataType(std::string_view name);

// The Type of an item of any other code in the XML forms.
constexpr std::string_view kUnknownTypeName = "???";

// What to say of a type name that names no type: "; did you mean SHORT?"
// when a name is near, then the names there are: " (a type is CHAR, SHORT,
// ... or ULONG, or ??? for an item of another code)".
std::string UnknownTypeHint(std::string_view name);

// The value of a whole-number item (SHORT widened with its sign, USHORT
// without), as its type reads it.
std::int64_t IntegerValue(const DataType& type, std::string_view payload);
// The value of a FLOAT (widened) or DOUBLE item.
double RealValue(const DataType& type, std::string_view payload);

// The value of an item, read once by its type for every writer of values
// (the XML, JSON and HTML forms, diff): the form the value takes and, for a
// number, the number itself.
struct ItemValue {
  enum class Form {
    kText,     // CHAR: the payload is the text
    kBytes,    // UCHAR, a code no type has, or (exact) a number of another width
    kInteger,  // SHORT ... ULONG: integer
    kFloat,    // FLOAT: real32
    kDouble,   // DOUBLE: real64
  };
  Form form = Form::kBytes;
  std::int64_t integer = 0;
  float real32 = 0;
  double real64 = 0;

  bool IsReal() const { return form == Form::kFloat || form == Form::kDouble; }
  bool IsNumber() const { return form == Form::kInteger || IsReal(); }
  // A number with a decimal text (WriteExactNumber): an integer, or a real
  // that is neither infinite nor NaN.
  bool HasDecimalText() const {
    switch (form) {
      case Form::kInteger: return true;
      case Form::kFloat: return std::isfinite(real32);
      case Form::kDouble: return std::isfinite(real64);
      default: return false;
    }
  }
  // A real -0 (its decimal text is "-0").
  bool IsNegativeZero() const {
    return (form == Form::kFloat && real32 == 0 && std::signbit(real32)) ||
           (form == Form::kDouble && real64 == 0 && std::signbit(real64));
  }
};

// The value as the type reads any payload (null: a code no type has): a
// number from its first bytes, the missing ones read as 0.
inline ItemValue ReadValue(const DataType* type, std::string_view payload) {
  ItemValue v;
  if (type == nullptr) return v;
  switch (type->kind) {
    case ValueKind::kSigned:
    case ValueKind::kUnsigned:
      v.form = ItemValue::Form::kInteger;
      v.integer = IntegerValue(*type, payload);
      break;
    case ValueKind::kFloat:
      v.form = ItemValue::Form::kFloat;
      v.real32 = static_cast<float>(RealValue(*type, payload));
      break;
    case ValueKind::kDouble:
      v.form = ItemValue::Form::kDouble;
      v.real64 = RealValue(*type, payload);
      break;
    case ValueKind::kText:
      v.form = ItemValue::Form::kText;
      break;
    case ValueKind::kBytes:
      break;
  }
  return v;
}

// The exact value of an item of the type (null: a code no type has). A
// number is one only when its payload has its type's width, so that its
// value keeps every byte; any other payload is its bytes.
inline ItemValue ExactValue(const DataType* type, std::string_view payload) {
  if (type == nullptr || (type->IsNumber() && payload.size() != type->width)) return {};
  return ReadValue(type, payload);
}

// The room WriteExactNumber needs at out.
constexpr std::size_t kExactNumberSize = 32;

// WriteExactNumber of a real (kFloat, kDouble).
char* WriteExactReal(char* out, const ItemValue& value);
// Writes the decimal text of a value that has one (HasDecimalText) at out:
// an integer in decimal, a real by the one rule of real texts
// (record/NumberText.h, FormatReal); returns the end.
inline char* WriteExactNumber(char* out, const ItemValue& value) {
  if (value.form == ItemValue::Form::kInteger) return WriteInteger(out, value.integer);
  return WriteExactReal(out, value);
}

// Writes v as printf's "%.Pg" prints it, for P from 1 to 17, into out
// (room for 40 characters); returns the end.
char* FormatGeneral(char* out, double v, int precision);
// Appends v as printf's "%.Ng" prints it (precision 6 is "%g").
void AppendGeneral(std::string* out, double v, int precision);
void AppendGeneral(TextBuffer* out, double v, int precision);

// The value of a console line: a text up to its first NUL, a number in
// decimal, a real in "%g". The old value after a change is the same but
// for UCHAR, whose old value is its first byte alone.
void AppendConsoleValue(std::string* out, const DataType& type,
                        std::string_view payload, bool old_value = false);
void AppendConsoleValue(TextBuffer* out, const DataType& type,
                        std::string_view payload, bool old_value = false);

// Converts text to a payload of the type by the one number rule
// (record/NumberText.h): the little-endian bytes of the value, or, for CHAR
// and UCHAR, the text itself. False when the text is not a value of the
// type; then *payload is unspecified.
bool ConvertValue(const DataType& type, std::string_view text, std::string* payload);

// What a value of the type must be, for a refusal: "a whole number from
// -32768 to 32767".
std::string ValueRule(const DataType& type);

// Two items hold the same value when code and payload are the same.
inline bool SameValue(std::uint8_t code_a, std::string_view a, std::uint8_t code_b,
                      std::string_view b) {
  return code_a == code_b && a == b;
}

}  // namespace vek

#endif  // VEK_RECORD_DATATYPES_H_
