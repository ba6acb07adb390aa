// The data items of one interaction: read from the bloc's reader up to the
// end-marker item, numbered, shown (console lines or the dump's Data
// elements), offered to the data changes, and re-encoded into the
// interaction's output archive.
#ifndef VEK_ENGINE_DATAITEMS_H_
#define VEK_ENGINE_DATAITEMS_H_

#include <string>

#include "engine/InteractionOperations.h"
#include "platform/VEKMarshal.h"

namespace vek {

// How the item loop of an interaction ended.
enum class ItemLoopEnd {
  kEndMarker,    // the end-marker item behind the bloc's bytes was read
  kNoEndMarker,  // the reader came to the end of the bloc buffer without
                 // meeting it (a malformed item ran over it): framed error
                 // printed, defect reported
  kRefused,      // a data change was refused: error printed
};

// Runs the loop over bloc, positioned on the first data item. Reads
// state.tool_mode and state.output_mode, sets state.output_mode and
// state.deleted under -Delete, appends to state.interaction. item is scratch
// space for the payloads, kept by the caller so that its room is reused.
ItemLoopEnd RunDataItems(VEKMarshal& bloc, const std::string& ident,
                         WalkerState& state, std::string& item);

}  // namespace vek

#endif  // VEK_ENGINE_DATAITEMS_H_
