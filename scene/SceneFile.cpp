// Reading and saving the files of scenes, sub-scenes and prefabs.
#include "scene/SceneFile.h"

#include <filesystem>
#include <system_error>

#include "core/FileUtils.h"
#include "core/Log.h"

namespace fs = std::filesystem;

bool SceneFileExists(const std::string& path) {
  std::error_code ec;
  // symlink_status looks at the link itself, so a link whose target is gone still counts as
  // existing. The error code overload reports a failure through the status instead of throwing.
  return fs::exists(fs::symlink_status(path, ec));
}

SceneFileRead ReadSceneFile(const std::string& path, Core::JsonArchive& archive,
                            const char* kind) {
  // Tested before parsing, because a failed LoadFromFile alone could not tell a missing file from
  // an unreadable one.
  if (!SceneFileExists(path)) return SceneFileRead::Missing;
  if (!archive.LoadFromFile(path)) {
    // A parse error was logged by the archive; a file that cannot be opened was not.
    Core::Log::App()->warn("{0} file \"{1}\" could not be read; it loads empty", kind, path);
    return SceneFileRead::Unreadable;
  }
  if (!archive.GetDocument().IsObject()) {
    Core::Log::App()->warn("{0} file \"{1}\" does not hold a JSON object; it loads empty", kind,
                           path);
    return SceneFileRead::Unreadable;
  }
  return SceneFileRead::Read;
}

bool SaveSceneFile(Core::JsonArchive& archive, const std::string& path, bool& keepOld,
                   const char* kind) {
  // If the file has vanished since it was read there is nothing to preserve, and the save goes
  // ahead. When the copy fails, `keepOld` stays set, so the next attempt tries the backup again.
  if (keepOld && SceneFileExists(path)) {
    const std::string backup = Core::CopyToBackup(path);
    if (backup.empty()) {
      Core::Log::App()->error(
          "{0} file \"{1}\" was not read whole and cannot be copied aside; it is not saved over",
          kind, path);
      return false;
    }
    Core::Log::App()->warn("{0} file \"{1}\" was not read whole when it was loaded; kept as {2}",
                           kind, path, backup);
  }
  // Cleared before the write: the copy exists by now, so a failed write followed by a retry makes
  // no second backup.
  keepOld = false;
  return archive.SaveToFile(path);
}
