// The names and widths of the data item type codes, as the text form and
// the record dump spell them.
#ifndef VEK_TEXTFORM_DATATYPES_H_
#define VEK_TEXTFORM_DATATYPES_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vek::textform {

// The Type attribute of an item of any other code.
constexpr std::string_view kUnknownTypeName = "???";

// "CHAR" ... "ULONG" for codes 1 to 10; null for any other code.
const char* TypeName(std::uint8_t code);
// The code of a type name of codes 1 to 10; -1 for any other text.
int TypeCode(std::string_view name);
// Payload width of the numeric codes; 0 for CHAR, UCHAR and other codes.
std::size_t TypeWidth(std::uint8_t code);

}  // namespace vek::textform

#endif  // VEK_TEXTFORM_DATATYPES_H_
