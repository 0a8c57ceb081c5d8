// Prefab: the resource of a ".prefab" file: an entity tree saved as a reusable asset. While the
// prefab is loaded the tree exists in the world as its master copy: the root carries
// Zolt::MasterPrefab and every descendant Zolt::MasterPrefabChild, so the standard queries of all
// systems skip it, and it belongs to no sub-scene. Instances are ordinary trees cloned from the
// master (Zolt::EntityManager::CloneEntity); the root of each carries a Zolt::PrefabInstance
// naming the master root.
//
// The file holds the master root's record, then one record per descendant, depth first (each
// entity before its children, siblings in list order), as the world's record writer makes them:
//
//   {"Prefab": [{"ArchetypeSignature": ..., "EntityGUID": ..., "Data": ...}, ...]}
//
// The records keep the ids, so a loaded master has the id it was saved with.
//
// A prefab's file is the user's work, read with Core::ReadUserFile. What loading cannot keep is
// noted: a record skipped in part or whole, a first record that is not the root of the tree, a
// record outside the master's tree (a second master, a child of a missing parent, a child
// parented to itself: such entities are destroyed again), so the first save over a file that was
// not read whole keeps it as a backup ("<path>.bak"). A master whose child links reach entities
// that are not the file's loads no master at all. A prefab without a master writes nothing, so
// saving every prefab at shutdown cannot replace a file with an empty one. Reverting and applying re-attach
// a re-created instance to its old parent, at its old place among its siblings, and keep it in
// its old sub-scene. Main thread only.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "core/Types.h"
#include "resources/Resource.h"

// Folder of the prefabs the user makes.
inline constexpr const char* kPrefabFolder = "Assets/Prefab/";
// Folder of the editor's snapshots of deleted entities, named by a new GUID in decimal.
inline constexpr const char* kTempPrefabFolder = "Assets/Prefab/Temp/";

class Prefab : public Resource {
public:
  // Creates the master tree from the file unless an entity with id `Entity` exists already: the
  // root of the first record's tree becomes `Entity`, the others follow in file order. A missing
  // file or one without records creates nothing. True; false only when no scene manager is active.
  bool Load() override;
  // Saves, then queues the master tree for destruction. True.
  bool Unload() override;

  // Writes the file: the master root's record, then each descendant's, depth first; each
  // descendant first leaves its sub-scene and gets Zolt::MasterPrefabChild (so an entity that
  // was attached under the master since the last save becomes part of the prefab). False, with
  // the file untouched, when the master does not exist (a warning) or the save fails.
  bool Save();

  u64 Entity = 0;  // id of the master root; 0 before the prefab was loaded or created

  RTTR_ENABLE(Resource)

};

// The registered prefab `guid`, or null (with the warning "Failed to fill up resource with
// guid: {0}" when the GUID is not registered; GUID 0 is none, without a warning).
std::shared_ptr<Prefab> GetPrefab(u64 guid);

// Makes a prefab of `entity` and its descendants at folder + name + ".prefab" (`folder` ends
// with "/"; it is created when missing): registers the file, clones the tree as the master,
// saves and loads the prefab, and makes `entity` an instance of it. A path already registered
// returns its GUID and changes nothing. 0 (with a warning) when `name` fails the file-name check
// (Core::IsValidFileName), `entity` does not exist or the path cannot be registered.
u64 CreatePrefab(u64 entity, const std::string& name, const std::string& folder);

// Loads every registered ".prefab" resource (in the registry's set order).
void LoadAllPrefabs();
// Saves every registered ".prefab" resource (each refusing as Prefab::Save does). False when a
// prefab that has its master was not written; a prefab without one keeps its file, which is no
// failure.
bool SaveAllPrefabs();

// Calls `f` with every instance root of prefab `prefab`: the entities whose
// Zolt::PrefabInstance names its master, collected first with the standard exclusions (disabled
// entities, disabled sub-scenes and master trees are not visited), so `f` may change the world.
// Nothing when the prefab is not registered or has no master.
void ForEachPrefabInstance(u64 prefab, const std::function<void(u64)>& f);

// Rebuilds the instance rooted at `instance` from its master: destroys the tree at once, clones
// the master under the same root id, puts it back under its old parent at its old place among
// the siblings (or keeps it top-level), gives it its old world position, and keeps the new tree
// in the sub-scene that listed the old root (under a master tree it becomes part of that master
// instead). Nothing when the entity has no Zolt::PrefabInstance or its master does not exist.
void RevertPrefabInstance(u64 instance);

// Makes the instance rooted at `instance` the new master of its prefab: destroys the master tree
// at once, clones the instance under the master's id (top-level, tagged as a master, at the old
// master's world position), then reverts every other instance of the prefab. The instance keeps
// its id, place and values. The file is written by the next save. Nothing when the entity has no
// Zolt::PrefabInstance or its master does not exist.
void ApplyPrefabInstance(u64 instance);
