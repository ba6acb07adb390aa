// Helpers shared by the tests: scratch directories and running programs.
#ifndef VEK_TESTS_SUPPORT_TESTUTIL_H_
#define VEK_TESTS_SUPPORT_TESTUTIL_H_

#include <string>
#include <vector>

namespace vektest {

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes away.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const {
    return path_ + "/" + name;
  }

 private:
  std::string path_;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
bool PathExists(const std::string& path);
// Names in dir, "." and ".." left out, sorted.
std::vector<std::string> ListDir(const std::string& dir);

struct RunResult {
  int status = -1;  // exit status, or 128 + signal
  std::string out;
  std::string err;
};

// Runs argv[0] with the arguments (no shell), in directory cwd (empty: the
// current one), with extra environment entries "NAME=VALUE" added to the
// test's environment (an entry "NAME" alone removes NAME), and stdin_bytes
// on standard input. A name without a '/' is looked up on PATH. A program
// still running after kRunLimitSeconds is killed (status 128 + 9), so that
// a run that does not end fails its test instead of hanging it.
constexpr int kRunLimitSeconds = 120;
RunResult RunProgram(const std::vector<std::string>& argv,
                     const std::string& cwd = "",
                     const std::vector<std::string>& env = {},
                     const std::string& stdin_bytes = "");

// The test's environment with entries "NAME=VALUE" set and entries "NAME"
// removed, as RunProgram gives it to a program.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& env);

// The program's path on PATH; empty when it is not there.
std::string FindProgram(const std::string& name);

// Path of a program or file in the build tree (VEK_BUILD_DIR, set by CTest).
std::string BuildPath(const std::string& relative);

}  // namespace vektest

#endif  // VEK_TESTS_SUPPORT_TESTUTIL_H_
