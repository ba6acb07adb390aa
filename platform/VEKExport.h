// Symbol visibility of the library. Everything is hidden unless marked.
#ifndef VEK_PLATFORM_VEKEXPORT_H_
#define VEK_PLATFORM_VEKEXPORT_H_

#if defined(__GNUC__) || defined(__clang__)
#define VEK_EXPORT __attribute__((visibility("default")))
#else
#define VEK_EXPORT
#endif

#endif  // VEK_PLATFORM_VEKEXPORT_H_
