// Console lines of the tools' reports on standard output, and the texts of a
// record as the reports and the dump print them.
#ifndef VEK_ENGINE_CONSOLEOUTPUT_H_
#define VEK_ENGINE_CONSOLEOUTPUT_H_

#include <string>
#include <string_view>

namespace vek {

// A record text as a zero-terminated string sees it: up to its first NUL.
std::string_view UpToNul(std::string_view text);

// Prints head, then text up to its first NUL, then a line feed on standard
// output, and flushes it, so that a report line is out before anything the
// run prints next, on either stream.
void ConsoleLine(std::string_view head, std::string_view text = {});

// Writes bytes to standard output as they are (XML lines; not flushed).
void PrintRaw(std::string_view bytes);

// Decimal and "%g" forms used by the console values.
std::string Decimal(long long value);
std::string GeneralFloat(double value);

}  // namespace vek

#endif  // VEK_ENGINE_CONSOLEOUTPUT_H_
