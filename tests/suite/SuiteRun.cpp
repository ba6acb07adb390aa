#include "tests/suite/SuiteRun.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>
#include <stdexcept>

#include "tests/support/RecordFixture.h"

namespace vektest {

std::string VekrecPath() { return BuildPath("tools/vekrec/vekrec"); }

RunResult RunVekrec(const std::vector<std::string>& args, const std::string& cwd,
                    const std::string& stdin_bytes) {
  std::vector<std::string> argv{VekrecPath()};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProgram(argv, cwd, {"WKZ_RPV_IN", "VEK_TRACE"}, stdin_bytes);
}

std::string FromBlock2(const std::string& bytes) {
  // file header (8), then block 1: code, varint length, payload, CRC.
  std::size_t at = 9;
  std::size_t length = 0;
  for (int shift = 0; at < bytes.size() && shift < 35; shift += 7) {
    const auto b = static_cast<unsigned char>(bytes[at++]);
    length |= static_cast<std::size_t>(b & 0x7F) << shift;
    if ((b & 0x80) == 0) break;
  }
  at += length + 4;
  return at <= bytes.size() ? bytes.substr(at) : std::string();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

void WriteRecordOfRepeats(const std::string& path) {
  RecordBuilder r;
  r.Header()
      .Transaction({{"I1", "Main/Dialog/OK", "Click", {CharItem("Jane Doe"), IntItem(42)}},
                    {"I2", "Main/Dialog/Name", "Changed", {CharItem("Doe Doe"), ShortItem(7)}}})
      .Transaction({{"I1", "Main/Dialog/OK", "Click", {FloatItem(1.5f)}},
                    {"I3", "Main/Other/Dialog/Dialog", "Open",
                     {UCharItem("Doe"), DoubleItem(2.5)}}})
      .Transaction({{"I4", "Main/Dialog/Cancel", "Click", {}}})
      .Transaction({{"I5", "Main/Window", "Close", {LongItem(-3), ULongItem(3)}}});
  r.WriteTo(path);
}

Background::Background(const std::vector<std::string>& argv, const std::string& cwd) {
  std::vector<std::string> args = argv;
  std::vector<char*> argp;
  for (auto& s : args) argp.push_back(s.data());
  argp.push_back(nullptr);
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    execv(argp[0], argp.data());
    _exit(127);
  }
}

Background::~Background() {
  if (pid_ > 0 && status_ < 0) {
    Kill();
    Wait();
  }
}

void Background::Kill() {
  if (pid_ > 0 && status_ < 0) kill(pid_, SIGKILL);
}

bool Background::Running() {
  if (status_ >= 0) return false;
  int wstatus = 0;
  const pid_t r = waitpid(pid_, &wstatus, WNOHANG);
  if (r == 0) return true;
  if (r == pid_)
    status_ = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  return false;
}

int Background::Wait() {
  if (status_ >= 0) return status_;
  int wstatus = 0;
  while (waitpid(pid_, &wstatus, 0) < 0 && errno == EINTR) {
  }
  status_ = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  return status_;
}

}  // namespace vektest
