// Scene: the resource of a ".scene" file. A scene is what the engine plays and the editor edits:
// a set of sub-scenes (scene/Subscene.h), each saved to its own ".subscene" file, one of which is
// active: entities created at run time or in the editor are filed into it. The scene file holds
// no entities, only the list, written by the JSON archive with four-space indentation:
//
//   {
//       "Subscenes": [
//           {"Disabled": false, "GUID": 7034582311095436672}
//       ],
//       "ActiveSubscene": 7034582311095436672
//   }
//
// Reading also takes the older form of an element, {"Loaded": true, "GUID": ...}: an element
// that has "Loaded" is disabled unless "Loaded" is true; one without it is disabled exactly when
// "Disabled" is true (a missing "Disabled" means enabled). Writing always writes "Disabled".
// "Subscenes" follows the iteration order of the set, which need not survive a round trip.
//
// The scene manager (scene/SceneManager.h) loads and unloads the current scene; the scene loads
// and unloads its sub-scenes, which create and queue for destruction the entities of the one
// world. The file is outside input, read with Core::ReadUserFile: what cannot be used is skipped
// and noted, a sub-scene GUID that is not a registered sub-scene is left out (noted), and
// "ActiveSubscene" is taken only when it names a sub-scene of the scene. A file that exists but
// was not read whole is kept as a backup ("<path>.bak") by the first save over it, and a scene
// that is not loaded never writes over its existing file. Main thread only.
#pragma once
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/Types.h"
#include "resources/Resource.h"

class Subscene;

class Scene : public Resource {
public:
  // Reads the file and loads each listed sub-scene that the set does not hold yet, making it
  // active while it loads so that its entities are filed into it (the first sub-scene loaded into
  // a scene without an active one stays active); disables the listed disabled ones; then takes the
  // file's "ActiveSubscene" when it is not 0 and names a sub-scene of the set. A missing or
  // unreadable file loads the sub-scenes the set already holds and no others. True; false only
  // when no scene manager is active (nothing is read then).
  bool Load() override;
  // Unloads every sub-scene of the set (which queues their entities for destruction), empties
  // the set and sets the active sub-scene to 0. True.
  bool Unload() override;

  // Writes the scene file, then saves every sub-scene of the set (a GUID that is no longer a
  // registered sub-scene is left out of the file). False when any file was not written; a scene
  // that is not loaded refuses (false, logged) to write over its existing file.
  bool Save();
  // Removes `guid` from the set (the sub-scene is not unloaded). When the set is then empty the
  // active sub-scene becomes 0; when the removed one was active, the first of the set's
  // iteration order becomes active. False when the set does not hold `guid`.
  bool RemoveSubscene(u64 guid);

  std::unordered_set<u64> subscenes;  // GUIDs of the scene's sub-scenes
  u64 activeSubscene = 0;             // the sub-scene new entities are filed into; 0 for none

  RTTR_ENABLE(Resource)

};

// One sub-scene of a scene file.
struct SceneFileEntry {
  u64 guid = 0;           // the sub-scene
  bool disabled = false;  // it is disabled
};
// Writes a scene file at `path` listing `subscenes` in order, with `active` as the active one
// (what Scene::Save writes for its own set). False (logged) when it was not written.
bool WriteSceneFile(const std::string& path, const std::vector<SceneFileEntry>& subscenes, u64 active);

// The registered sub-scene `guid`, or null (with the warning "Failed to fill up resource with
// guid: {0}" when the GUID is not registered; GUID 0 is none, without a warning).
std::shared_ptr<Subscene> GetSubscene(u64 guid);
