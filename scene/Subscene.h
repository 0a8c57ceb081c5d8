// Subscene: the resource of a ".subscene" file: a group of entities of a scene, saved together.
// Every entity of a loaded scene, prefab master trees aside (scene/Prefab.h), is listed by one
// sub-scene of the current scene, which is the file it is saved to. The file holds one entity
// record per listed entity, as the world's record writer makes them (ecs/EntityRecord.h):
//
//   {"Entities": [{"ArchetypeSignature": {...}, "EntityGUID": 123, "Data": [...]}, ...]}
//
// A sub-scene can be disabled as a whole: its entities then carry Zolt::SceneDisabled, which the
// standard queries of every system exclude, so they are neither simulated nor drawn. Entities
// created later in a disabled sub-scene do not get the tag.
//
// The list is kept by the scene manager's handlers (scene/SceneManager.h): every created entity
// is appended to the current scene's active sub-scene, and destroyed entities and those that
// become part of a prefab master leave it, each in constant time (scene/EntityList.h). Loading therefore only creates the entities; the
// scene makes the sub-scene active while it loads (scene/Scene.h).
//
// Records are outside input. The file is read with Core::ReadUserFile: a record the world's
// reader cannot use whole, an unknown key or a parent cycle is noted, and a file that exists but
// was not read whole is kept as a backup ("<path>.bak") by the first save over it (Core::
// SaveUserFile); a sub-scene that is not loaded never writes over its existing file. Links read
// from files may form cycles or name missing parents: unloading also queues a listed entity
// whose parent links reach no root, so nothing is left behind and no walk runs forever. Main
// thread only.
#pragma once
#include <string>

#include "core/Types.h"
#include "resources/Resource.h"
#include "scene/EntityList.h"

class Subscene : public Resource {
public:
  // Creates every entity of "Entities" in the world, in file order, under the ids the records
  // hold. A missing or unreadable file, or one without "Entities", creates nothing. The
  // sub-scene loads enabled, and the entities filed into it lose a Zolt::SceneDisabled their
  // records carried: the scene's file decides, and disables the sub-scene after it loaded. True;
  // false only when no scene manager is active (nothing is read then).
  bool Load() override;
  // Queues for destruction (with their descendants, each child before its parent) the listed
  // entities that are roots (no Children), and those whose parent links reach no live root
  // (a missing parent or a cycle); then empties the list. A child whose root lies in another
  // sub-scene is destroyed with that root. Ids whose entity no longer exists are skipped. True.
  bool Unload() override;

  // Writes the file: one record per listed entity that exists, in list order. False when it was
  // not written; a sub-scene that is not loaded refuses (false, logged) to write over its
  // existing file.
  bool Save();
  // When disabled: removes Zolt::SceneDisabled from every listed entity that has it, then marks
  // the sub-scene enabled. Nothing when already enabled.
  void Enable();
  // When enabled: adds Zolt::SceneDisabled to every listed entity that lacks it, then marks the
  // sub-scene disabled. Nothing when already disabled.
  void Disable();

  EntityList entities;    // every entity of the sub-scene, roots and descendants, in filing order
  bool disabled = false;  // true while the sub-scene is disabled

  RTTR_ENABLE(Resource)

};

// Removes the first occurrence of `entity` from the list of sub-scene `subscene` (the following
// ids keep their order), in constant time. True when it was there; false also when `subscene` is
// not a registered sub-scene.
bool RemoveEntityFromSubscene(u64 entity, u64 subscene);
// Appends `entity` to the list of sub-scene `subscene`; nothing when it is not a registered
// sub-scene.
void AddEntityToSubscene(u64 entity, u64 subscene);

// Writes a sub-scene file at `path` with one record per id of `entities` that exists, in list
// order (what Subscene::Save writes for its own list). False (logged) when it was not written.
bool WriteSubsceneFile(const std::string& path, const EntityList& entities);
