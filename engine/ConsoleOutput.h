// The console lines of the tools' reports: a head, then a text of the
// record up to its first NUL, then a line end, on the run's output. On a
// terminal the text's control characters are shown in a visible form
// (platform/VEKTerminalText.h).
#ifndef VEK_ENGINE_CONSOLEOUTPUT_H_
#define VEK_ENGINE_CONSOLEOUTPUT_H_

#include <string_view>

#include "platform/VEKOutput.h"
#include "platform/VEKString.h"
#include "platform/VEKTerminalText.h"

namespace vek {

// Inline, so that the heads, which are literals, are copied as such.
inline void ConsoleLine(OutputBuffer& out, std::string_view head,
                        std::string_view text = {}) {
  out.text().append(head);
  AppendRecordText(out, UpToNul(text));
  out.text().push_back('\n');
  out.Commit();
}

}  // namespace vek

#endif  // VEK_ENGINE_CONSOLEOUTPUT_H_
