/*
 * Keeps one process-wide running total; relaxed order suffices because the number guards no other
 * data.
 */
#include "platform/VEKReadMeter.h"

#include <atomic>

namespace vek {
namespace {

std::atomic<std::uint64_t> bytes_read{0};

}  // namespace

void CountBytesRead(std::uint64_t n) { bytes_read.fetch_add(n, std::memory_order_relaxed); }

std::uint64_t BytesRead() { return bytes_read.load(std::memory_order_relaxed); }

}  // namespace vek
