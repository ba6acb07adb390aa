// Running vekrec and vekrecord from the suite tests, and the records the
// tests read.
#ifndef VEK_TESTS_SUITE_SUITERUN_H_
#define VEK_TESTS_SUITE_SUITERUN_H_

#include <string>
#include <vector>

#include "tests/support/Programs.h"
#include "tests/support/TestUtil.h"

namespace vektest {

std::string VekrecPath();

// vekrec with args in cwd; WKZ_RPV_IN and VEK_TRACE unset. vekrecord is run
// through tests/support/Programs.h.
RunResult RunVekrec(const std::vector<std::string>& args, const std::string& cwd,
                    const std::string& stdin_bytes = "");

// The bytes of a record file after its header block: the file header and
// block 1 left out, so that records written at different times compare.
// Empty when the file has no readable first block.
std::string FromBlock2(const std::string& bytes);

// The lines of a text, without their line ends.
std::vector<std::string> Lines(const std::string& text);

// A record with several transactions whose paths, idents and texts occur
// more than once: what the edits of the tests match.
void WriteRecordOfRepeats(const std::string& path);

// A program started in the background, ended by a signal or waited for.
class Background {
 public:
  Background(const std::vector<std::string>& argv, const std::string& cwd);
  ~Background();
  void Kill();  // SIGKILL
  int Wait();   // the exit status, or 128 + signal
  bool Running();

 private:
  int pid_ = -1;
  int status_ = -1;
};

}  // namespace vektest

#endif  // VEK_TESTS_SUITE_SUITERUN_H_
