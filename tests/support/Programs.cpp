/*
 * Runs the tested programs in two ways, to their end through RunProgram or in the background
 * through a fork of its own, and builds the messages tests expect from the shipped catalogue. A
 * Background holds -1 in status_ until one of its waiting calls reaps the child, and the decoded
 * status from then on. Stopped, Running and Wait share that field, since a child can be reaped
 * only once.
 */
#include "tests/support/Programs.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <stdexcept>

#include "platform/VEKMsgCatalog.h"
#include "tests/support/RecordFixture.h"

namespace vektest {
namespace {

const std::map<std::string, std::string>& ShippedMessages() {
  // Parsed on the first call and kept for the whole run; a throw leaves it unset, so the next call
  // parses again.
  static const std::map<std::string, std::string> messages = [] {
    std::map<std::string, std::string> m;
    std::vector<int> bad;
    vek::ParseMessageFile(ReadFile(MessageFolder() + "/VEKRecordTools.VEKNls"),
                          &m, &bad);
    if (m.empty()) throw std::runtime_error("no message file beside vekrecord");
    return m;
  }();
  return messages;
}

std::string Message(const std::string& key) {
  auto it = ShippedMessages().find(key);
  return it == ShippedMessages().end() ? std::string() : it->second;
}

}  // namespace

std::string VekrecordPath() { return BuildPath("tools/vekrecord/vekrecord"); }
std::string MessageFolder() { return BuildPath("tools/vekrecord"); }

RunResult RunVekrecord(const std::vector<std::string>& args,
                       const std::string& cwd, std::vector<std::string> env) {
  std::vector<std::string> argv{VekrecordPath()};
  argv.insert(argv.end(), args.begin(), args.end());
  // A bare name removes that variable and a later entry wins, so the caller's env comes last:
  // "VEK_TRACE" followed by "VEK_TRACE=1" leaves it set to 1.
  std::vector<std::string> full{"VEK_MSG_PATH=" + MessageFolder(),
                                "WKZ_RPV_IN", "VEK_TRACE"};
  full.insert(full.end(), env.begin(), env.end());
  return RunProgram(argv, cwd, full);
}

std::string VekrecPath() { return BuildPath("tools/vekrec/vekrec"); }

RunResult RunVekrec(const std::vector<std::string>& args, const std::string& cwd,
                    const std::string& stdin_bytes, std::vector<std::string> env) {
  std::vector<std::string> argv{VekrecPath()};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<std::string> full{"WKZ_RPV_IN", "VEK_TRACE"};
  full.insert(full.end(), env.begin(), env.end());
  return RunProgram(argv, cwd, full, stdin_bytes);
}

Background::Background(const Launch& launch, const std::string& dir,
                       const std::string& logs)
    : out_path_(logs.empty() ? "/dev/null" : logs + "/out"),
      err_path_(logs.empty() ? "/dev/null" : logs + "/err") {
  // These strings own the bytes that envp points into, so they must live until execve.
  std::vector<std::string> env_strings = EnvironmentWith(launch.env);
  std::vector<std::string> args = launch.argv;
  std::vector<char*> argv, envp;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string& e : env_strings) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // Set-up failures show as exit statuses: 120 here, 121 for the limit, 127 for execve.
    if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(120);
    const int in = open("/dev/null", O_RDONLY);
    // The logs are opened after chdir, so give logs as an absolute path when dir is set: Out and
    // Err open it from the test's own folder.
    const int out = launch.out == Stdout::kFull
                        ? open("/dev/full", O_WRONLY)
                        : open(out_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(err_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    close(in);
    close(out);
    close(err);
    if (launch.out == Stdout::kClosed) close(1);
    if (launch.file_size_limit != 0) {
      // Set before execve, which keeps ignored signals ignored.
      signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails with EFBIG
      const rlimit limit{launch.file_size_limit, launch.file_size_limit};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(121);
    }
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
}

Background::~Background() {
  if (Running()) {
    Kill();
    Wait();
  }
}

namespace {
int Decode(int status) {
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}
}  // namespace

bool Background::Stopped() {
  if (status_ >= 0) return false;
  int status = 0;
  while (waitpid(pid_, &status, WUNTRACED) < 0 && errno == EINTR) {
  }
  // A stop is not recorded: status_ stays -1, so the child can still be signalled and waited for.
  if (WIFSTOPPED(status)) return true;
  status_ = Decode(status);
  return false;
}

// Without WUNTRACED a stopped child counts as running, which lets the destructor kill it too.
bool Background::Running() {
  if (status_ >= 0) return false;
  int status = 0;
  const pid_t r = waitpid(pid_, &status, WNOHANG);
  if (r == 0) return true;
  if (r == pid_) status_ = Decode(status);
  return false;
}

void Background::Signal(int signal_number) {
  // Once reaped, the pid may belong to another process.
  if (status_ < 0) kill(pid_, signal_number);
}

int Background::Wait() {
  if (status_ >= 0) return status_;
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  status_ = Decode(status);
  return status_;
}

std::string Background::Out() const { return ReadFile(out_path_); }
std::string Background::Err() const { return ReadFile(err_path_); }

std::string UsageText() { return Message("Usage") + "\n"; }

std::string ErrorText(int number, const char* extra) {
  // With number 3 and extra "x" the result is a newline, Error.0, Error.3, a space, x and a
  // newline.
  std::string text =
      "\n" + Message("Error.0") + Message("Error." + std::to_string(number));
  if (extra != nullptr) text += std::string(" ") + extra;
  return text + "\n";
}

void WriteSmallRecord(const std::string& path) {
  RecordBuilder record;
  record.Header().Transaction(
      {{"I1", "Main/Dialog/Name", "Edit", {CharItem("Smith"), IntItem(42)}},
       {"I2", "Main/Dialog/OK", "Activate", {}}});
  record.WriteTo(path);
}

}  // namespace vektest
