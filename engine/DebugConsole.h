// DebugConsole: the console window the log goes to when Config "Console" is on. Here a process
// has a console when one of its standard streams is a terminal; one without (started from a
// desktop, or with every stream redirected) takes its controlling terminal, when it has one, as
// the console: the standard output and error streams are opened on it again and its title is set.
// A process that already has a console keeps its streams as they are.
#pragma once
#include <functional>
#include <string>

// What opening a console asks of the system; tests give their own.
struct ConsoleSystem {
  std::function<bool()> hasConsole;                      // a standard stream is a terminal
  std::function<bool()> allocate;                        // a console device can be opened
  std::function<bool(const std::string& device)> reopenStreams;  // stdout and stderr onto it
  std::function<void(const std::wstring& title)> setTitle;       // the console's title
  std::string device;                                    // the console output device

  // The process's own: isatty on the three streams, the controlling terminal "/dev/tty",
  // freopen in text write mode, and the terminal's title escape sequence.
  static ConsoleSystem Process();
};

class DebugConsole {
public:
  // When not opened yet and the process has no console but one can be allocated: reopens the
  // standard output and error on the console device, sets the console title to `title` and marks
  // it opened. Otherwise nothing.
  void Open();
  // The same through `system`.
  void Open(const ConsoleSystem& system);

  std::wstring title = L"Quor Console";  // the console's title
  bool opened = false;                   // Open has taken a console
};
