// One share of a suite, for a CI matrix of N jobs: --shard K/N keeps the
// records whose path, as printed, hashes to K. The hash is of the path's
// bytes alone (64-bit FNV-1a), the same on every machine and in every run,
// so N jobs with K = 1 ... N together take every record exactly once.
#ifndef VEK_SUITE_SHARD_H_
#define VEK_SUITE_SHARD_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace vek::suite {

struct Shard {
  std::uint32_t index = 1;  // K, 1 to count
  std::uint32_t count = 1;  // N
};

// "K/N" with whole numbers 1 <= K <= N; false with *error otherwise.
bool ParseShard(std::string_view text, Shard* shard, std::string* error);

std::uint64_t PathHash(std::string_view path);
inline bool InShard(const Shard& shard, std::string_view path) {
  return PathHash(path) % shard.count == shard.index - 1;
}

}  // namespace vek::suite

#endif  // VEK_SUITE_SHARD_H_
