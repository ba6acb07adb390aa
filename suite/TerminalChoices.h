// How vekrec speaks to a user at a terminal, as the command line chose:
// colour (--color=auto|always|never, NO_COLOR), the progress line
// (--progress, --no-progress) and the summary lines (-q, --quiet). Set once,
// before the command runs; read from any thread after that.
#ifndef VEK_SUITE_TERMINALCHOICES_H_
#define VEK_SUITE_TERMINALCHOICES_H_

#include <string>
#include <string_view>

#include "platform/VEKOutput.h"

namespace vek::suite {

enum class ColorChoice { kAuto, kAlways, kNever };
enum class ProgressChoice { kAuto, kOn, kOff };

struct TerminalChoices {
  ColorChoice color = ColorChoice::kAuto;
  ProgressChoice progress = ProgressChoice::kAuto;
  bool quiet = false;  // no progress line, no summary lines
};

// The choices of this run.
const TerminalChoices& Choices();
void SetChoices(const TerminalChoices& choices);

// Whether what is written to out is coloured: always, never, or (auto) when
// out is a terminal and NO_COLOR is unset or empty.
bool ColorFor(const OutputBuffer& out);
// Colour of standard output and standard error, decided once.
bool ColorOut();
bool ColorErr();

// The escape sequences of the colours used; kColorEnd ends any of them.
inline constexpr std::string_view kColorRemoved = "\x1b[31m";  // red
inline constexpr std::string_view kColorAdded = "\x1b[32m";    // green
inline constexpr std::string_view kColorChanged = "\x1b[33m";  // yellow
inline constexpr std::string_view kColorError = "\x1b[1;31m";  // bold red
inline constexpr std::string_view kColorEnd = "\x1b[m";

// Appends text to *out in colour when on, as it is otherwise.
void AppendColored(std::string* out, std::string_view color, std::string_view text, bool on);

}  // namespace vek::suite

#endif  // VEK_SUITE_TERMINALCHOICES_H_
