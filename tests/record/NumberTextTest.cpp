// The number texts of the text form: integers and reals, read and written
// (record/NumberText.h).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "record/NumberText.h"

namespace vek::textform {
namespace {

TEST(NumberText, IntegerTable) {
  struct Row {
    const char* text;
    bool ok;
    std::int64_t value;
  };
  const Row rows[] = {
      {"0", true, 0},        {"-32768", true, -32768}, {"32767", true, 32767},
      {"32768", false, 0},   {"-32769", false, 0},     {"+1", true, 1},
      {"007", true, 7},      {"-0", true, 0},          {"+", false, 0},
      {" 1", false, 0},      {"1 ", false, 0},         {"", false, 0},
      {"-", false, 0},       {"1e3", false, 0},        {"0x10", false, 0},
      {"1x", false, 0},      {"--1", false, 0},        {"1.0", false, 0},
      {"99999999999999999999", false, 0},
      {"-9223372036854775809", false, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    std::int64_t v = 7;
    EXPECT_EQ(ParseInteger(row.text, INT16_MIN, INT16_MAX, &v), row.ok);
    if (row.ok) {
      EXPECT_EQ(v, row.value);
    }
  }
  // The unsigned ranges take no minus sign, not even for zero.
  std::int64_t v = 7;
  EXPECT_FALSE(ParseInteger("-1", 0, UINT32_MAX, &v));
  EXPECT_FALSE(ParseInteger("-0", 0, UINT32_MAX, &v));
  EXPECT_TRUE(ParseInteger("4294967295", 0, UINT32_MAX, &v));
  EXPECT_EQ(v, 4294967295);
  EXPECT_FALSE(ParseInteger("4294967296", 0, UINT32_MAX, &v));
  EXPECT_TRUE(ParseInteger("-9223372036854775808", INT64_MIN, INT64_MAX, &v));
  EXPECT_EQ(v, INT64_MIN);
}

TEST(NumberText, RealTexts) {
  float f = 0;
  EXPECT_TRUE(ParseFloat("0.1", &f));
  EXPECT_EQ(f, 0.1f);
  EXPECT_TRUE(ParseFloat("1.401298e-45", &f));  // the smallest subnormal
  EXPECT_EQ(f, std::numeric_limits<float>::denorm_min());
  for (const char* good : {"+1", "1.", ".5", "-.5e+3", "1E5", "0e-999", "-0"}) {
    SCOPED_TRACE(good);
    EXPECT_TRUE(ParseFloat(good, &f));
  }
  for (const char* bad : {"", "1e39", "-1e39", "1e-50", "inf", "-inf", "nan",
                          "infinity", "1,5", " 1", "1 ", "1.2.3", "0x1p3", "e5",
                          ".", "+", "1e", "1e+", "++1", "1.5f"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(ParseFloat(bad, &f));
  }
  double d = 0;
  EXPECT_TRUE(ParseDouble("0.30000000000000004", &d));
  EXPECT_EQ(d, 0.1 + 0.2);
  EXPECT_FALSE(ParseDouble("1e309", &d));

  // The dump's own digits where they are exact, more where they are not.
  EXPECT_EQ(FormatFloat(0.1f), "0.1");
  EXPECT_EQ(FormatFloat(-0.0f), "-0");
  EXPECT_EQ(FormatFloat(16777216.0f), "16777216");
  EXPECT_EQ(FormatFloat(std::numeric_limits<float>::max()), "3.40282347e+38");
  EXPECT_EQ(FormatDouble(0.1), "0.1");
  EXPECT_EQ(FormatDouble(0.1 + 0.2), "0.30000000000000004");
}

// Every finite value reads back to the same bits.
TEST(NumberText, FormatReadsBackExactly) {
  std::mt19937_64 random(20210305);
  for (int i = 0; i < 200000; ++i) {
    const auto bits32 = static_cast<std::uint32_t>(random());
    float f;
    std::memcpy(&f, &bits32, sizeof f);
    if (std::isfinite(f)) {
      float back;
      ASSERT_TRUE(ParseFloat(FormatFloat(f), &back)) << FormatFloat(f);
      ASSERT_EQ(std::memcmp(&back, &f, sizeof f), 0) << FormatFloat(f);
    }
    const std::uint64_t bits64 = random();
    double d;
    std::memcpy(&d, &bits64, sizeof d);
    if (std::isfinite(d)) {
      double back;
      ASSERT_TRUE(ParseDouble(FormatDouble(d), &back)) << FormatDouble(d);
      ASSERT_EQ(std::memcmp(&back, &d, sizeof d), 0) << FormatDouble(d);
    }
  }
}

// The printf texts the rule is made of: %.7g (%.16g) when that text reads
// back to the same bits, %.9g (%.17g) otherwise.
template <typename T>
std::string PrintfRule(T v) {
  constexpr bool kFloat = sizeof(T) == sizeof(float);
  char buf[64];
  std::snprintf(buf, sizeof buf, kFloat ? "%.7g" : "%.16g", static_cast<double>(v));
  T back{};
  bool read;
  if constexpr (kFloat)
    read = ParseFloat(buf, &back);
  else
    read = ParseDouble(buf, &back);
  if (read && std::memcmp(&back, &v, sizeof v) == 0) return buf;
  std::snprintf(buf, sizeof buf, kFloat ? "%.9g" : "%.17g", static_cast<double>(v));
  return buf;
}

template <typename T>
void ExpectPrintfRule(T v) {
  char buf[kRealTextSize];
  const std::string text(buf, FormatReal(buf, v));
  ASSERT_EQ(text, PrintfRule(v)) << (sizeof v == 4 ? "float " : "double ") << PrintfRule(v);
}

// The real texts are printf's for every value, whichever way they are
// found: the values about powers of ten, where the usual digits are
// hardest to tell, the ends of the ranges, short decimals and random bits.
TEST(NumberText, FormatIsThePrintfRule) {
  for (int e = -45; e <= 38; ++e) {
    const float p = std::pow(10.0f, static_cast<float>(e));
    for (float f : {p, std::nextafter(p, 0.0f), std::nextafter(p, 1e38f), -p, 5 * p, 9.9999995f * p})
      if (std::isfinite(f)) ExpectPrintfRule(f);
  }
  for (int e = -324; e <= 308; ++e) {
    const double p = std::pow(10.0, e);
    for (double d : {p, std::nextafter(p, 0.0), std::nextafter(p, 1e308), -p, 5 * p,
                     9.999999999999999 * p})
      if (std::isfinite(d)) ExpectPrintfRule(d);
  }
  for (float f : {0.0f, -0.0f, std::numeric_limits<float>::denorm_min(),
                  std::numeric_limits<float>::min(), std::numeric_limits<float>::max(),
                  -std::numeric_limits<float>::max(), 0.1f, 16777216.0f, 16777217.0f,
                  1.00000012f, 0.30000001f, 3.1415927f})
    ExpectPrintfRule(f);
  for (double d : {0.0, -0.0, std::numeric_limits<double>::denorm_min(),
                   std::numeric_limits<double>::min(), std::numeric_limits<double>::max(),
                   0.1, 0.1 + 0.2, 1.0 / 3.0, 123456789012345678.0, 9007199254740993.0})
    ExpectPrintfRule(d);

  std::mt19937_64 random(20261224);
  for (int i = 0; i < 50000; ++i) {
    const auto bits32 = static_cast<std::uint32_t>(random());
    float f;
    std::memcpy(&f, &bits32, sizeof f);
    if (std::isfinite(f)) ExpectPrintfRule(f);
    const std::uint64_t bits64 = random();
    double d;
    std::memcpy(&d, &bits64, sizeof d);
    if (std::isfinite(d)) ExpectPrintfRule(d);
    // A short decimal, as records mostly hold.
    const double digits = static_cast<double>(random() % 10000000000ull);
    const double scale = std::pow(10.0, static_cast<int>(random() % 30) - 15);
    ExpectPrintfRule(digits * scale);
    ExpectPrintfRule(static_cast<float>(digits * scale));
  }
}

}  // namespace
}  // namespace vek::textform
