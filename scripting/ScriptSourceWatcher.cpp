// The script source watcher: the folder walk and the comparison of write times.
#include "scripting/ScriptSourceWatcher.h"

#include <system_error>

#include "core/Event.h"
#include "core/Log.h"
#include "scene/SceneManager.h"
#include "scripting/ScriptEvents.h"

namespace Quor {

namespace fs = std::filesystem;

ScriptSourceWatcher::ScriptSourceWatcher(const ScriptingLink& link) : m_Link(&link) {
  if (!link.EditorShown()) return;
  // A project without the folder is told of at the first check, not at every start.
  Walk(false, false, [this](const std::string& name, fs::file_time_type time) { m_Times[name] = time; });
}

template <typename F>
bool ScriptSourceWatcher::Walk(bool onlySources, bool report, F&& f) {
  std::error_code ec;
  fs::directory_iterator it(kScriptSourceFolder, ec);
  if (ec) {
    if (report && !m_Reported) {
      Core::Log::App()->warn("Script sources are not watched: \"{0}\" cannot be read ({1})", kScriptSourceFolder,
                             ec.message());
      m_Reported = true;
    }
    return false;
  }
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    const fs::path& path = it->path();
    if (onlySources && path.extension() != ".cs") continue;
    std::error_code timeEc;
    const fs::file_time_type time = fs::last_write_time(path, timeEc);  // follows a link to its target
    if (timeEc) continue;
    f(path.filename().string(), time);
  }
  return true;
}

bool ScriptSourceWatcher::CheckForChanges() {
  if (m_Link == nullptr || !m_Link->EditorShown()) return false;
  const SceneManager* scenes = m_Link->sceneManager;
  if (scenes != nullptr && (!scenes->paused || scenes->stepping)) return false;
  bool changed = false;
  Walk(true, true, [this, &changed](const std::string& name, fs::file_time_type time) {
    auto it = m_Times.try_emplace(name, fs::file_time_type{}).first;
    if (it->second != time) {
      it->second = time;
      changed = true;
    }
  });
  if (changed) Core::Event::Publish(ReloadScript{});
  return changed;
}

}  // namespace Quor
