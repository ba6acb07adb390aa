// Trace channels. A channel is on when the environment variable VEK_TRACE
// names it (a comma-separated list of channel names; "all" for every
// channel). A trace print writes the formatted text exactly as given, with
// no prefix, to standard error through its buffer (VEKOutput.h): never into
// the data a program prints on standard output. A name in VEK_TRACE that
// names no channel opened by the time the first one is opened is said once
// on standard error.
#ifndef VEK_PLATFORM_VEKTRACE_H_
#define VEK_PLATFORM_VEKTRACE_H_

// Opens (or reopens) the channel name and makes *flag point at its on/off
// integer. The level, destination and description are accepted for callers
// and not used. Returns the channel's handle (positive).
int traopen(const char* name, int level, int** flag, char* destination,
            int max_level, const char* description);

namespace vek {
// The level every trace line of the record tools is printed at.
constexpr int kTraceLevel = 5;
}  // namespace vek

// Prints a printf-style text on the channel when it is on.
void traprint(int handle, int level, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

#endif  // VEK_PLATFORM_VEKTRACE_H_
