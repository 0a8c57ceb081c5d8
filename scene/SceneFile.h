// The file steps that scenes, sub-scenes and prefabs share: reading their JSON file with the
// three outcomes an owner must tell apart, and saving over a file that could not be read only
// after keeping a copy of it. Together they keep the rule that an object which did not read its file
// whole never silently replaces that file.
#pragma once
#include <string>

#include "core/JsonArchive.h"

// What reading a scene, sub-scene or prefab file gave.
enum class SceneFileRead {
  Missing,     // no file at the path: the object starts empty
  Read,        // parsed; the document holds a JSON object
  Unreadable,  // a file is there but cannot be opened, is not JSON or is no object (logged)
};

// True when something (a file, a folder, a link) exists at `path`.
bool SceneFileExists(const std::string& path);

// Parses the file at `path` into `archive`. `kind` names the file kind in the warning
// ("Scene", "Sub-scene", "Prefab").
SceneFileRead ReadSceneFile(const std::string& path, Core::JsonArchive& archive, const char* kind);

// Writes the text of `archive` to `path` (beside it, then renamed over it). With `keepOld` set
// the file at the path, which its owner could not read whole, is first copied to a backup name
// (Core::CopyToBackup) with a warning, and `keepOld` is cleared; when that fails nothing is
// written. False when the file was not written.
bool SaveSceneFile(Core::JsonArchive& archive, const std::string& path, bool& keepOld,
                   const char* kind);
