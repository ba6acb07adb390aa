/*
 * Supplies the tests with scratch folders, whole-file reads and writes, an edited environment and
 * a runner that takes a program to its end. RunProgram settles environment and program path first,
 * then forks, feeds standard input and drains both outputs in one poll loop, and reaps the child
 * last. The single loop matters: a program blocked on one full pipe would never finish if the test
 * waited on another.
 */
#include "tests/support/TestUtil.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace vektest {

ScratchDir::ScratchDir() {
  const char* tmp = std::getenv("TMPDIR");
  std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/vektest.XXXXXX";
  // mkdtemp replaces the six X's in place, so it needs a writable, terminated buffer.
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data()) == nullptr)
    throw std::runtime_error("mkdtemp failed: " + std::string(strerror(errno)));
  path_ = buf.data();
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  // The error_code form reports a failure through ec instead of throwing from a destructor.
  std::filesystem::remove_all(path_, ec);
}

// A file that cannot be opened reads as empty; PathExists tells a missing file from an empty one.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

bool PathExists(const std::string& path) {
  struct stat st;
  // lstat does not follow links, so a dangling link counts as present.
  return lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> ListDir(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> EnvironmentWith(const std::vector<std::string>& env) {
  std::vector<std::string> envs;
  for (char** e = environ; *e; ++e) envs.emplace_back(*e);
  for (const std::string& entry : env) {
    // With no '=' find gives npos and the whole entry is the name, which is then removed and not
    // added again.
    std::string name = entry.substr(0, entry.find('='));
    envs.erase(std::remove_if(envs.begin(), envs.end(),
                              [&](const std::string& s) {
                                // Comparing with the '=' keeps VEK from also removing VEK_TRACE.
                                return s.compare(0, name.size() + 1, name + "=") == 0;
                              }),
               envs.end());
    if (entry.find('=') != std::string::npos) envs.push_back(entry);
  }
  return envs;
}

RunResult RunProgram(const std::vector<std::string>& argv,
                     const std::string& cwd,
                     const std::vector<std::string>& env,
                     const std::string& stdin_bytes) {
  // Build the environment before forking.
  std::vector<std::string> envs = EnvironmentWith(env);
  std::vector<char*> envp;
  for (auto& s : envs) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = argv;
  // execve does not search PATH, so a bare name is looked up here, before the child changes
  // folder.
  if (!args.empty() && args[0].find('/') == std::string::npos) {
    const std::string found = FindProgram(args[0]);
    if (found.empty()) throw std::runtime_error(args[0] + " is not on PATH");
    args[0] = found;
  }
  std::vector<char*> argp;
  for (auto& s : args) argp.push_back(s.data());
  argp.push_back(nullptr);

  int in_pipe[2], out_pipe[2], err_pipe[2];
  if (pipe(in_pipe) || pipe(out_pipe) || pipe(err_pipe))
    throw std::runtime_error("pipe failed");
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    dup2(in_pipe[0], 0);
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    // A leftover copy of the input pipe's write end would keep the child from ever seeing end of
    // input.
    for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1],
                   err_pipe[0], err_pipe[1]})
      close(fd);
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    execve(argp[0], argp.data(), envp.data());
    _exit(127);
  }
  // Reads on the outputs reach end of file only once the parent's write ends are closed too.
  close(in_pipe[0]);
  close(out_pipe[1]);
  close(err_pipe[1]);

  RunResult r;
  std::size_t written = 0;
  int in_fd = in_pipe[1];
  if (stdin_bytes.empty()) {
    close(in_fd);
    in_fd = -1;
  } else {
    // Without blocking, a large input goes in parts between reads of the output.
    fcntl(in_fd, F_SETFL, O_NONBLOCK);
  }
  bool out_open = true, err_open = true;
  char buf[65536];
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(kRunLimitSeconds);
  // Ends when both outputs are closed, which need not be when the child exits: a descendant
  // holding them keeps the loop going until the deadline.
  while (out_open || err_open) {
    pollfd fds[3];
    int n = 0;
    if (out_open) fds[n++] = {out_pipe[0], POLLIN, 0};
    if (err_open) fds[n++] = {err_pipe[0], POLLIN, 0};
    if (in_fd >= 0) fds[n++] = {in_fd, POLLOUT, 0};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      kill(pid, SIGKILL);
      r.err += "\n[killed: still running after " + std::to_string(kRunLimitSeconds) + " s]\n";
      break;
    }
    const int polled = poll(fds, static_cast<nfds_t>(n), static_cast<int>(left.count()));
    if (polled < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < n; ++i) {
      if (!fds[i].revents) continue;
      if (fds[i].fd == in_fd) {
        ssize_t w = write(in_fd, stdin_bytes.data() + written,
                          stdin_bytes.size() - written);
        if (w > 0) written += static_cast<std::size_t>(w);
        // Closing gives the program end of input; after a write error its output is still read.
        if (w < 0 || written == stdin_bytes.size()) {
          close(in_fd);
          in_fd = -1;
        }
        continue;
      }
      ssize_t got = read(fds[i].fd, buf, sizeof buf);
      bool is_out = fds[i].fd == out_pipe[0];
      if (got <= 0) {
        (is_out ? out_open : err_open) = false;
      } else {
        (is_out ? r.out : r.err).append(buf, static_cast<std::size_t>(got));
      }
    }
  }
  // Still open when the program closed its outputs before taking all its input; closing it first
  // keeps waitpid from waiting on a program that waits for input.
  if (in_fd >= 0) close(in_fd);
  close(out_pipe[0]);
  close(err_pipe[0]);
  int wstatus = 0;
  while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(wstatus))
    r.status = WEXITSTATUS(wstatus);
  else if (WIFSIGNALED(wstatus))
    r.status = 128 + WTERMSIG(wstatus);
  return r;
}

std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  // The <= lets a trailing colon count as an empty entry, meaning the current folder: "/bin:"
  // tries /bin, then ".".
  for (std::size_t start = 0; start <= dirs.size();) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string dir = end == start ? "." : dirs.substr(start, end - start);
    const std::string candidate = dir + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return {};
}

std::string BuildPath(const std::string& relative) {
  const char* dir = std::getenv("VEK_BUILD_DIR");
  return std::string(dir ? dir : ".") + "/" + relative;
}

}  // namespace vektest
