/*
 * Reads, prints and parses item values by the rows of one table, kDataTypes, which give each type
 * its kind, width and range. From payload to number, Bits pads the bytes to eight and IntegerValue
 * or RealValue reinterprets them; ConvertValue goes the other way, from text to little-endian
 * bytes. The printing functions share templates behind thin overloads for std::string and
 * TextBuffer, so both outputs get the same text.
 */
#include "record/DataTypes.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/Coding.h"
#include "platform/VEKNearestWord.h"
#include "platform/RecordFormat.h"
#include "platform/VEKString.h"
#include "record/NumberText.h"

namespace vek {
namespace {

namespace fmt = vek::format;

}  // namespace

// The row order is fixed: the lookup by code in the header takes row code - 1, so a row moved or
// inserted would give items the wrong type. LONG and ULONG are 4 bytes wide, whatever the
// platform's long is. The min and max of the text and real types are 0 and are not read. The
// labels do not follow the name in every row (UNSIGNED has " Type=unsigned Value="), so they
// cannot be built from it.
const DataType kDataTypes[10] = {
    {fmt::kChar, "CHAR", 0, ValueKind::kText, 0, 0, " Type=CHAR Value=",
     "Ecriture d'un char = %d\n", " Type=CHAR"},
    {fmt::kShort, "SHORT", 2, ValueKind::kSigned, INT16_MIN, INT16_MAX,
     " Type=SHORT Value=", "Ecriture d'un short = %d\n", " Type=SHORT"},
    {fmt::kInt, "INT", 4, ValueKind::kSigned, INT32_MIN, INT32_MAX, " Type=INT Value=",
     "Ecriture d'un int = %d\n", " Type=INT"},
    {fmt::kLong, "LONG", 4, ValueKind::kSigned, INT32_MIN, INT32_MAX,
     " Type=LONG Value=", "Ecriture d'un long = %d\n", " Type=LONG"},
    {fmt::kUnsigned, "UNSIGNED", 4, ValueKind::kUnsigned, 0, UINT32_MAX,
     " Type=unsigned Value=", "Ecriture d'un unsigned = %d\n", " Type=UNSIGNED"},
    {fmt::kFloat, "FLOAT", 4, ValueKind::kFloat, 0, 0, " Type=FLOAT Value=",
     "Ecriture d'un float = %d\n", " Type=FLOAT"},
    {fmt::kDouble, "DOUBLE", 8, ValueKind::kDouble, 0, 0, " Type=DOUBLE Value=",
     "Ecriture d'un double = %d\n", " Type=DOUBLE"},
    {fmt::kUChar, "UCHAR", 0, ValueKind::kBytes, 0, 0, " Type=UCHAR Value=",
     "Ecriture d'un unsigned char= %d\n", " Type=CHAR"},
    {fmt::kUShort, "USHORT", 2, ValueKind::kUnsigned, 0, UINT16_MAX,
     " Type=USHORT Value=", "Ecriture d'un unsigned short = %d\n", ""},
    {fmt::kULong, "ULONG", 4, ValueKind::kUnsigned, 0, UINT32_MAX,
     " Type=ULONG Value=", "Ecriture d'un unsigned long = %d\n",
     " Type=UNSIGNED LONG"},
};

namespace {

// The first width bytes of the payload as a little-endian number; bytes the
// payload lacks read as 0.
std::uint64_t Bits(std::string_view payload, std::size_t width) {
  // The zeros stand in for missing high bytes: the one-byte payload 05 read at width 4 gives 5. A
  // width over 8 would copy past the array.
  char bytes[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  std::memcpy(bytes, payload.data(), payload.size() < width ? payload.size() : width);
  return DecodeFixed64(bytes);
}

}  // namespace

const DataType* FindDataType(std::string_view name) {
  for (const DataType& t : kDataTypes)
    if (name == t.name) return &t;
  return nullptr;
}

std::string UnknownTypeHint(std::string_view name) {
  std::vector<std::string> names;
  for (const DataType& t : kDataTypes) names.push_back(t.name);
  std::string hint;
  // An empty result means that no name is near, and the hint then starts with the list.
  if (const std::string near = vek::NearestWord(name, names); !near.empty())
    hint = "; did you mean " + near + "?";
  hint += " (a type is ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i != 0) hint += i + 1 == names.size() ? " or " : ", ";
    hint += names[i];
  }
  hint += ", or ";
  hint += kUnknownTypeName;
  hint += " for an item of another code)";
  return hint;
}

std::int64_t IntegerValue(const DataType& type, std::string_view payload) {
  const std::uint64_t bits = Bits(payload, type.width);
  if (type.kind == ValueKind::kSigned) {
    // The cast brings the sign back: payload FE FF gives the bits 65534 and so -2. A payload of
    // the single byte FF gives 255, since its missing high byte reads as 0.
    if (type.width == 2) return static_cast<std::int16_t>(bits);
    return static_cast<std::int32_t>(bits);
  }
  if (type.width == 2) return static_cast<std::uint16_t>(bits);
  // Widened without a sign, so FF FF FF FF gives 4294967295 and not -1.
  return static_cast<std::uint32_t>(bits);
}

double RealValue(const DataType& type, std::string_view payload) {
  const std::uint64_t bits = Bits(payload, type.width);
  if (type.kind == ValueKind::kFloat) {
    const auto b32 = static_cast<std::uint32_t>(bits);
    float f;
    // Copying the bytes keeps the bit pattern, where a cast would convert the number: the bits
    // 3F800000 become 1.0.
    std::memcpy(&f, &b32, sizeof f);
    return f;
  }
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

// Every form but kFloat is written from real64, so an integer must go through WriteExactNumber
// instead.
char* WriteExactReal(char* out, const ItemValue& value) {
  // Callers reserve kExactNumberSize for either kind of number; the build stops if a real or
  // integer text could outgrow it.
  static_assert(kExactNumberSize >= kRealTextSize && kExactNumberSize >= kIntegerTextSize);
  return value.form == ItemValue::Form::kFloat ? FormatReal(out, value.real32)
                                               : FormatReal(out, value.real64);
}

namespace {

template <typename Out>
void GeneralTo(Out* out, double v, int precision) {
  // FormatGeneral writes no closing NUL, so the length comes from the end it returns.
  char buf[64];
  out->append(buf, static_cast<std::size_t>(FormatGeneral(buf, v, precision) - buf));
}

template <typename Out>
void ConsoleValueTo(Out* out, const DataType& type, std::string_view payload,
                    bool old_value) {
  switch (type.kind) {
    case ValueKind::kText:
      out->append(UpToNul(payload));
      return;
    case ValueKind::kBytes:
      // The old value of a UCHAR item is its first byte alone.
      if (old_value)
        out->append(UpToNul(payload.substr(0, payload.empty() ? 0 : 1)));
      else
        out->append(UpToNul(payload));
      return;
    case ValueKind::kSigned:
    case ValueKind::kUnsigned:
      AppendInteger(out, IntegerValue(type, payload));
      return;
    case ValueKind::kFloat:
    case ValueKind::kDouble:
      // Six digits hide the widening of a FLOAT: 0.1 is about 0.100000001 as a double and still
      // prints as 0.1.
      GeneralTo(out, RealValue(type, payload), 6);
      return;
  }
}

}  // namespace

// Precision 17 fits the 40 characters: a sign, 17 digits, a point and an exponent such as e-308
// make 24. A much larger precision would need more room here and in the callers' buffers.
char* FormatGeneral(char* out, double v, int precision) {
  // std::to_chars with a precision gives printf's "%.Pg" text, without the
  // locale.
  return std::to_chars(out, out + 40, v, std::chars_format::general, precision).ptr;
}

void AppendGeneral(std::string* out, double v, int precision) {
  GeneralTo(out, v, precision);
}
void AppendGeneral(TextBuffer* out, double v, int precision) {
  GeneralTo(out, v, precision);
}
void AppendConsoleValue(std::string* out, const DataType& type,
                        std::string_view payload, bool old_value) {
  ConsoleValueTo(out, type, payload, old_value);
}
void AppendConsoleValue(TextBuffer* out, const DataType& type,
                        std::string_view payload, bool old_value) {
  ConsoleValueTo(out, type, payload, old_value);
}

bool ConvertValue(const DataType& type, std::string_view text, std::string* payload) {
  payload->clear();
  switch (type.kind) {
    case ValueKind::kText:
    case ValueKind::kBytes:
      // Any text is accepted, the empty one too, because these types have no width to fill.
      payload->assign(text);
      return true;
    case ValueKind::kSigned:
    case ValueKind::kUnsigned: {
      std::int64_t v = 0;
      // The range is the type's own, so 70000 for a USHORT (at most 65535) is refused here, before
      // the narrowing casts below could change it.
      if (!ParseInteger(text, type.min, type.max, &v)) return false;
      // The casts keep the two's complement bytes: -2 as a SHORT becomes FFFE, is stored as FE FF,
      // and IntegerValue reads it back as -2.
      if (type.width == 2)
        PutFixed16(payload, static_cast<std::uint16_t>(v));
      else
        PutFixed32(payload, static_cast<std::uint32_t>(v));
      return true;
    }
    case ValueKind::kFloat: {
      float f = 0;
      // Parsed as a float from the start; going through a double and narrowing it could round
      // twice.
      if (!ParseFloat(text, &f)) return false;
      std::uint32_t bits;
      std::memcpy(&bits, &f, sizeof bits);
      PutFixed32(payload, bits);
      return true;
    }
    case ValueKind::kDouble: {
      double d = 0;
      if (!ParseDouble(text, &d)) return false;
      std::uint64_t bits;
      std::memcpy(&bits, &d, sizeof bits);
      PutFixed64(payload, bits);
      return true;
    }
  }
  return false;
}

// The range printed comes from the same table fields that ConvertValue checks against, so a
// refusal and its reason agree.
std::string ValueRule(const DataType& type) {
  switch (type.kind) {
    case ValueKind::kSigned:
    case ValueKind::kUnsigned: {
      std::string s = "a whole number from ";
      AppendInteger(&s, type.min);
      s += " to ";
      AppendInteger(&s, type.max);
      return s;
    }
    case ValueKind::kFloat:
      return "a finite decimal number within the float range";
    case ValueKind::kDouble:
      return "a finite decimal number within the double range";
    default:
      return "a text";
  }
}

}  // namespace vek
