/*
 * Applies the selected tool to one interaction, field by field. DecideIdent, DecidePath and
 * DecideEvent follow the order of the record, and each appends its field to the archive in
 * WalkerState, replaces it or leaves it out. They also set the flags for deleted, matched and
 * refused and switch the console output on for what follows. The tool's arguments come from the
 * global _P variables. KeepEndOfTransaction relies on the count of copied paths, so it has its
 * answer only after the transaction's interactions have been through DecidePath.
 */
#include "engine/InteractionOperations.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/ConsoleOutput.h"
#include "engine/ToolVariables.h"
#include "xml/XmlText.h"
#include "platform/VEKString.h"
#include "record/ErrorFrame.h"
#include "platform/VEKTrace.h"

namespace vek {
namespace {

constexpr int kTraceLevel = 5;

// Appends the path unchanged; it counts as kept.
void CopyPath(WalkerState& state, const std::string& path) {
  // KeepEndOfTransaction reads this count under the delete tools, so a path they keep has to pass
  // through here. Paths written by WriteNewPath are not counted, which does not matter to the
  // tools that use it.
  state.interaction->Write(path.data(), static_cast<int>(path.size()));
  ++state.kept_count;
}

// The search is case-sensitive and stops at a NUL in the path. An empty text is found in every
// path; a null one must be ruled out by the caller.
bool ContainsText(const std::string& path, const char* text) {
  return std::strstr(path.c_str(), text) != nullptr;
}

// -FindCmd and -Check: the interaction is listed unless a searched text is
// set and the path lacks it.
void ListInteraction(WalkerState& state, const std::string& ident,
                     const std::string& path) {
  if (_PSubPath != nullptr && !ContainsText(path, _PSubPath)) return;
  // Only the first interaction listed in a transaction sets this. If A, B and C are listed, A has
  // no BLOC attribute and B and C both carry BLOC="A".
  if (state.listed_count == 0) state.first_listed_ident = UpToNul(ident);
  ++state.listed_count;
  state.matched = true;
  if (state.output_mode == kShowXml) {
    // The start tag is left open after these attributes, so whatever is printed next continues it.
    std::string lines = "  <Interaction\n    ID=\"";
    lines += XmlAttributeText(UpToNul(ident));
    lines += "\"\n    Path=\"";
    lines += XmlAttributeText(UpToNul(path));
    lines += "\"\n";
    if (state.listed_count >= 2) {
      lines += "    BLOC=\"";
      lines += XmlAttributeText(state.first_listed_ident);
      lines += "\"\n";
    }
    PrintRaw(lines);
  } else {
    ConsoleLine("   Path=", path);
    ConsoleLine("   ID=", ident);
    // Makes the data item loop print this interaction's items too.
    state.output_mode = kShowConsole;
  }
}

// A record path is never empty: a target with one could not be read again.
void RefuseEmptyPath(WalkerState& state, const std::string& ident) {
  RefuseChange(state, " Invalid new path ",
               " The new path of interaction ID=" +
                   std::string(UpToNul(ident)) + " is empty ");
}

// Appends the new path of a path change and reports it; an empty one is
// refused instead.
void WriteNewPath(WalkerState& state, const std::string& ident,
                  const std::string& path, const char* heading,
                  const char* trace, const char* text, int length) {
  // Tested before anything is printed or written, so a refused change leaves neither a report nor
  // a path in the archive, and matched stays as it was.
  if (length == 0) {
    RefuseEmptyPath(state, ident);
    return;
  }
  state.matched = true;
  ConsoleLine(heading, ident);
  ConsoleLine("  Old path = ", path);
  ConsoleLine("  New path = ", text);
  state.interaction->Write(text, length);
  if (TraceOn()) traprint(TraceHandle, kTraceLevel, trace, text, length);
}

void ChangePath(WalkerState& state, const std::string& ident,
                const std::string& path) {
  // The whole path must be equal: /bin/a does not match /bin/ab. Without _PIdent the change
  // applies to every interaction with that path.
  if (_PFindPath != nullptr && _PNewPath != nullptr &&
      EqualsText(path, _PFindPath) &&
      (_PIdent == nullptr || EqualsText(ident, _PIdent))) {
    WriteNewPath(state, ident, path, "## Change path at interaction ID=",
                 "Change Path  :%s Path lg :%d\n", _PNewPath, _PNewPathLg);
    return;
  }
  CopyPath(state, path);
}

void ChangeSubPath(WalkerState& state, const std::string& ident,
                   const std::string& path) {
  // The walk releases ChangedPath at the end of the interaction.
  delete ChangedPath;
  // Built from c_str(), so the replacement works on the path up to its first NUL. No ident
  // restricts this tool.
  ChangedPath = new VEKString(path.c_str());
  int replaced = ChangedPath->ReplaceSubString(VEKString(_PFindPath),
                                               VEKString(_PNewPath));
  // A negative result means no replacement, and the original path is copied with all its bytes.
  // Replacing /tmp by nothing in the path /tmp leaves length 0, which WriteNewPath refuses.
  if (replaced < 0) {
    CopyPath(state, path);
    return;
  }
  WriteNewPath(state, ident, path, "## Change subpath at interaction ID=",
               "Change sub Path  :%s Path lg :%d\n",
               ChangedPath->getUnicodeString(), ChangedPath->length());
}

}  // namespace

// This sets the flag but does not stop the walk; callers must return without appending the field.
void RefuseChange(WalkerState& state, const std::string& explanation,
                  const std::string& source) {
  PrintStructFrame(explanation, source);
  state.refused = true;
}

// A field of 4 bytes, "ID1" and its NUL, equals the text "ID1", although its size differs.
bool EqualsText(const std::string& field, const char* text) {
  return text != nullptr && std::strcmp(field.c_str(), text) == 0;
}

void DecideIdent(WalkerState& state, const std::string& ident) {
  // This is where -Delete sets matched; the later decisions repeat the ident test and only
  // suppress their own field.
  if (state.tool_mode == kToolDelete && EqualsText(ident, _PIdent)) {
    ConsoleLine("## Interaction deleted ID=", ident);
    state.output_mode = kShowConsole;
    state.deleted = true;
    state.matched = true;
    return;
  }
  state.interaction->Write(ident.data(), static_cast<int>(ident.size()));
}

void DecidePath(WalkerState& state, const std::string& ident,
                const std::string& path) {
  switch (state.tool_mode) {
    case kToolChangePath:
      ChangePath(state, ident, path);
      break;
    case kToolChangeSubPath:
      ChangeSubPath(state, ident, path);
      break;
    // Finding and listing append no path to the archive.
    case kToolFindPath:
      if (EqualsText(path, _PFindPath)) {
        state.matched = true;
        ConsoleLine("## Path found for interaction : ");
        ConsoleLine("   ID=", ident);
        state.output_mode = kShowConsole;
      }
      break;
    case kToolFindCmd:
    case kToolCheck:
      ListInteraction(state, ident, path);
      break;
    case kToolDelete:
      if (EqualsText(ident, _PIdent)) {
        ConsoleLine("   Path=", path);
        state.output_mode = kShowConsole;
        state.deleted = true;
      } else {
        CopyPath(state, path);
      }
      break;
    case kToolDeleteSubPath:
      // Without _PSubPath every interaction is deleted. The ident has already been appended by now
      // and the event will be too, so it is the deleted flag that keeps the interaction out.
      if (_PSubPath != nullptr && !ContainsText(path, _PSubPath)) {
        CopyPath(state, path);
      } else {
        ConsoleLine("## Interaction deleted ID=", ident);
        ConsoleLine("   Path=", path);
        state.output_mode = kShowConsole;
        state.deleted = true;
        state.matched = true;
      }
      break;
    default:  // -ChangeData, -ChangeEvent, -ChangeDataString
      CopyPath(state, path);
      break;
  }
}

void DecideEvent(WalkerState& state, const std::string& ident,
                 const std::string& event) {
  if (state.tool_mode == kToolDelete && EqualsText(ident, _PIdent)) {
    state.output_mode = kShowConsole;
    state.deleted = true;
    return;
  }
  if (state.tool_mode == kToolChangeEvent && EqualsText(ident, _PIdent) &&
      _PNewEvent != nullptr) {
    // An empty new event is refused before the report, just as an empty path is; a null one never
    // gets here and leaves the old event in place.
    if (_PNewEventLg == 0) {
      RefuseChange(state, " Invalid new event ",
                   " The new event of interaction ID=" +
                       std::string(UpToNul(ident)) + " is empty ");
      return;
    }
    state.matched = true;
    ConsoleLine("## Change event at interaction ID=", ident);
    ConsoleLine("   Old event = ", event);
    ConsoleLine("   New event = ", _PNewEvent);
    state.interaction->Write(_PNewEvent, _PNewEventLg);
    return;
  }
  state.interaction->Write(event.data(), static_cast<int>(event.size()));
}

// With three interactions all deleted the count is 0 and the bloc is dropped; one kept is enough
// to retain it.
bool KeepEndOfTransaction(const WalkerState& state) {
  if (state.tool_mode == kToolDelete || state.tool_mode == kToolDeleteSubPath)
    return state.kept_count > 0;
  return true;
}

}  // namespace vek
