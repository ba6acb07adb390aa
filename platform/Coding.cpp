/*
 * Integers are turned into bytes and back by shifts, so neither the byte order of the host nor the
 * alignment of the pointer matters. The Put functions grow a string, while the Encode functions
 * write into room the caller provides. A varint carries seven bits per byte, lowest group first,
 * and its top bit says that another byte follows.
 */
#include "platform/Coding.h"

#include "platform/RecordFormat.h"

namespace vek {

void EncodeFixed32(char* dst, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) dst[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

void PutFixed16(std::string* dst, std::uint16_t v) {
  dst->push_back(static_cast<char>(v & 0xFF));
  dst->push_back(static_cast<char>(v >> 8));
}

void PutFixed32(std::string* dst, std::uint32_t v) {
  char buf[4];
  EncodeFixed32(buf, v);
  dst->append(buf, 4);
}

void PutFixed64(std::string* dst, std::uint64_t v) {
  for (int i = 0; i < 8; ++i)
    dst->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

std::uint16_t DecodeFixed16(const char* p) {
  // Plain char may be signed: a byte of 0x80 or more would then spread its sign over the higher
  // bits.
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  return static_cast<std::uint16_t>(u[0] | (u[1] << 8));
}

std::uint32_t DecodeFixed32(const char* p) {
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  return static_cast<std::uint32_t>(u[0]) |
         (static_cast<std::uint32_t>(u[1]) << 8) |
         (static_cast<std::uint32_t>(u[2]) << 16) |
         (static_cast<std::uint32_t>(u[3]) << 24);
}

std::uint64_t DecodeFixed64(const char* p) {
  return static_cast<std::uint64_t>(DecodeFixed32(p)) |
         (static_cast<std::uint64_t>(DecodeFixed32(p + 4)) << 32);
}

std::size_t EncodeVarint32(char* dst, std::uint32_t v) {
  std::size_t n = 0;
  // 300 is written as AC 02: its low seven bits, 0x2C, with the top bit set, then 300 >> 7 = 2.
  while (v >= 0x80) {
    dst[n++] = static_cast<char>((v & 0x7F) | 0x80);
    v >>= 7;
  }
  dst[n++] = static_cast<char>(v);
  return n;
}

void PutVarint32(std::string* dst, std::uint32_t v) {
  char buf[format::kMaxVarintBytes];
  dst->append(buf, EncodeVarint32(buf, v));
}

void EncodeVarint32Padded(char* dst, std::uint32_t v, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    auto group = static_cast<unsigned char>(v & 0x7F);
    v >>= 7;
    // 5 in three bytes is 85 80 00.
    if (i + 1 < size) group |= 0x80;
    dst[i] = static_cast<char>(group);
  }
}

VarintResult GetVarint32Slow(const char* p, const char* limit, std::uint32_t* value,
                             std::size_t* consumed) {
  // 64 bits wide, as the fifth group reaches bit 34: 32 bits would drop the excess before the
  // range check.
  std::uint64_t result = 0;
  for (std::size_t i = 0; i < format::kMaxVarintBytes; ++i) {
    if (p + i >= limit) return VarintResult::kTruncated;
    const auto byte = static_cast<unsigned char>(p[i]);
    result |= static_cast<std::uint64_t>(byte & 0x7F) << (7 * i);
    if ((byte & 0x80) == 0) {
      if (result > format::kMaxItemLength) return VarintResult::kCorrupt;
      *value = static_cast<std::uint32_t>(result);
      *consumed = i + 1;
      return VarintResult::kOk;
    }
  }
  return VarintResult::kCorrupt;
}

}  // namespace vek
