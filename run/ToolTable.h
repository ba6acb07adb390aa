// The one table of the tools: a row a tool, with its word, its code, the
// arguments it takes and the field each fills, whether it writes a target,
// and its synopsis. The ten tools of vekrecord come first, in search order;
// the edits vekrec's edit lists add beside them (they need no ident and act
// on what a selector selects) follow.
//
// vekrecord's command line, the tool variables of a run, the engine, the
// edit lists of vekrec apply and the completion scripts are all read from
// here: a new tool is a row, and its rule in engine/InteractionRules (or
// suite/SelectedEdit for an edit of vekrec's).
#ifndef VEK_RUN_TOOLTABLE_H_
#define VEK_RUN_TOOLTABLE_H_

#include <array>
#include <span>
#include <string_view>

namespace vek {

// What an edit does, for the edits of an edit list: one of vekrecord's
// editing tools, or one of the edits that need no ident.
enum class EditKind {
  kTool,  // one of vekrecord's seven editing tools
  kSetPath,
  kReplacePrefix,
  kSetEvent,
  kSetData,
  kDelete,
  kInsertBefore,
  kInsertAfter,
};

// The variable of a run an argument fills (engine/ToolVariables.h).
enum class ToolField : unsigned char {
  kNone,
  kFindPath,   // _PFindPath
  kNewPath,    // _PNewPath
  kSubPath,    // _PSubPath
  kIdent,      // _PIdent
  kPosition,   // _PDataPos: a whole number of at least 1 (ParseDataPosition)
  kNewData,    // _PNewData
  kNewEvent,   // _PNewEvent
  kOldString,  // _POldString
  kNewString,  // _PNewString
  kText,       // the argument itself: a path, an event, a file (vekrec's edits)
};

constexpr int kMaxToolArguments = 3;

struct ToolRow {
  const char* word;    // "-Check", ..., "set-path", ...
  int tool_mode;       // vekrecord's tools: the code stored in RunParameters
                       // (kToolCheck ...); 0 for vekrec's edits
  EditKind edit;       // kTool for vekrecord's tools
  int required;        // arguments that must follow the word
  int optional;        // arguments that may follow the required ones
  bool writes_target;  // a vekrecord tool that needs "-d TARGET"; every edit
  const char* synopsis;  // the arguments, for usage texts and errors: "OLD NEW [IDENT]"
  std::array<ToolField, kMaxToolArguments> fills;  // the field of argument 1, 2, 3

  // Accepted argument counts of vekrecord's command line, the program name
  // included: the program, the option and its arguments, "-s NAME" and, for
  // an editing tool, "-d NAME".
  int MinArgCount() const {
    return required + 2 * ((writes_target ? 1 : 0) + 2);
  }
  int MaxArgCount() const { return MinArgCount() + optional; }

  // A tool whose rule changes data items: it takes a new value.
  bool ChangesData() const {
    return ArgumentOf(ToolField::kNewData) != 0 || ArgumentOf(ToolField::kNewString) != 0;
  }

  // The argument (1 ..) that fills field, 0 when none does.
  int ArgumentOf(ToolField field) const {
    for (int k = 0; k < kMaxToolArguments; ++k)
      if (fills[static_cast<std::size_t>(k)] == field) return k + 1;
    return 0;
  }
};

// vekrecord's ten tools, in search order.
std::span<const ToolRow> ToolOptions();

// The edits of vekrec's edit lists that need no ident, in the order of the
// usage texts.
std::span<const ToolRow> SelectorEdits();

// The row of a vekrecord tool code; null for any other code.
const ToolRow* FindTool(int tool_mode);
// The row of a word, among vekrecord's tools and vekrec's edits; null for
// any other word.
const ToolRow* FindToolWord(std::string_view word);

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
