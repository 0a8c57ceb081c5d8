// The converter's walk over "Assets": which files are sources, whether they are up to date,
// and how a converted file replaces the previous one.
#include "tools/Mellifer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <set>
#include <system_error>

#include "core/FileUtils.h"
#include "core/Log.h"
#include "core/UserFile.h"

namespace fs = std::filesystem;

namespace Mellifer {
namespace {

// The cast to unsigned char matters: std::tolower is undefined for negative values, which a plain
// char can hold for bytes above 127.
std::string Lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// True when `target` exists and was written no earlier than `source`.
bool IsUpToDate(const fs::path& source, const fs::path& target) {
  std::error_code ec;
  const fs::file_time_type targetTime = fs::last_write_time(target, ec);
  // A missing target ends here and counts as out of date.
  if (ec) return false;
  const fs::file_time_type sourceTime = fs::last_write_time(source, ec);
  // Equal times count as up to date. A source whose time cannot be read is reported as out of
  // date, so the conversion runs and can report the problem.
  return !ec && targetTime >= sourceTime;
}

bool ConvertHere(SourceKind kind, const fs::path& source, const fs::path& target, std::string& error) {
  return kind == SourceKind::Image ? ConvertImage(source, target, error) : ConvertModel(source, target, error);
}

// The conversion in a child process: its exit code says whether it worked, its error text comes
// back through `fd`. Never returns.
[[noreturn]] void ConvertAndExit(SourceKind kind, const fs::path& source, const fs::path& target, int fd) {
  std::string error;
  const bool ok = ConvertHere(kind, source, target, error);
  const char* data = error.data();
  std::size_t left = error.size();
  // A pipe may take only part of the text per call, so the loop advances by what was written. If
  // writing fails for good the text is cut short, but the exit code still tells the parent that
  // the conversion failed.
  while (left > 0) {
    const ssize_t n = ::write(fd, data, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  ::close(fd);
  ::_exit(ok ? 0 : 1);  // no destructors or exit handlers of the parent's state run twice
}

}  // namespace

// The parent reads the pipe until it ends or the deadline passes, then reaps the child, and only
// then judges the result from the timeout flag, the wait status and the collected text, in that
// order.
bool ConvertIsolated(SourceKind kind, const fs::path& source, const fs::path& target, std::string& error,
                     std::chrono::seconds timeLimit) {
  int fds[2] = {-1, -1};
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    error = std::string("no child process could be made (") + std::strerror(errno) + ")";
    return false;
  }
  std::fflush(nullptr);  // nothing buffered is written twice
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    error = std::string("no child process could be made (") + std::strerror(errno) + ")";
    return false;
  }
  if (pid == 0) {
    ::close(fds[0]);
    ConvertAndExit(kind, source, target, fds[1]);
  }
  ::close(fds[1]);
  // The pipe is drained before waiting for the child. With the order reversed, a child whose error
  // text filled the pipe would block in write while the parent blocked in waitpid.
  std::string message;
  // A steady clock keeps the limit right when the system time is changed.
  const auto deadline = std::chrono::steady_clock::now() + timeLimit;
  bool timedOut = false;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      timedOut = true;
      break;
    }
    pollfd p{fds[0], POLLIN, 0};
    // Waits for at most a second at a time, or less near the deadline: with 250 ms left it waits
    // 250 ms. A wait that ends without data returns to the deadline check above.
    const int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;
    char buffer[4096];
    const ssize_t n = ::read(fds[0], buffer, sizeof(buffer));
    if (n < 0 && errno == EINTR) continue;
    // End of file arrives only once no process holds the write end, which is why the parent closed
    // its own copy before the loop.
    if (n <= 0) break;  // the child has ended (or closed its end)
    message.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fds[0]);
  // Must come before waitpid, which would otherwise wait for as long as the hung child runs.
  if (timedOut) ::kill(pid, SIGKILL);
  int status = 0;
  // Reaps the child so it does not stay a zombie; a wait interrupted by a signal is repeated.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Tested before the signal case, since the SIGKILL sent above would otherwise be reported as a
  // crash of the importer.
  if (timedOut) {
    error = "its conversion took longer than " + std::to_string(timeLimit.count()) + " s and was stopped";
    return false;
  }
  if (WIFSIGNALED(status)) {
    error = "the importer crashed on it (signal " + std::to_string(WTERMSIG(status)) + ": " +
            ::strsignal(WTERMSIG(status)) + ")";
    return false;
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  // The child's own text is preferred; the exit code is named only when the child sent none.
  error = message.empty() ? "its conversion ended without a result (exit code " +
                                std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")"
                          : message;
  return false;
}

SourceKind SourceKindOf(const fs::path& file) {
  const std::string ext = Lowered(Core::GetExtensionString(file));
  if (ext == ".png" || ext == ".jpg" || ext == ".jpeg" || ext == ".tga" || ext == ".bmp")
    return SourceKind::Image;
  if (ext == ".gltf" || ext == ".glb" || ext == ".obj" || ext == ".fbx") return SourceKind::Model;
  return SourceKind::None;
}

// Only the last extension is replaced: "a.b.png" becomes "a.b.tex". Sources differing only in
// extension, such as "wood.jpg" and "wood.png", therefore share one target, which ConvertAssets
// has to catch.
fs::path ConvertedPathOf(const fs::path& source, SourceKind kind) {
  fs::path target = source;
  target.replace_extension(kind == SourceKind::Image ? ".tex" : ".model");
  return target;
}

bool SaveConvertedFile(const fs::path& target, const std::string& bytes, std::string& error) {
  // Converted files are the converter's own: written beside the target, flushed, renamed over it.
  static constexpr Core::FileKind kConverted{"Converted file", 0, false};
  if (!Core::SaveUserFile(Core::ToEnginePath(target), bytes, kConverted)) {
    error = "cannot write " + Core::ToEnginePath(target);
    return false;
  }
  return true;
}

ConvertReport ConvertAssets(const fs::path& assetsFolder) {
  ConvertReport report;
  std::set<fs::path> targets;  // converted files met in this run, to catch two sources of one
  const bool walked = Core::ForEachFileRecursive(assetsFolder, [&](const fs::path& source) {
    const SourceKind kind = SourceKindOf(source);
    if (kind == SourceKind::None) return;
    const fs::path target = ConvertedPathOf(source, kind);
    const std::string sourceName = Core::ToEnginePath(source);
    // Recorded before the time check, so the first source met owns the target even when it is up
    // to date or fails to convert. Later ones are logged and enter none of the counts.
    if (!targets.insert(target).second) {
      Core::Log::App()->warn("Skipped {0}: another source converts into {1}", sourceName,
                             Core::ToEnginePath(target));
      return;
    }
    if (IsUpToDate(source, target)) {
      ++report.upToDate;
      return;
    }
    Core::Log::App()->info("Converting {0}", sourceName);
    std::string error;
    // A failure is recorded and the walk goes on to the next source.
    if (!ConvertIsolated(kind, source, target, error, kSourceTimeLimit)) {
      Core::Log::App()->error("Failed to convert {0}: {1}", sourceName, error);
      ++report.failed;
      report.failedSources.push_back(sourceName);
      return;
    }
    Core::Log::App()->info("Wrote {0}", Core::ToEnginePath(target));
    ++report.converted;
  });
  // This adds no entry to `failedSources`, so `failed` can be larger than that list.
  if (!walked) ++report.failed;  // a folder that could not be listed (logged by the walk)
  return report;
}

// Returns 2 when nothing was attempted, 1 when something failed and 0 otherwise, including when
// every source was already up to date.
int Run(int argc, char** argv) {
  Core::InitLogging();
  if (argc > 1) {
    Core::Log::App()->error("{0} takes no arguments; run it from the project folder", argv[0]);
    return 2;
  }
  const fs::path assets = "Assets";
  std::error_code ec;
  // The overload with an error code returns false instead of throwing when the folder is missing
  // or cannot be examined.
  if (!fs::is_directory(assets, ec)) {
    Core::Log::App()->error("No \"Assets\" folder in {0}; nothing converted",
                            Core::ToEnginePath(fs::current_path(ec)));
    return 2;
  }
  const ConvertReport report = ConvertAssets(assets);
  std::string failed;
  // The first name brings the colon and later ones a comma, so two failures give ": a.png, b.obj"
  // and none leaves the summary line without a tail.
  for (const std::string& name : report.failedSources) failed += (failed.empty() ? ": " : ", ") + name;
  Core::Log::App()->info("Mellifer: {0} converted, {1} up to date, {2} failed{3}", report.converted,
                         report.upToDate, report.failed, failed);
  return report.failed == 0 ? 0 : 1;
}

}  // namespace Mellifer
