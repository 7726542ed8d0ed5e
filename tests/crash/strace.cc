/*
 * Finds strace, proves with a probe run that it may trace here, and runs it in a child process
 * under a time limit. The probe goes through the same Strace call as the tests, so a refused
 * ptrace shows as a nonzero status before a test relies on tracing. Waiting is by polling, since
 * the parent must also watch the clock.
 */
#include "strace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

#include "run.h"

namespace fs = std::filesystem;

namespace {

std::string OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  std::size_t i = 0;
  // The bound is inclusive so that an empty last entry is tried too: "/bin:" gives "/bin", then
  // "", whose candidate is relative to the current folder.
  while (i <= dirs.size()) {
    std::size_t j = dirs.find(':', i);
    if (j == std::string::npos) j = dirs.size();
    const fs::path candidate = fs::path(dirs.substr(i, j - i)) / program;
    if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
    i = j + 1;
  }
  return {};
}

}  // namespace

std::string FindUsableStrace(std::string& strace) {
  strace = OnPath("strace");
  if (strace.empty()) return "strace is not installed; this test needs it for fault injection";
  e2e::ScratchDir probe;
  if (Strace(strace, probe.path(), {"-o", "/dev/null", "-e", "trace=none", "--", "/bin/true"}) != 0) {
    return "strace cannot trace here (ptrace not allowed)";
  }
  return {};
}

int Strace(const std::string& strace, const fs::path& cwd, const std::vector<std::string>& args, const fs::path& out,
           int timeout_seconds) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(strace.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);  // strace and the program, to be killed together
    const int null = open("/dev/null", O_RDWR);
    const int stdout_fd = out.empty() ? null : open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The output file is opened before chdir, so a relative `out` is taken from the caller's
    // folder.
    if (null < 0 || stdout_fd < 0 || chdir(cwd.c_str()) != 0) _exit(127);
    dup2(null, 0);
    dup2(stdout_fd, 1);
    dup2(null, 2);
    umask(022);
    execv(strace.c_str(), argv.data());
    _exit(127);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      // The negative pid addresses the whole group made by setpgid in the child; the wait after it
      // reaps strace.
      kill(-pid, SIGKILL);
      waitpid(pid, &status, 0);
      return kTimedOut;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
