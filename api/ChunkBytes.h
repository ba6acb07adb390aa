// The size of the chunks the record API reads views in (ChunkReader): a
// worker reads, checks and decodes one at a time, so that its bytes and
// their views stay in the worker's cache. Tests place damage at its edges.
#ifndef VEK_API_CHUNKBYTES_H_
#define VEK_API_CHUNKBYTES_H_

#include <cstddef>

namespace vek {
inline namespace v1 {

inline constexpr std::size_t kChunkBytes = std::size_t{128} << 10;

}  // namespace v1
}  // namespace vek

#endif  // VEK_API_CHUNKBYTES_H_
