/*
 * Appends a field to a line in escaped form: through the terminal text writer piece by piece
 * between tabs, or with four characters escaped and the rest copied as it is.
 */
#include "suite/FieldText.h"

#include "platform/VEKOutput.h"
#include "platform/VEKTerminalText.h"

namespace vek::suite {

void AppendField(std::string* out, std::string_view text, bool terminal) {
  if (terminal) {
    // The terminal form escapes all but tabs; tabs are escaped here.
    TextBuffer shown;
    for (;;) {
      const std::size_t tab = text.find('\t');
      AppendTerminalText(&shown, text.substr(0, tab));
      if (tab == std::string_view::npos) break;
      shown.append("\\t");
      text.remove_prefix(tab + 1);
    }
    out->append(shown.view());
    return;
  }
  // Start of the run not yet copied. For a, tab, b the tab at 1 flushes "a", then plain is 2 and
  // the last append adds "b".
  std::size_t plain = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const char* escape = c == '\t'   ? "\\t"
                         : c == '\n' ? "\\n"
                         : c == '\r' ? "\\r"
                         : c == '\\' ? "\\\\"
                                     : nullptr;
    if (escape == nullptr) continue;
    out->append(text.substr(plain, i - plain));
    out->append(escape);
    plain = i + 1;
  }
  out->append(text.substr(plain));
}

}  // namespace vek::suite
