// The CRC-32 that guards every file item of a record (the polynomial and
// bit order of zlib's crc32: reflected 0xEDB88320, start and end inverted).
// Every CRC of the programs is computed here, by libdeflate's
// libdeflate_crc32, which uses the processor's carry-less multiply where it
// has one (bench/micro: Crc32Zlib and Crc32Libdeflate).
#ifndef VEK_PLATFORM_VEKCRC32_H_
#define VEK_PLATFORM_VEKCRC32_H_

#include <cstddef>
#include <cstdint>

namespace vek {

// The CRC of n bytes at data, continuing crc (0 to start). Any n.
std::uint32_t Crc32(std::uint32_t crc, const void* data, std::size_t n);

// The CRC of A followed by B from the CRC of each and the length of B.
std::uint32_t Crc32Combine(std::uint32_t crc_a, std::uint32_t crc_b, std::uint64_t length_b);

}  // namespace vek

#endif  // VEK_PLATFORM_VEKCRC32_H_
