#include "platform/VEKCrc32.h"

#include <libdeflate.h>
#include <zlib.h>

namespace vek {

std::uint32_t Crc32(std::uint32_t crc, const void* data, std::size_t n) {
  return libdeflate_crc32(crc, data, n);
}

std::uint32_t Crc32Combine(std::uint32_t crc_a, std::uint32_t crc_b, std::uint64_t length_b) {
  // libdeflate has no combine; zlib's is the same CRC.
  return static_cast<std::uint32_t>(
      crc32_combine(crc_a, crc_b, static_cast<z_off_t>(length_b)));
}

}  // namespace vek
