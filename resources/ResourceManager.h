// ResourceManager: the engine's asset registry. It knows every file below "Assets" whose
// extension is a registered resource type, gives each a resource object with a stable 64-bit
// GUID kept in a JSON sidecar (the file's path followed by ".meta"), and loads and unloads the
// objects by use:
// - count-managed types (models, textures, scripts, sounds, fonts, clips, controllers) are loaded
//   while a live ResourceHandle refers to them and unloaded when none does; LoadAllResources
//   turns the handles' required counts into loads and unloads;
// - on-demand types (scenes, sub-scenes, prefabs, behaviour trees, blackboards) are loaded and
//   unloaded by their users only.
// Loads and unloads run at once on the calling thread or as scheduler jobs of group 2 at the
// resource's priority. A resource loads before the resources it depends on, and a resource that
// loaded resources depend on is not unloaded.
//
// The ".meta" file is one JSON object, four-space indented, members in this order:
//   {
//       "Version": 1,
//       "GUID": 18446744073709551615,
//       "Priority": 3,
//       "Dependencies": []
//   }
// GUIDs are unsigned 64-bit numbers; dependencies are written in ascending order. ".meta" files
// are read with Core::ReadUserFile and saved with Core::SaveUserFile (beside it, then renamed, so
// a failed write keeps the previous file); one that already holds the text is not written again.
//
// What registration does with the files users copy, edit or break:
// - two files whose ".meta" files hold one GUID (an asset copied with its sidecar): the second
//   gets a new GUID, its ".meta" file is rewritten and a warning names both files;
// - a ".meta" file that is not read whole (not valid JSON, not a regular file, an unknown or
//   misspelt key, a "GUID" that is missing, zero or not an unsigned 64-bit number, a "Priority"
//   or "Dependencies" of the wrong kind, a priority above 4): what can be read is taken (a usable
//   GUID stays the asset's GUID, a priority above 4 loads at 4), what cannot is noted, and the
//   first save over the file keeps it as a backup beside it ("Wood.tex.meta.bak", then ".bak2",
//   ...). An asset whose GUID cannot be read gets a new one at once. When no backup name is free
//   the file is never written over.
//
// Threads: LoadResource and FindResource may be called on any thread (a load task loads its
// resource's dependencies through LoadResource); every other operation runs on the main thread
// only, and debug builds refuse, with an error naming it, a call from another thread. Load and
// unload tasks run on any thread; they read `resources` under the registry lock, which the main
// thread holds exclusively while it changes the maps. A resource has at most one task queued or running (its pending mark); deleting
// or renaming a resource first waits for that task. Every wait (LoadAllResources, Shutdown, the
// destructor, deletion, renaming) runs queued jobs on the waiting thread instead of only spinning,
// so the loads finish even when no worker is free.
#pragma once
#include <atomic>
#include <memory>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "core/Scheduler.h"
#include "core/Types.h"
#include "resources/Resource.h"
#include "resources/ResourceTypes.h"

class ResourceManager {
public:
  // An empty manager whose asynchronous loads go to `scheduler`.
  explicit ResourceManager(Core::Scheduler& scheduler = Core::Scheduler::GetInstance());
  // Waits for the tasks still in flight (they hold the manager), then releases every resource;
  // stops being the active manager if it is.
  ~ResourceManager();
  ResourceManager(const ResourceManager&) = delete;
  ResourceManager& operator=(const ResourceManager&) = delete;

  // The manager that handles and asset references use (the engine's); null when none is set.
  static ResourceManager* Active();
  // Makes `manager` the active one (null: none).
  static void SetActive(ResourceManager* manager);

  // Enters one row into `types`; an extension already entered keeps its first row. The row must
  // outlive the manager. The engine enters the rows of every subsystem at start-up
  // (engine/ResourceTypeTable.h).
  void RegisterType(const ResourceTypeEntry& entry);

  // The start-up registration: logs "Loading resources...", registers every file below "Assets"
  // (as RegisterAssetFile does), logs "Resources loaded.", then runs ScanAssets. A missing or
  // unreadable "Assets" folder registers nothing (the file walk logs it).
  void RegisterAssets();
  // Registers one file as CreateResource does, but silently skips a path already registered or
  // with an unregistered extension (returning 0).
  u64 RegisterAssetFile(const std::string& path);
  // Registers one file (a path from the working folder, "/"-separated, as the folder walk gives
  // it) and returns its GUID, or 0 when the path is already registered or its extension is not a
  // registered type (logging "Failed to create resource at the given path \"{0}\".").
  u64 CreateResource(const std::string& path);
  // Writes the resource's ".meta" file (unless it already holds that text); an unregistered GUID
  // writes nothing.
  void WriteMeta(u64 guid);
  // Registers every file below "Assets" that is new and has a registered extension, logging
  // "New resource detected at {0}" before each.
  void ScanAssets();

  // Loads the resource unless it is loaded or a task of it is queued or running: at once on this
  // thread, or as a job at the resource's priority. Then loads its dependencies (ascending GUIDs,
  // the same way) and raises their dependents counts. An unregistered GUID does nothing. Any
  // thread (load tasks call it for dependencies).
  void LoadResource(u64 guid, bool asynchronous);
  // Unloads the resource if it is loaded, no loaded resource depends on it (otherwise logs
  // "Unable to unload resource \"{0}\" with {1} resources dependent on it!") and no task of it is
  // queued or running: at once or as a job. Lowers its dependencies' dependents counts; the
  // dependencies themselves stay loaded.
  void UnloadResource(u64 guid, bool asynchronous);
  // Loads every count-managed resource whose required count is not zero and unloads every other
  // one, then waits (running queued jobs) until no priority-0 load is in flight. Loads of other
  // priorities may still be queued or running when it returns.
  void LoadAllResources(bool asynchronous);
  // Forgets a resource, unloading it first when it is loaded. The files on disk are not touched.
  // Its required count entry stays.
  void DeleteResource(u64 guid);
  // Moves a registered resource to `newPath` (the caller renames the files on disk). The resource
  // keeps its GUID, type set and ".meta" content. An unregistered old path changes nothing.
  void RenameResource(const std::string& oldPath, const std::string& newPath);
  // Finishes every task, unloads the count-managed resources, writes every ".meta" file and
  // releases every resource object.
  void Shutdown();

  // The registered resource of `guid`, or null. Any thread.
  std::shared_ptr<Resource> FindResource(u64 guid) const;
  // The type row of a path's extension (exact match), or null.
  const ResourceTypeEntry* TypeOfPath(const std::string& path) const;

  // The fields others read (on the main thread; load tasks reach `resources` only through
  // FindResource).
  std::unordered_map<std::string, const ResourceTypeEntry*> types;  // extension -> row
  std::unordered_map<u64, std::shared_ptr<Resource>> resources;     // the owner of every resource
  std::unordered_map<u64, i32> requiredCounts;  // live handles per GUID (changed by handles)
  std::unordered_map<std::string, std::unordered_set<u64>> guidsByExtension;  // GUIDs per type
  std::unordered_map<std::string, u64> guidsByPath;  // every registered path -> its GUID
  std::atomic<i32> loadsInFlight{0};                 // loads and unloads queued or running
  std::atomic<i32> priorityZeroLoadsInFlight{0};     // loads of priority-0 resources in flight

private:
  // What a ".meta" file gave.
  struct MetaContent;

  // Registers `path`; `announce` logs the refusal warning.
  u64 Register(const std::string& path, bool announce);
  // Reads the ".meta" file at `metaPath` into `content` and the type's own members into
  // `resource` (Core::ReadUserFile); false when it is missing or cannot be read at all. What it
  // cannot take is noted, so the first save over it keeps it as a backup.
  bool ReadMeta(const std::string& metaPath, Resource& resource, MetaContent& content);
  // A new GUID that is neither 0 nor registered; 0 when the system makes none.
  u64 NewGuid() const;
  // Walks "Assets" and registers every new file of a registered type; `announce` logs
  // "New resource detected at {0}" before each.
  void WalkAssets(bool announce);

  // Tasks. The caller holds the resource's pending mark and has counted the task in flight.
  void RunLoadTask(const std::shared_ptr<Resource>& resource, bool asynchronous);
  void RunUnloadTask(const std::shared_ptr<Resource>& resource);
  void FinishLoad(Resource& resource);
  void FinishUnload(Resource& resource);

  // Runs one queued job on this thread, or yields when there is none.
  void HelpOnce();
  // Runs queued jobs until `counter` is 0. With `priorityZeroOnly` it takes jobs only while a
  // priority-0 load is queued, so a slow load of another priority does not hold the caller.
  void HelpUntilZero(const std::atomic<i32>& counter, bool priorityZeroOnly);
  // Takes the pending mark of the resource of `guid` while holding the registry lock
  // exclusively, waiting (and helping) while a task of it is in flight. Null when the GUID is
  // not registered; the lock is held on return otherwise.
  std::shared_ptr<Resource> ClaimForChange(u64 guid, std::unique_lock<std::shared_mutex>& lock);

  Core::Scheduler& m_Scheduler;                   // where asynchronous tasks go
  mutable std::shared_mutex m_RegistryMutex;      // exclusive while the main thread changes maps
  std::atomic<i32> m_PriorityZeroLoadsQueued{0};  // priority-0 load jobs queued, not yet started
};
