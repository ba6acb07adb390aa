/*
 * Parses a K/N argument and hashes paths for InShard, which takes the hash modulo count; the check
 * that N is at least 1 keeps that from dividing by zero.
 */
#include "api/Shard.h"

#include <charconv>

namespace vek::suite {
namespace {

bool WholeNumber(std::string_view text, std::uint32_t* value) {
  // At most nine digits, so the largest value, 999999999, fits 32 bits.
  if (text.empty() || text.size() > 9) return false;
  for (const char c : text)
    if (c < '0' || c > '9') return false;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), *value);
  return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

}  // namespace

bool ParseShard(std::string_view text, Shard* shard, std::string* error) {
  const std::size_t slash = text.find('/');
  std::uint32_t k = 0, n = 0;
  if (slash == std::string_view::npos || !WholeNumber(text.substr(0, slash), &k) ||
      !WholeNumber(text.substr(slash + 1), &n) || k < 1 || n < 1 || k > n) {
    *error = "--shard takes K/N, whole numbers with 1 <= K <= N: " + std::string(text);
    return false;
  }
  shard->index = k;
  shard->count = n;
  return true;
}

std::uint64_t PathHash(std::string_view path) {
  std::uint64_t h = 14695981039346656037ull;
  for (const char c : path) {
    // Without the cast, bytes from 0x80 up would sign-extend where char is signed.
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  return h;
}

}  // namespace vek::suite
