// The text form's tests: vekrec build and dump (xmllint: tests/support/Xmllint.h).
#ifndef VEK_TESTS_TEXTFORM_TEXTFORMRUN_H_
#define VEK_TESTS_TEXTFORM_TEXTFORMRUN_H_

#include <string>
#include <vector>

#include "tests/support/TestUtil.h"
#include "tests/support/Xmllint.h"

namespace vektest {

// vekrec, whose build and dump make and read the text form.
std::string TextFormProgram();
// The schema of the text form in the source tree.
std::string TextFormSchema();

RunResult DumpRecordFile(const std::string& rec,
                         const std::vector<std::string>& env = {});
RunResult BuildRecordFile(const std::string& xml, const std::string& rec,
                          const std::vector<std::string>& env = {});

}  // namespace vektest

#endif  // VEK_TESTS_TEXTFORM_TEXTFORMRUN_H_
