// Decimal forms of the numeric data values, both directions.
//
// Floating-point values are printed the way the record dump prints them
// (%.7g for FLOAT, %.16g for DOUBLE) whenever that text reads back to the
// same bits, and with enough digits to read back exactly otherwise (%.9g,
// %.17g). NaN has no exact decimal form: callers print its bytes instead.
#ifndef VEK_TOOLS_VEKRECORD_XML_NUMBERTEXT_H_
#define VEK_TOOLS_VEKRECORD_XML_NUMBERTEXT_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace vek::textform {

std::string FormatFloat(float v);    // v is not NaN
std::string FormatDouble(double v);  // v is not NaN

// A whole decimal integer in [min, max]: an optional '-' and digits, nothing
// else (no blanks, no '+').
bool ParseInteger(std::string_view text, std::int64_t min, std::int64_t max,
                  std::int64_t* value);

// A whole decimal or "inf"/"nan" text, as printf prints them, correctly
// rounded. False when the text is not a number or lies outside the type's
// range.
bool ParseFloat(std::string_view text, float* value);
bool ParseDouble(std::string_view text, double* value);

}  // namespace vek::textform

#endif  // VEK_TOOLS_VEKRECORD_XML_NUMBERTEXT_H_
