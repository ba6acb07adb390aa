// A data item as the diff and the JSON outputs show it and compare it: the
// name of its type and its value as the type reads it, in the forms of the
// -Check document (record/RecordXml.h), exact for the numbers:
//
//   CHAR              the text up to its first NUL
//   UCHAR             every byte in hexadecimal (upper case)
//   SHORT ... ULONG   the whole number, in decimal
//   FLOAT, DOUBLE     the shortest decimal that reads back to the same
//                     value ("nan", "inf" and "-inf" for those)
//   any other code    type "???", every byte in hexadecimal
//
// Two items hold the same value when their codes and their value texts are
// the same: a text compares up to its NUL, a number by what its type reads
// (a payload shorter than the type's width reads its missing bytes as 0).
#ifndef VEK_SUITE_DATAVALUETEXT_H_
#define VEK_SUITE_DATAVALUETEXT_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace vek::suite {

// "CHAR" ... "ULONG", or "???".
std::string_view TypeName(std::uint8_t code);

// Appends the type of an item of that code as diff and stats show it:
// "INT", or for a code no type has "???(54)".
void AppendTypeLabel(std::string* out, std::uint8_t code);

// Appends the value text of an item of that code to *out.
void AppendValueText(std::string* out, std::uint8_t code, std::string_view payload);

// "INT: 41", "???(54): 4142": the type, for an unknown code with the code,
// then the value.
void AppendTypedValue(std::string* out, std::uint8_t code, std::string_view payload);

}  // namespace vek::suite

#endif  // VEK_SUITE_DATAVALUETEXT_H_
