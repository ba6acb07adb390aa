// The fields of vekrec's lines. A line's fields are separated by tabs, so
// that scripts can cut them; a field never holds a tab or a line end of its
// own: a tab is written \t, a line end \n, a carriage return \r, and a
// backslash \\, so that every line reads back to the same bytes. On a
// terminal, other control characters and bytes that are not UTF-8 are shown
// as \xHH too (platform/VEKTerminalText.h).
#ifndef VEK_SUITE_FIELDTEXT_H_
#define VEK_SUITE_FIELDTEXT_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/IntegerText.h"

namespace vek::suite {

void AppendField(std::string* out, std::string_view text, bool terminal);

}  // namespace vek::suite

#endif  // VEK_SUITE_FIELDTEXT_H_
