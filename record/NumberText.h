// Decimal forms of the numeric data values, both ways. The one rule for
// what converts, shared by -ChangeData and the text form:
//
//   integers   an optional sign ('+' or '-') and decimal digits, nothing
//              else, within the type's range; the unsigned types take no
//              minus sign at all ("-1" is refused, never wrapped).
//   reals      an optional sign, digits with an optional decimal point
//              (at least one digit on one side) and an optional exponent
//              ('e' or 'E', an optional sign, digits), nothing else; the
//              value must be finite and within the type's range. No "inf",
//              "nan", hexadecimal form or blanks.
//
// Floating-point values are printed the way the record dump prints them
// (%.7g for FLOAT, %.16g for DOUBLE) whenever that text reads back to the
// same bits, and with enough digits to read back exactly otherwise (%.9g,
// %.17g), without the locale. NaN and the infinities have no decimal form
// by the rule: callers print their bytes, or a word of their own, instead.
// Every text form prints its reals through here.
#ifndef VEK_RECORD_NUMBERTEXT_H_
#define VEK_RECORD_NUMBERTEXT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vek {

// The room FormatReal needs at out; no text it writes is longer.
constexpr std::size_t kRealTextSize = 32;

// Writes the text of a finite v by the rule above at out, which has room
// for kRealTextSize characters, and returns its end. The float form is
// that of FLOAT (7 or 9 digits), the double form that of DOUBLE (16 or 17):
// a FLOAT value is passed as a float.
char* FormatReal(char* out, float v);
char* FormatReal(char* out, double v);

std::string FormatFloat(float v);    // v is finite
std::string FormatDouble(double v);  // v is finite

// A whole decimal integer in [min, max] by the rule above. With min >= 0 a
// minus sign is refused, "-0" included.
bool ParseInteger(std::string_view text, std::int64_t min, std::int64_t max,
                  std::int64_t* value);

// A decimal real by the rule above, correctly rounded to the type. False
// when the text is not one, or its value is not finite in the type (too
// large, or so small that it rounds to zero while not being zero).
bool ParseFloat(std::string_view text, float* value);
bool ParseDouble(std::string_view text, double* value);

}  // namespace vek

#endif  // VEK_RECORD_NUMBERTEXT_H_
