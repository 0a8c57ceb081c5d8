// Quor::ScriptSourceWatcher: notices edited C# sources when the program window gains focus. It
// keeps the last write time of each file of "Assets/Scripts/Source/" (direct entries only) and,
// when the editor is shown and play is paused or off, compares them on every focus gain; any
// ".cs" file whose time changed, or that is new, publishes ReloadScript once. Deleted files and
// files in subfolders start no reload.
//
// A missing or unreadable folder is reported once, at the first check (a warning on "APP"), and
// starts no reload.
// Main thread only.
#pragma once
#include <filesystem>
#include <string>
#include <unordered_map>

#include "scripting/ScriptingLink.h"

namespace Quor {

// The folder the watcher compares.
inline constexpr const char* kScriptSourceFolder = "Assets/Scripts/Source/";

class ScriptSourceWatcher {
public:
  // Records every direct entry of the folder with its write time when the link's editor is
  // shown; otherwise the record stays empty. The link (the scripting system's own) must outlive
  // the watcher.
  explicit ScriptSourceWatcher(const ScriptingLink& link);

  // The WindowActiveEvent handler (context: the watcher). Returns false.
  template <typename Event>
  static bool OnWindowActive(void* context, Event) {
    static_cast<ScriptSourceWatcher*>(context)->CheckForChanges();
    return false;
  }
  // Compares the ".cs" files' write times (editor shown, paused, not stepping) and publishes
  // ReloadScript once when any changed or is new. True when it published.
  bool CheckForChanges();

private:
  // Calls `f(name, time)` for each direct entry of the folder (".cs" only when `onlySources`);
  // false (reported once, when `report`) when the folder cannot be read.
  template <typename F>
  bool Walk(bool onlySources, bool report, F&& f);

  const ScriptingLink* m_Link = nullptr;  // the scripting system's link
  std::unordered_map<std::string, std::filesystem::file_time_type> m_Times;  // file name -> write time
  bool m_Reported = false;  // the folder's absence was reported
};

}  // namespace Quor
