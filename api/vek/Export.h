// Symbol visibility of the record API: the library hides everything that is
// not marked, and these headers mark what programs may call.
#ifndef VEK_EXPORT_H_
#define VEK_EXPORT_H_

#if defined(__GNUC__) || defined(__clang__)
#define VEK_API __attribute__((visibility("default")))
#else
#define VEK_API
#endif

#endif  // VEK_EXPORT_H_
