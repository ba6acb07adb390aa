/*
 * Keeps the one set of terminal choices for the run and decides from it, the terminal and NO_COLOR
 * whether text is coloured. An explicit choice is settled before the terminal or the environment
 * is looked at.
 */
#include "suite/TerminalChoices.h"

#include "platform/VEKSystem.h"

namespace vek::suite {
namespace {

TerminalChoices& Stored() {
  static TerminalChoices choices;
  return choices;
}

}  // namespace

const TerminalChoices& Choices() { return Stored(); }

void SetChoices(const TerminalChoices& choices) { Stored() = choices; }

bool ColorFor(const OutputBuffer& out) {
  switch (Choices().color) {
    case ColorChoice::kAlways: return true;
    case ColorChoice::kNever: return false;
    case ColorChoice::kAuto: break;
  }
  if (!out.IsTerminal()) return false;
  // NO_COLOR set to any text but the empty one turns colour off.
  const char* no_color = VEKGetEnv("NO_COLOR");
  return no_color == nullptr || no_color[0] == '\0';
}

bool ColorOut() {
  // The first call fixes the answer, so a SetChoices that comes later no longer changes it.
  static const bool on = ColorFor(StandardOutput());
  return on;
}

bool ColorErr() {
  static const bool on = ColorFor(StandardError());
  return on;
}

void AppendColored(std::string* out, std::string_view color, std::string_view text, bool on) {
  if (!on) {
    out->append(text);
    return;
  }
  out->append(color);
  out->append(text);
  out->append(kColorEnd);
}

}  // namespace vek::suite
