// What the selected tool does with one interaction: the decisions taken by
// the walk after the ident, the path and the event of an interaction have
// been read, and the rule for the end-of-transaction bloc.
//
// The texts passed in are the walk's copies of the record's fields: their
// size() is the length in the record and c_str() is NUL-terminated, so that
// comparisons and report lines see them as zero-terminated strings (they
// stop at a NUL inside) while writes copy all their bytes.
#ifndef VEK_ENGINE_INTERACTIONOPERATIONS_H_
#define VEK_ENGINE_INTERACTIONOPERATIONS_H_

#include <string>

#include "run/RunParameters.h"
#include "platform/VEKMarshal.h"

namespace vek {

// What is shown for the current interaction.
enum OutputModeCode {
  kShowNothing = 0,
  kShowConsole = 1,  // a find or delete tool selected the interaction
  kShowXml = 2,      // the -Check dump, for the whole run
};

// The walk's state that the decisions read and change.
struct WalkerState {
  int tool_mode = 0;
  int output_mode = kShowNothing;  // OutputMode
  bool deleted = false;            // the interaction is left out
  int kept_count = 0;    // interactions of the transaction whose path was copied
  int listed_count = 0;  // interactions of the transaction listed by -Check, -FindCmd
  std::string first_listed_ident;  // printed as BLOC
  VEKMarshal* interaction = nullptr;  // InteractionArchive: the re-encoded interaction
  // Set when a change was refused (its error printed): the run fails and
  // publishes no target.
  bool refused = false;
  // Set when an interaction met the tool's condition (listed, found,
  // changed or deleted); a run that ends without one found nothing.
  bool matched = false;
};

// Prints the walk's framed error for a change that cannot be made and marks
// the run as refused.
void RefuseChange(WalkerState& state, const std::string& explanation,
                  const std::string& source);

// After the ident: appends it to the interaction, or (-Delete of this
// ident) reports the deletion and marks the interaction deleted.
void DecideIdent(WalkerState& state, const std::string& ident);

// After the path: appends the path, a changed path or nothing; prints the
// reports, or the opening lines of the dump's Interaction element.
void DecidePath(WalkerState& state, const std::string& ident,
                const std::string& path);

// After the event has been shown: appends the event, the new event of
// -ChangeEvent, or nothing (-Delete of this ident).
void DecideEvent(WalkerState& state, const std::string& ident,
                 const std::string& event);

// True when the re-encoded end-of-transaction bloc goes into the
// transaction's output: always, except under -Delete and -DeleteSubPath
// when no interaction of the transaction was kept.
bool KeepEndOfTransaction(const WalkerState& state);

// Equal as zero-terminated strings; false when text is null.
bool EqualsText(const std::string& field, const char* text);

}  // namespace vek

#endif  // VEK_ENGINE_INTERACTIONOPERATIONS_H_
