#include "record/MemoryForm.h"

#include "platform/Coding.h"
#include "platform/RecordFormat.h"

namespace vek {

bool ScanMemoryForm(std::string_view buf, std::vector<MemoryItem>* items) {
  namespace fmt = vek::format;
  items->clear();
  if (buf.size() < fmt::kMemoryHeaderSize ||
      static_cast<std::uint8_t>(buf[0]) != fmt::kMemoryMagic ||
      static_cast<std::uint8_t>(buf[1]) != fmt::kMemoryVersion)
    return false;
  const char* p = buf.data() + fmt::kMemoryHeaderSize;
  const char* limit = buf.data() + buf.size();
  while (p < limit) {
    const auto code = static_cast<std::uint8_t>(*p++);
    std::uint32_t length = 0;
    std::size_t used = 0;
    if (vek::GetVarint32(p, limit, &length, &used) != vek::VarintResult::kOk)
      return false;
    if (used != vek::VarintLength(length)) return false;
    p += used;
    if (length > static_cast<std::size_t>(limit - p)) return false;
    items->push_back({code, std::string_view(p, length)});
    p += length;
  }
  return true;
}

}  // namespace vek
