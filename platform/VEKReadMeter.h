// The bytes the process has read from files so far, by every reader of
// records (the record stream's file reader, files read at offsets, files
// read as streams), for a progress line to say how far a long read is.
// Counting costs one relaxed atomic addition a read call.
#ifndef VEK_PLATFORM_VEKREADMETER_H_
#define VEK_PLATFORM_VEKREADMETER_H_

#include <cstdint>

namespace vek {

void CountBytesRead(std::uint64_t n);
std::uint64_t BytesRead();

}  // namespace vek

#endif  // VEK_PLATFORM_VEKREADMETER_H_
