// JSON text for the JSON Lines outputs (dump --json, grep --json, check
// --json): strings escaped, and record texts that are not UTF-8 given by
// their bytes.
//
// A string holds valid UTF-8 (RFC 3629: no overlong form, no surrogate,
// nothing above U+10FFFF). Escaped: '"' and '\' (\" and \\), the C0
// controls (\b \f \n \r \t, the others \u00XX), DEL and the C1 controls
// U+0080 to U+009F (\u007f, \u0080 ...), so that the output holds no
// control character at all and reads safely on a terminal; everything
// else stands as it is. Every parser reads such a string back to the same
// bytes, NULs included.
#ifndef VEK_TEXTFORM_JSONTEXT_H_
#define VEK_TEXTFORM_JSONTEXT_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/IntegerText.h"

namespace vek::textform {

// True when bytes are valid UTF-8 (empty included).
bool IsUtf8(std::string_view bytes);

// Appends utf8 as a quoted JSON string; utf8 must be valid UTF-8.
void AppendJsonString(std::string* out, std::string_view utf8);

// Appends `"NAME":"text"` when bytes are valid UTF-8, and otherwise
// `"NAME_hex":"HEX"`, the bytes in upper-case hexadecimal digits.
void AppendJsonText(std::string* out, std::string_view name, std::string_view bytes);

// Appends `"NAME":` with a name that needs no escape.
void AppendJsonKey(std::string* out, std::string_view name);

}  // namespace vek::textform

#endif  // VEK_TEXTFORM_JSONTEXT_H_
