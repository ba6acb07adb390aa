/*
 * Answers name, code and width queries by scanning one constant table, so a type is added or
 * changed in a single row.
 */
#include "textform/DataTypes.h"

#include "platform/RecordFormat.h"

namespace vek::textform {

namespace {

struct TypeRow {
  std::uint8_t code;
  const char* name;
  std::size_t width;
};

namespace fmt = vek::format;

// Width 0 marks a type without a fixed payload size.
constexpr TypeRow kTypes[] = {
    {fmt::kChar, "CHAR", 0},         {fmt::kShort, "SHORT", 2},
    {fmt::kInt, "INT", 4},           {fmt::kLong, "LONG", 4},
    {fmt::kUnsigned, "UNSIGNED", 4}, {fmt::kFloat, "FLOAT", 4},
    {fmt::kDouble, "DOUBLE", 8},     {fmt::kUChar, "UCHAR", 0},
    {fmt::kUShort, "USHORT", 2},     {fmt::kULong, "ULONG", 4},
};

const TypeRow* Find(std::uint8_t code) {
  for (const TypeRow& row : kTypes)
    if (row.code == code) return &row;
  return nullptr;
}

}  // namespace

const char* TypeName(std::uint8_t code) {
  const TypeRow* row = Find(code);
  return row != nullptr ? row->name : nullptr;
}

int TypeCode(std::string_view name) {
  for (const TypeRow& row : kTypes)
    if (name == row.name) return row.code;
  // No code can be mistaken for -1, as codes are unsigned bytes; the match is exact, so "int" ends
  // here too.
  return -1;
}

std::size_t TypeWidth(std::uint8_t code) {
  const TypeRow* row = Find(code);
  // An unknown code gives 0 just as CHAR does; only TypeName tells them apart.
  return row != nullptr ? row->width : 0;
}

}  // namespace vek::textform
