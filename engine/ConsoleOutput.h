// The console lines of the tools' reports: a head, then a text of the
// record up to its first NUL, then a line end, on the run's output. On a
// terminal the text's control characters are shown in a visible form
// (platform/VEKTerminalText.h).
#ifndef VEK_ENGINE_CONSOLEOUTPUT_H_
#define VEK_ENGINE_CONSOLEOUTPUT_H_

#include <string_view>

#include "platform/VEKOutput.h"

namespace vek {

void ConsoleLine(OutputBuffer& out, std::string_view head, std::string_view text = {});

// The same with two texts behind the head (the data lines: the number, then
// the label and the value).
void ConsoleLine(OutputBuffer& out, std::string_view head, std::string_view first,
                 std::string_view second);

}  // namespace vek

#endif  // VEK_ENGINE_CONSOLEOUTPUT_H_
