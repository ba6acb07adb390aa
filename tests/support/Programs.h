// Running the programs in the tests, the one way every test runs them
// (vekrecord, vekrec), and the texts vekrecord is expected to print, taken
// from the message file it ships with.
#ifndef VEK_TESTS_SUPPORT_PROGRAMS_H_
#define VEK_TESTS_SUPPORT_PROGRAMS_H_

#include <string>
#include <utility>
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

std::string VekrecPath();

// Runs vekrec with args in cwd, stdin_bytes on its standard input;
// WKZ_RPV_IN and VEK_TRACE are unset unless env sets them.
RunResult RunVekrec(const std::vector<std::string>& args, const std::string& cwd = "",
                    const std::string& stdin_bytes = "", std::vector<std::string> env = {});

// A program started in the background in a folder, with its standard
// output and error in files of logs (standard output closed or /dev/full
// where asked), to be stopped, signalled, killed or waited for. The
// environment is the test's with env's entries as RunProgram takes them.
enum class Stdout { kFile, kClosed, kFull };
struct Launch {
  explicit Launch(std::vector<std::string> words) : argv(std::move(words)) {}
  std::vector<std::string> argv;
  std::vector<std::string> env;
  Stdout out = Stdout::kFile;
  unsigned long long file_size_limit = 0;  // RLIMIT_FSIZE when not 0
};

class Background {
 public:
  // logs empty: standard output and error go to /dev/null.
  Background(const Launch& launch, const std::string& dir, const std::string& logs = "");
  ~Background();  // kills it when still running
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;

  // Waits until the program stops itself (SIGSTOP) or ends; true when it
  // stopped.
  bool Stopped();
  // True while it runs (never waits).
  bool Running();
  void Signal(int signal_number);
  void Kill() { Signal(9); }
  // The exit status, or 128 + the signal that ended it.
  int Wait();
  std::string Out() const;
  std::string Err() const;

 private:
  std::string out_path_, err_path_;
  int pid_ = -1;
  int status_ = -1;
};

// The usage text as printed ("%s\n").
std::string UsageText();
// Error n as printed ("\n" head text "\n", or with " " extra).
std::string ErrorText(int number, const char* extra = nullptr);

// A small well-formed record with one transaction of two interactions.
void WriteSmallRecord(const std::string& path);

}  // namespace vektest

#endif  // VEK_TESTS_SUPPORT_PROGRAMS_H_
