/*
 * Walks a memory form item by item and pushes views, not copies, so buf must outlive what *items
 * gets.
 */
#include "record/MemoryForm.h"

#include "platform/Coding.h"
#include "platform/RecordFormat.h"

namespace vek {

bool ScanMemoryForm(std::string_view buf, std::vector<MemoryItem>* items) {
  items->clear();
  return AppendMemoryForm(buf, items);
}

bool AppendMemoryForm(std::string_view buf, std::vector<MemoryItem>* items) {
  namespace fmt = vek::format;
  if (!fmt::StartsWithMemoryHeader(buf)) return false;
  const std::size_t before = items->size();
  const char* p = buf.data() + fmt::kMemoryHeaderSize;
  const char* limit = buf.data() + buf.size();
  while (p < limit) {
    const auto code = static_cast<std::uint8_t>(*p++);
    std::uint32_t length = 0;
    std::size_t used = 0;
    // The length is tested before p moves past it: an item claiming 10 bytes with 9 left fails
    // here.
    if (vek::GetVarint32(p, limit, &length, &used) != vek::VarintResult::kOk ||
        used != vek::VarintLength(length) ||
        length > static_cast<std::size_t>(limit - (p + used))) {
      // Drops this call's items only; those of earlier buffers stay.
      items->resize(before);
      return false;
    }
    p += used;
    items->push_back({code, std::string_view(p, length)});
    p += length;
  }
  return true;
}

}  // namespace vek
