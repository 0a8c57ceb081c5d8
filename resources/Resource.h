// The base of every loadable asset: a resource object made by the resource manager when it
// registers a file, identified by the 64-bit GUID of the file's ".meta" sidecar, and loaded and
// unloaded through two virtual operations. The manager owns every resource through a shared
// owner and sets the base fields right after the factory made the object; handles hold weak
// references to it and down-cast with a checked dynamic cast.
//
// Destruction never calls Unload: a derived destructor frees its loaded data itself.
//
// Threads: load and unload tasks run on any thread. `loaded`, `loadFailed`, `dependents` and
// `pending` are atomics because a task writes them while the main thread and other tasks read
// them (two dependents loading on two workers change one dependency's count at once). The other
// fields are set by the manager before the resource is published and change only while no task
// of the resource is queued or running.
#pragma once
#include <atomic>
#include <set>
#include <string>

#include <rapidjson/document.h>
#include <rttr/type>

#include "core/JsonArchive.h"
#include "core/Types.h"

// The writer of ".meta" files: the JSON archive's four-space pretty writer.
using MetaWriter = Core::JsonWriter;

class Resource {
public:
  virtual ~Resource() = default;

  // Reads the file's data into the object; the base reads nothing and returns true.
  virtual bool Load();
  // Frees or writes back the data; the base does nothing and returns true.
  virtual bool Unload();
  // Adds type-specific members to the ".meta" object after the four standard ones; the base adds
  // none.
  virtual void WriteMetaFields(MetaWriter& writer);
  // Reads those members back when the file is registered; the base reads none.
  virtual void ReadMetaFields(const rapidjson::Document& document);

  u64 guid = 0;                     // the resource's GUID (from its ".meta" file)
  std::string path;                 // from the working folder, beginning with "Assets" (UTF-8, "/")
  std::atomic<bool> loaded{false};  // true between a successful Load and a successful Unload
  std::atomic<bool> loadFailed{false};  // the last Load returned false (cleared by a successful one)
  u8 priority = 2;                  // scheduler priority of its load and unload jobs, 0 to 4
  std::atomic<i32> dependents{0};   // number of loaded resources that depend on this one
  std::set<u64> dependencies;       // GUIDs of the resources this one depends on (".meta" file)
  std::atomic<bool> pending{false};  // a load or unload task of this resource is queued or running

  RTTR_ENABLE()
};

// Registers this library's resource classes with the reflection under their reflected names
// (the type names of their rows: "Texture", "Model", "Font"), and the handle and asset
// reference types ("ResourceHandle", "AssetObj"); later calls do nothing. The other subsystems
// register their own resource classes.
void RegisterResourceReflection();
