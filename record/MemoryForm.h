// Splitting a memory form ('M' 0x01 item*) into its items, for the dump.
//
// The dump shows a transaction block or a bloc item by item only when the
// items can be written again to the very same bytes; anything else is shown
// as raw bytes. So the scan fails not only on a missing header and on a
// truncated or corrupt item, but also on a length that is not in the
// shortest varint form, which the writers never produce.
#ifndef VEK_RECORD_MEMORYFORM_H_
#define VEK_RECORD_MEMORYFORM_H_

#include <cstdint>
#include <string_view>
#include <vector>

namespace vek {

struct MemoryItem {
  std::uint8_t code = 0;
  std::string_view payload;  // points into the scanned buffer
};

// Fills *items (cleared first) with the items of buf, in order. Reads
// nothing outside buf. False when buf is not a memory form that the writers
// would give back byte for byte.
bool ScanMemoryForm(std::string_view buf, std::vector<MemoryItem>* items);

// The same, appending the items behind those *items holds, so that the
// items of many buffers share one vector. On false *items is as it was.
bool AppendMemoryForm(std::string_view buf, std::vector<MemoryItem>* items);

}  // namespace vek

#endif  // VEK_RECORD_MEMORYFORM_H_
