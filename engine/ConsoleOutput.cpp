/*
 * Builds one console line in the output buffer and commits it; only the last text is cut at its
 * first NUL and goes through AppendRecordText, while the parts before it are appended as they are.
 */
#include "engine/ConsoleOutput.h"

#include "platform/VEKString.h"
#include "platform/VEKTerminalText.h"

namespace vek {

void ConsoleLine(OutputBuffer& out, std::string_view head, std::string_view text) {
  out.text().append(head);
  AppendRecordText(out, UpToNul(text));
  out.text().push_back('\n');
  out.Commit();
}

void ConsoleLine(OutputBuffer& out, std::string_view head, std::string_view first,
                 std::string_view second) {
  out.text().append(head);
  out.text().append(first);
  AppendRecordText(out, UpToNul(second));
  out.text().push_back('\n');
  out.Commit();
}

}  // namespace vek
