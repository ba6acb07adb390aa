// The processors this process may run on: those of its affinity mask, not
// every processor of the machine, so that a program confined to a few
// cores starts no more threads than it can run at once.
#ifndef VEK_PLATFORM_VEKCORES_H_
#define VEK_PLATFORM_VEKCORES_H_

namespace vek {

// At least 1.
unsigned UsableCores();

}  // namespace vek

#endif  // VEK_PLATFORM_VEKCORES_H_
