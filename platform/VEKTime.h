// VEKTime: a moment in local time, formatted with strftime conversions.
#ifndef VEK_PLATFORM_VEKTIME_H_
#define VEK_PLATFORM_VEKTIME_H_

#include <ctime>

#include "platform/VEKUnicodeString.h"

class VEKTime {
 public:
  VEKTime();  // now, or the time set by SetNowForTesting
  explicit VEKTime(std::time_t t) : t_(t) {}

  // Formats the time in the local time zone. The second argument is unused.
  VEKUnicodeString ConvertToString(const VEKUnicodeString& format,
                                   int unused) const;

  std::time_t Seconds() const { return t_; }

  // Tests: makes default-constructed times hold t; 0 goes back to the clock.
  static void SetNowForTesting(std::time_t t);

 private:
  std::time_t t_;
};

#endif  // VEK_PLATFORM_VEKTIME_H_
