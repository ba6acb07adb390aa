// The table of the ten tools, in search order. Every check of vekrecord's
// command line and of the edits vekrec reads is derived from a row; it sits
// under both front ends so that each can read it.
#ifndef VEK_RUN_TOOLTABLE_H_
#define VEK_RUN_TOOLTABLE_H_

#include <span>

namespace vek {

struct ToolOption {
  const char* word;   // "-Check", ...
  int tool_mode;      // stored in RunParameters when the row is selected
  int required;       // arguments that must follow the option
  int optional;       // arguments that may follow the required ones
  bool writes_target; // needs "-d TARGET"

  // Accepted argument counts, the program name included: the program, the
  // option and its arguments, "-s NAME" and, for an editing tool, "-d NAME".
  int MinArgCount() const {
    return required + 2 * ((writes_target ? 1 : 0) + 2);
  }
  int MaxArgCount() const { return MinArgCount() + optional; }
};

std::span<const ToolOption> ToolOptions();

// The words that ask for the usage text, in the order they are looked for.
std::span<const char* const> HelpWords();

// The options that name a record, each followed by the name: "-s",
// "-source" (the source), "-d", "-target" (the target of an editing tool).
std::span<const char* const> NameOptions();

// The position of -ChangeData: a whole decimal number of at least 1, with
// nothing around it. A larger one than any interaction holds is a position
// no item has (the answer is no), so it saturates at INT_MAX.
bool ParseDataPosition(const char* word, int* position);

}  // namespace vek

#endif  // VEK_RUN_TOOLTABLE_H_
