/*
 * Connects the public header and item types to the library's own tables. Item and ItemView answer
 * through the same helpers, which look up the type code and decode the bytes, so both give the
 * same answer for the same content. The static Integer and Real go the other way, from a value to
 * an item's bytes, and give nothing when the type does not fit.
 */
#include "vek/Record.h"
#include "vek/RecordView.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "platform/RecordFormat.h"
#include "record/DataTypes.h"
#include "record/HeaderForm.h"

namespace vek {
inline namespace v1 {

// The public header carries its own copy of the type codes (it is installed
// without the library's internal headers); they must stay the file's codes.
constexpr bool SameCode(TypeCode code, format::TypeCode file_code) {
  return static_cast<int>(code) == static_cast<int>(file_code);
}
// A code that differs between the two headers stops the build here instead of mislabelling items
// at run time.
static_assert(SameCode(kChar, format::kChar) && SameCode(kShort, format::kShort) &&
              SameCode(kInt, format::kInt) && SameCode(kLong, format::kLong) &&
              SameCode(kUnsigned, format::kUnsigned) && SameCode(kFloat, format::kFloat) &&
              SameCode(kDouble, format::kDouble) && SameCode(kUChar, format::kUChar) &&
              SameCode(kUShort, format::kUShort) && SameCode(kULong, format::kULong));

Header Header::Default() {
  const HeaderFields f = DefaultHeaderFields();
  Header h;
  h.vendor = f.vendor;
  h.tool = f.tool;
  // The version is a single character, hence a string of length one.
  h.version = std::string(1, f.version);
  h.date = DateNow();
  return h;
}

namespace {

Item::Kind ItemKindOf(std::uint8_t code, std::string_view bytes) {
  const DataType* type = FindDataType(code);
  if (type == nullptr) return Item::Kind::kBytes;
  switch (type->kind) {
    case ValueKind::kText:
      return Item::Kind::kText;
    case ValueKind::kBytes:
      return Item::Kind::kBytes;
    case ValueKind::kSigned:
    case ValueKind::kUnsigned:
      // A number with the wrong count of bytes is shown as raw bytes: three bytes under a
      // four-byte type are kBytes, not kInteger.
      return bytes.size() == type->width ? Item::Kind::kInteger : Item::Kind::kBytes;
    case ValueKind::kFloat:
    case ValueKind::kDouble:
      return bytes.size() == type->width ? Item::Kind::kReal : Item::Kind::kBytes;
  }
  return Item::Kind::kBytes;
}

std::string_view ItemTypeNameOf(std::uint8_t code) {
  const DataType* type = FindDataType(code);
  return type != nullptr ? std::string_view(type->name) : kUnknownTypeName;
}

// 0 is also the answer for a code that is unknown or no integer type, so callers need kind() to
// tell it from a stored 0.
std::int64_t ItemIntegerOf(std::uint8_t code, std::string_view bytes) {
  const DataType* type = FindDataType(code);
  if (type == nullptr || (type->kind != ValueKind::kSigned && type->kind != ValueKind::kUnsigned))
    return 0;
  return IntegerValue(*type, bytes);
}

double ItemRealOf(std::uint8_t code, std::string_view bytes) {
  const DataType* type = FindDataType(code);
  // As with integers, 0 stands for "not a real type" too.
  if (type == nullptr || (type->kind != ValueKind::kFloat && type->kind != ValueKind::kDouble))
    return 0;
  return RealValue(*type, bytes);
}

}  // namespace

Item::Kind Item::kind() const { return ItemKindOf(code, bytes); }
std::string_view Item::TypeName() const { return ItemTypeNameOf(code); }
std::int64_t Item::Integer() const { return ItemIntegerOf(code, bytes); }
double Item::Real() const { return ItemRealOf(code, bytes); }

// A view's item is the item of the same code and bytes.
Item::Kind ItemView::kind() const { return ItemKindOf(code, bytes); }
std::string_view ItemView::TypeName() const { return ItemTypeNameOf(code); }
std::int64_t ItemView::Integer() const { return ItemIntegerOf(code, bytes); }
double ItemView::Real() const { return ItemRealOf(code, bytes); }

std::optional<Item> Item::Integer(std::uint8_t code, std::int64_t v) {
  const DataType* type = FindDataType(code);
  // The range test comes before any byte is written, so a value is refused rather than cut to the
  // type's width.
  if (type == nullptr || (type->kind != ValueKind::kSigned && type->kind != ValueKind::kUnsigned) ||
      v < type->min || v > type->max)
    return std::nullopt;
  Item item{code, std::string(type->width, '\0')};
  // Unsigned, so that the shifts are plain for negative values too. The low byte goes first: -2 in
  // two bytes is FE FF.
  auto bits = static_cast<std::uint64_t>(v);
  for (std::size_t i = 0; i < type->width; ++i) item.bytes[i] = static_cast<char>(bits >> (8 * i));
  return item;
}

std::optional<Item> Item::Real(std::uint8_t code, double v) {
  const DataType* type = FindDataType(code);
  if (type == nullptr) return std::nullopt;
  Item item{code, {}};
  if (type->kind == ValueKind::kFloat) {
    // A finite value beyond the range of a FLOAT would become an infinity.
    if (std::isfinite(v) && std::fabs(v) > std::numeric_limits<float>::max()) return std::nullopt;
    const float f = static_cast<float>(v);
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    // Written by shifts, the order does not depend on the machine: 1.0f is 3F800000 and becomes 00
    // 00 80 3F.
    for (int i = 0; i < 4; ++i) item.bytes.push_back(static_cast<char>(bits >> (8 * i)));
    return item;
  }
  if (type->kind == ValueKind::kDouble) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    for (int i = 0; i < 8; ++i) item.bytes.push_back(static_cast<char>(bits >> (8 * i)));
    return item;
  }
  return std::nullopt;
}

std::optional<std::uint8_t> Item::CodeOf(std::string_view type_name) {
  const DataType* type = FindDataType(type_name);
  // An unknown name gives an empty optional, not a code of 0.
  if (type == nullptr) return std::nullopt;
  return type->code;
}

}  // namespace v1
}  // namespace vek
