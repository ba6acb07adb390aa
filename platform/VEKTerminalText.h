// Texts of a record as a terminal shows them. A record can hold any bytes,
// and a terminal obeys some of them (escape sequences retitle or clear it),
// so where a user reads them on a terminal, control characters are shown in
// a visible form instead:
//
//   the bytes 0x00 to 0x1F but tab, and 0x7F        \xHH
//   U+0080 to U+009F, where the text is UTF-8       \xHH of each byte
//   any byte that is not part of valid UTF-8        \xHH
//   a backslash                                     \\ (so the form is
//                                                       unambiguous)
//
// Valid UTF-8 text ("Müller", "€") stands as it is. To a pipe or a file the
// bytes go out exactly as stored: scripts rely on them.
//
// An XML document keeps its own form on a terminal: the C0 controls never
// stand in it as they are, and the C1 controls, which it may hold, are
// written as character references (U+009B as &#155;), which a reader of the
// document takes for the same characters.
#ifndef VEK_PLATFORM_VEKTERMINALTEXT_H_
#define VEK_PLATFORM_VEKTERMINALTEXT_H_

#include <string_view>

#include "platform/VEKOutput.h"

namespace vek {

// Appends bytes to out in the visible form above.
void AppendTerminalText(TextBuffer* out, std::string_view bytes);

// Appends xml, the text of an XML document, with every C1 control in it as
// a character reference.
void AppendTerminalXml(TextBuffer* out, std::string_view xml);
void AppendTerminalXml(std::string* out, std::string_view xml);

// Appends bytes as they are, or in the visible form when out's stream is a
// terminal.
inline void AppendRecordText(OutputBuffer& out, std::string_view bytes) {
  if (out.IsTerminal())
    AppendTerminalText(&out.text(), bytes);
  else
    out.text().append(bytes);
}

}  // namespace vek

#endif  // VEK_PLATFORM_VEKTERMINALTEXT_H_
