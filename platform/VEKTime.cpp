/*
 * Takes a moment from the clock, or from a nonzero test time, and formats it as local time.
 */
#include "platform/VEKTime.h"

namespace {
std::time_t g_now_for_testing = 0;
}

VEKTime::VEKTime()
    : t_(g_now_for_testing != 0 ? g_now_for_testing : std::time(nullptr)) {}

void VEKTime::SetNowForTesting(std::time_t t) { g_now_for_testing = t; }

VEKUnicodeString VEKTime::ConvertToString(const VEKUnicodeString& format,
                                          int /*unused*/) const {
  std::tm tm{};
  if (localtime_r(&t_, &tm) == nullptr) return VEKUnicodeString();
  char buf[256];
  // Text that does not fit in buf gives n 0, an empty string.
  std::size_t n = std::strftime(buf, sizeof buf, format.CastToCharPtr(), &tm);
  return VEKUnicodeString(buf, n);
}
