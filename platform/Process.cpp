// posix_spawn-based process running with an optional output pipe and time limit; the program
// folder from /proc/self/exe.
#include "platform/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <system_error>
#include <thread>

extern char** environ;

namespace Platform {
namespace {

std::vector<char*> Argv(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  return argv;
}

}  // namespace

ProcessResult RunProcess(const std::vector<std::string>& args, bool captureOutput,
                         std::chrono::milliseconds timeLimit) {
  using Clock = std::chrono::steady_clock;
  ProcessResult result;
  if (args.empty()) return result;
  const bool limited = timeLimit.count() > 0;
  const Clock::time_point deadline = Clock::now() + timeLimit;
  // Milliseconds to wait in one poll: until the deadline (at most 100), or without end.
  const auto waitSlice = [&]() -> int {
    if (!limited) return -1;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 100));
  };

  int pipeFds[2] = {-1, -1};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (captureOutput) {
    // Close-on-exec, so that programs started meanwhile by other threads do not inherit them.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
      posix_spawn_file_actions_destroy(&actions);
      return result;
    }
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
  }
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  if (limited) {
    // A group of its own, so that what it starts is killed with it at the time limit.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
  }
  std::vector<char*> argv = Argv(args);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (captureOutput) close(pipeFds[1]);
  if (rc != 0) {
    if (captureOutput) close(pipeFds[0]);
    return result;
  }
  if (captureOutput) {
    char buffer[4096];
    for (;;) {
      if (limited && Clock::now() >= deadline) {
        result.timedOut = true;
        break;
      }
      pollfd ready{pipeFds[0], POLLIN, 0};
      const int n = poll(&ready, 1, waitSlice());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) break;
      if (n == 0) continue;
      const ssize_t got = read(pipeFds[0], buffer, sizeof(buffer));
      if (got > 0) {
        result.output.append(buffer, static_cast<std::size_t>(got));
      } else if (got < 0 && errno == EINTR) {
        continue;
      } else {
        break;  // the end of its output
      }
    }
    close(pipeFds[0]);
  }
  int status = 0;
  bool reaped = false;
  while (limited && !result.timedOut) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      reaped = true;
      break;
    }
    if (done < 0 && errno != EINTR) return result;
    if (Clock::now() >= deadline) {
      result.timedOut = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(5, waitSlice())));
  }
  if (result.timedOut) kill(-pid, SIGKILL);
  while (!reaped && waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return result;
  }
  result.started = true;  // glibc's posix_spawnp reports a failed exec through rc
  result.exitCode = !result.timedOut && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::string GetProgramFolder() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || self.empty()) return {};
  return self.parent_path().generic_string();
}

bool OpenWithSystem(const std::string& path) {
  std::vector<std::string> args = {"xdg-open", path};
  std::vector<char*> argv = Argv(args);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  // Reap it in the background so it does not linger as a zombie.
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

}  // namespace Platform
