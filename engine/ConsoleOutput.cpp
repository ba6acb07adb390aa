#include "engine/ConsoleOutput.h"

#include "platform/VEKString.h"

namespace vek {

void ConsoleLine(OutputBuffer& out, std::string_view head, std::string_view text) {
  TextBuffer& t = out.text();
  t.append(head);
  t.append(UpToNul(text));
  t.push_back('\n');
  out.Commit();
}

void ConsoleLine(OutputBuffer& out, std::string_view head, std::string_view first,
                 std::string_view second) {
  TextBuffer& t = out.text();
  t.append(head);
  t.append(first);
  t.append(UpToNul(second));
  t.push_back('\n');
  out.Commit();
}

}  // namespace vek
