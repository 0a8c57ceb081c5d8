// The debug console over the process's terminal.
#include "engine/DebugConsole.h"

#include <cstdio>
#include <cwchar>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The controlling terminal, in place of the console output device "CONOUT$".
constexpr const char* kConsoleDevice = "/dev/tty";

// The title as UTF-8 (titles are plain text; code points above 0x10FFFF are dropped).
std::string Utf8(const std::wstring& text) {
  std::string out;
  for (wchar_t wc : text) {
    const auto c = static_cast<unsigned long>(wc);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      // Two bytes carry 5 and 6 bits: U+00E9 becomes C3 A9.
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      // Three bytes carry 4, 6 and 6 bits: U+20AC becomes E2 82 AC.
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c <= 0x10FFFF) {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

}  // namespace

ConsoleSystem ConsoleSystem::Process() {
  ConsoleSystem system;
  system.device = kConsoleDevice;
  system.hasConsole = [] { return isatty(STDIN_FILENO) == 1 || isatty(STDOUT_FILENO) == 1 || isatty(STDERR_FILENO) == 1; };
  system.allocate = [] {
    // Opening is only a test that a controlling terminal exists, so the descriptor is closed again
    // at once; reopenStreams opens the device for itself.
    const int fd = ::open(kConsoleDevice, O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    ::close(fd);
    return true;
  };
  system.reopenStreams = [](const std::string& device) {
    const bool out = std::freopen(device.c_str(), "w", stdout) != nullptr;
    // Runs even when reopening stdout failed, since both results are combined only afterwards.
    const bool err = std::freopen(device.c_str(), "w", stderr) != nullptr;
    return out && err;
  };
  system.setTitle = [](const std::wstring& title) {
    std::string text;
    for (char ch : Utf8(title)) {
      // The cast keeps UTF-8 bytes from 0x80 up, which would be negative where char is signed and
      // fail the test.
      if (static_cast<unsigned char>(ch) >= 0x20 && ch != 0x7F) text += ch;  // no control bytes
    }
    // A BEL ends the title sequence, so one inside the title would cut it short.
    std::fprintf(stdout, "\033]0;%s\007", text.c_str());
    // The sequence has no newline, so it could otherwise wait in the stream's buffer.
    std::fflush(stdout);
  };
  return system;
}

void DebugConsole::Open() { Open(ConsoleSystem::Process()); }

// An unset hasConsole counts as no console, while an unset allocate stops the opening. Both early
// returns leave opened false, so a later call tries again.
void DebugConsole::Open(const ConsoleSystem& system) {
  if (opened) return;
  if (system.hasConsole && system.hasConsole()) return;
  if (!system.allocate || !system.allocate()) return;
  if (system.reopenStreams) system.reopenStreams(system.device);
  // Must follow reopenStreams, because the setTitle of Process writes to stdout, which only then
  // leads to the terminal.
  if (system.setTitle) system.setTitle(title);
  opened = true;
}
