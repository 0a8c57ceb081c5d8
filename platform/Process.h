// Starting other programs without a shell (in place of _popen and ShellExecuteW): an argument
// vector goes straight to posix_spawnp, so nothing in a file name or a user's text is ever
// interpreted by a shell. Also where this program lives, so that programs built beside it
// (the converter) can be found.
#pragma once
#include <chrono>
#include <string>
#include <vector>

namespace Platform {

// Outcome of RunProcess.
struct ProcessResult {
  bool started = false;  // false when the program could not be started (missing, not executable)
  int exitCode = -1;     // the exit status when it ran to completion; -1 when killed by a signal
  std::string output;    // standard output and standard error together, when captured
  bool timedOut = false; // it ran past its time limit and was killed (with what it started)
};

// Runs `args[0]` with `args` as its argument vector, searching PATH when args[0] has no "/",
// and waits for it. With `captureOutput` its standard output and error are collected. With a
// `timeLimit` above zero the program runs in a process group of its own, and when it (or a
// program it started that still holds its output) has not ended by then, the whole group is
// killed and `timedOut` set.
ProcessResult RunProcess(const std::vector<std::string>& args, bool captureOutput,
                         std::chrono::milliseconds timeLimit = std::chrono::milliseconds::zero());

// Folder holding this program's executable, "/"-separated, without a trailing "/"; empty when
// it cannot be found. Programs built with the engine (the converter) are looked for there.
std::string GetProgramFolder();

// How executable file names end on this platform.
#ifdef _WIN32
inline constexpr const char* kExecutableSuffix = ".exe";
#else
inline constexpr const char* kExecutableSuffix = "";
#endif

// Opens `path` (a file, or a folder to explore) with the desktop's default program
// ("xdg-open"), without waiting. False when xdg-open cannot be started.
bool OpenWithSystem(const std::string& path);

}  // namespace Platform
