// One line on a terminal's standard error that shows how a long run goes,
// drawn over itself from a thread of its own, and wiped before anything
// else is written to the terminal: every OutputBuffer that writes to a
// terminal holds a Writing while it writes, which wipes the line first and
// keeps it from being drawn meanwhile. The line comes back at its next
// drawing.
#ifndef VEK_PLATFORM_VEKLIVELINE_H_
#define VEK_PLATFORM_VEKLIVELINE_H_

#include <string_view>

namespace vek {

// Draws text over the line ("\r", text, erase to the end of the line).
void DrawLiveLine(std::string_view text);
// Wipes the line when it is shown.
void WipeLiveLine();

// Held while a terminal is written.
class LiveLineWriting {
 public:
  explicit LiveLineWriting(bool terminal);
  ~LiveLineWriting();
  LiveLineWriting(const LiveLineWriting&) = delete;
  LiveLineWriting& operator=(const LiveLineWriting&) = delete;

 private:
  bool locked_ = false;
};

}  // namespace vek

#endif  // VEK_PLATFORM_VEKLIVELINE_H_
