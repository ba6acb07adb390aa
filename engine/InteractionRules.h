// What each tool does to one interaction, decided from the interaction's
// own fields and the tool's variables, and nothing else: no output, no
// state. The vekrecord walk prints the reports of these decisions in its
// order and writes what they say; the suite program applies a list of them
// to each interaction of a whole suite. Both so run on one rule.
//
// Texts of the record are compared and searched as zero-terminated strings
// see them (up to their first NUL); what is written keeps every byte.
#ifndef VEK_ENGINE_INTERACTIONRULES_H_
#define VEK_ENGINE_INTERACTIONRULES_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/ToolVariables.h"
#include "record/DataTypes.h"

namespace vek {

// Equal as zero-terminated strings; false when text is absent.
bool EqualsText(std::string_view field, const std::optional<std::string>& text);
// The field, up to its first NUL, holds text (an empty text is in every
// field).
bool ContainsText(std::string_view field, std::string_view text);

// After the ident: -Delete of this ident leaves the interaction out.
bool DeletesIdent(const ToolVariables& v, std::string_view ident);

struct PathDecision {
  enum Kind {
    kCopy,         // the path goes on unchanged; the interaction is kept
    kChange,       // -ChangePath, -ChangeSubPath: new_path replaces it
    kEmptyPath,    // a change that would empty the path: refused
    kFound,        // -FindPath: the interaction is listed (no path line)
    kListed,       // -FindCmd, -Check: the interaction is listed
    kDelete,       // -Delete of this ident: the path line
    kDeleteByPath, // -DeleteSubPath: the deleted line and the path line
    kNothing,      // a reading tool passes the interaction by
  };
  Kind kind = kCopy;
  std::string new_path;       // kChange
  bool sub_path = false;      // kChange, kEmptyPath: -ChangeSubPath's
};
PathDecision DecidePath(const ToolVariables& v, std::string_view ident,
                        std::string_view path);

struct EventDecision {
  enum Kind {
    kCopy,        // the event goes on unchanged
    kChange,      // -ChangeEvent: the new event (v._PNewEvent) replaces it
    kEmptyEvent,  // -ChangeEvent to an empty event: refused
    kDelete,      // -Delete of this ident
  };
  Kind kind = kCopy;
};
EventDecision DecideEvent(const ToolVariables& v, std::string_view ident);

struct ItemDecision {
  enum Kind {
    kCopy,     // the item goes on unchanged
    kChange,   // replaced by code and payload; reported
    kRefused,  // the new value is not one of the item's type
  };
  Kind kind = kCopy;
  std::uint8_t code = 0;
  std::string payload;
  std::string_view label;  // behind the position in the report
  std::string shown;       // the new value as the report shows it
  std::string rule;        // kRefused: what a value of the type must be
};
// The item number (1 for the first) of the interaction ident, of code and
// payload: -ChangeData and -ChangeDataString.
ItemDecision DecideItem(const ToolVariables& v, std::string_view ident, int number,
                        std::uint8_t code, std::string_view payload);

// -ChangeData's new value (v._PNewData) for an item of that type, whatever
// its ident and position.
ItemDecision DecideNewValue(const ToolVariables& v, const DataType& type);

// Whether the end-of-transaction bloc goes on: always, but under -Delete
// and -DeleteSubPath when no interaction of the transaction was kept.
bool KeepEndOfTransaction(int tool, int kept_count);

}  // namespace vek

#endif  // VEK_ENGINE_INTERACTIONRULES_H_
