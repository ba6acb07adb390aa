// Bytes as hexadecimal digits, the form of every raw value in the text form.
#ifndef VEK_XML_HEXTEXT_H_
#define VEK_XML_HEXTEXT_H_

#include <string>
#include <string_view>

#include "platform/VEKOutput.h"

namespace vek {

// The value of a hexadecimal digit (either case), or -1 for any other
// character.
int HexDigitValue(int c);

// Appends two upper-case hexadecimal digits for every byte.
void AppendHex(std::string* out, std::string_view bytes);
void AppendHex(TextBuffer* out, std::string_view bytes);

// Decodes pairs of hexadecimal digits (either case). Blanks (space, tab,
// line feed, carriage return) may stand between pairs, never inside one.
// On failure returns false and says why in *error; *out is then unspecified.
bool DecodeHex(std::string_view text, std::string* out, std::string* error);

}  // namespace vek

#endif  // VEK_XML_HEXTEXT_H_
