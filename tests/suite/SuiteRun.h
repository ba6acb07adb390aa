// What the suite tests share beside running the programs
// (tests/support/Programs.h): comparing records, and the records they read.
#ifndef VEK_TESTS_SUITE_SUITERUN_H_
#define VEK_TESTS_SUITE_SUITERUN_H_

#include <string>
#include <vector>

#include "tests/support/Programs.h"
#include "tests/support/TestUtil.h"

namespace vektest {

// The bytes of a record file after its header block: the file header and
// block 1 left out, so that records written at different times compare.
// Empty when the file has no readable first block.
std::string FromBlock2(const std::string& bytes);

// The lines of a text, without their line ends.
std::vector<std::string> Lines(const std::string& text);

// A record with several transactions whose paths, idents and texts occur
// more than once: what the edits of the tests match.
void WriteRecordOfRepeats(const std::string& path);


}  // namespace vektest

#endif  // VEK_TESTS_SUITE_SUITERUN_H_
