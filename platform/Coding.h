// Little-endian fixed-width integers and LEB128 varints. Decoders take the
// bytes that remain ([p, limit)) and never read past limit.
#ifndef VEK_PLATFORM_CODING_H_
#define VEK_PLATFORM_CODING_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace vek {

void PutFixed16(std::string* dst, std::uint16_t v);
void PutFixed32(std::string* dst, std::uint32_t v);
void PutFixed64(std::string* dst, std::uint64_t v);
void EncodeFixed32(char* dst, std::uint32_t v);

// Callers guarantee that at least 2, 4 or 8 bytes are readable at p.
std::uint16_t DecodeFixed16(const char* p);
std::uint32_t DecodeFixed32(const char* p);
std::uint64_t DecodeFixed64(const char* p);

// Appends the shortest LEB128 form of v (1 to 5 bytes).
void PutVarint32(std::string* dst, std::uint32_t v);
// Writes the shortest form into dst (room for 5 bytes); returns its size.
std::size_t EncodeVarint32(char* dst, std::uint32_t v);
inline std::size_t VarintLength(std::uint32_t v) {
  std::size_t n = 1;
  while (v >= 0x80) {
    v >>= 7;
    ++n;
  }
  return n;
}
// Writes v in exactly size bytes (VarintLength(v) <= size <= 5), padding
// with continuation groups of zero: a longer form that readers accept.
void EncodeVarint32Padded(char* dst, std::uint32_t v, std::size_t size);

enum class VarintResult { kOk, kTruncated, kCorrupt };

// Decodes a varint from [p, limit). On kOk stores the value and the number
// of bytes consumed. kTruncated: the buffer ends inside the varint.
// kCorrupt: more than 5 bytes or a value above 2^31 - 1.
VarintResult GetVarint32Slow(const char* p, const char* limit, std::uint32_t* value,
                             std::size_t* consumed);
inline VarintResult GetVarint32(const char* p, const char* limit, std::uint32_t* value,
                                std::size_t* consumed) {
  // Most lengths take one byte.
  if (p < limit && (static_cast<unsigned char>(*p) & 0x80) == 0) {
    *value = static_cast<unsigned char>(*p);
    *consumed = 1;
    return VarintResult::kOk;
  }
  return GetVarint32Slow(p, limit, value, consumed);
}

}  // namespace vek

#endif  // VEK_PLATFORM_CODING_H_
