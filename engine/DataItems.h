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
  kNoEndMarker,  // an item ran over the end of the bloc's bytes (it is
                 // neither shown nor copied): framed error printed,
                 // defect reported
  kRefused,      // a data change was refused: error printed
};

// Runs the loop over bloc, positioned on the first data item. bloc_bytes
// reads the same bloc without the tail behind it and stands on the same
// item; the loop steps it along, and takes an end-marker item for the end
// only when bloc_bytes has no item there (a MARK item inside the bloc is
// data), and an item that bloc_bytes cannot read for one that runs over the
// bloc's end. Reads
// state.tool_mode and state.output_mode, sets state.output_mode and
// state.deleted under -Delete, appends to state.interaction. item is scratch
// space for the payloads, kept by the caller so that its room is reused.
ItemLoopEnd RunDataItems(VEKMarshal& bloc, VEKMarshal& bloc_bytes,
                         const std::string& ident,
                         WalkerState& state, std::string& item);

}  // namespace vek

#endif  // VEK_ENGINE_DATAITEMS_H_
