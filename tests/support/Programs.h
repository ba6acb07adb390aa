// Running vekrecord in the tests, the one way every test runs it, and the
// texts it is expected to print, taken from the message file it ships with.
#ifndef VEK_TESTS_SUPPORT_PROGRAMS_H_
#define VEK_TESTS_SUPPORT_PROGRAMS_H_

#include <string>
#include <vector>

#include "tests/support/TestUtil.h"

namespace vektest {

std::string VekrecordPath();
// The folder beside vekrecord that holds its message file.
std::string MessageFolder();

// Runs vekrecord with args in cwd. The message file is taken from beside
// the program, and WKZ_RPV_IN and VEK_TRACE are unset unless env sets them.
RunResult RunVekrecord(const std::vector<std::string>& args,
                       const std::string& cwd = "",
                       std::vector<std::string> env = {});

// The usage text as printed ("%s\n").
std::string UsageText();
// Error n as printed ("\n" head text "\n", or with " " extra).
std::string ErrorText(int number, const char* extra = nullptr);

// A small well-formed record with one transaction of two interactions.
void WriteSmallRecord(const std::string& path);

}  // namespace vektest

#endif  // VEK_TESTS_SUPPORT_PROGRAMS_H_
