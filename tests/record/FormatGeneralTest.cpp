// The "%.Pg" form of the values (std::to_chars) is printf's own, for every
// value: bit patterns at random, floats widened, and the short decimals
// that records mostly hold.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <random>
#include <string>

#include "record/DataTypes.h"

namespace {

std::string Printf(double v, int precision) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*g", precision, v);
  return buf;
}

std::string Fast(double v, int precision) {
  char buf[64];
  return std::string(buf, vek::FormatGeneral(buf, v, precision));
}

void Check(double v) {
  for (int precision : {6, 7, 16, 1, 15, 17}) {
    ASSERT_EQ(Fast(v, precision), Printf(v, precision)) << precision << " " << Printf(v, 17);
  }
}

TEST(FormatGeneral, IsPrintfsForm) {
  for (double v : std::initializer_list<double>{0.0, -0.0, 9.3, 0.1, 0.5, 1.0, 100000.0, 999999.5, 9999995.0, 1e21,
                   123456.5, 0.0001, 0.00001, 1.5e-7, 5e-324, 2.2250738585072014e-308,
                   1.7976931348623157e308, std::nan(""), HUGE_VAL, -HUGE_VAL, 177714.974,
                   -1250.75, 4294967295.0, 0.30000000000000004, 1.0 / 3.0})
    Check(v);

  std::mt19937_64 random(20261224);
  for (int i = 0; i < 20000; ++i) {
    const std::uint64_t bits = random();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    Check(d);
    const auto bits32 = static_cast<std::uint32_t>(random());
    float f;
    std::memcpy(&f, &bits32, sizeof f);
    Check(static_cast<double>(f));
    // A short decimal: up to 9 digits, exponents of everyday values.
    const double digits = static_cast<double>(random() % 1000000000);
    const int scale = static_cast<int>(random() % 24) - 12;
    Check(digits * std::pow(10.0, scale));
    Check(static_cast<double>(static_cast<float>(digits * std::pow(10.0, scale))));
  }
}

}  // namespace
