// The asset registry: registration with ".meta" sidecars, the load and unload tasks, and the
// waits that run queued jobs. The rules the code keeps are described in ResourceManager.h.
#include "resources/ResourceManager.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "core/FileUtils.h"
#include "core/GUID.h"
#include "core/JsonArchive.h"
#include "core/Log.h"
#include "core/Scheduler.h"
#include "core/UserFile.h"

namespace fs = std::filesystem;

namespace {

// The folder every asset lives below, relative to the working folder.
constexpr const char* kAssetsFolder = "Assets";
// The priority a file without a ".meta" file gets.
constexpr u8 kNewFilePriority = 3;
// The last of the scheduler's priority levels (served last).
constexpr u64 kLowestPriority = Core::Scheduler::kPriorityCount - 1;
ResourceManager* g_ActiveManager = nullptr;  // see ResourceManager::Active

// The keys the resource's own meta fields use: those its WriteMetaFields writes.
std::vector<std::string> OwnMetaKeys(Resource& resource) {
  Core::JsonArchive scratch;
  scratch.GetWriter().StartObject();
  resource.WriteMetaFields(scratch.GetWriter());
  scratch.GetWriter().EndObject();
  std::vector<std::string> keys;
  if (!scratch.LoadFromString(scratch.GetString(), "meta fields")) return keys;
  for (auto m = scratch.GetDocument().MemberBegin(); m != scratch.GetDocument().MemberEnd(); ++m)
    keys.emplace_back(m->name.GetString(), m->name.GetStringLength());
  return keys;
}

}  // namespace

// What a ".meta" file gave.
struct ResourceManager::MetaContent {
  u64 guid = 0;                // its "GUID"; 0 when it has none that can be used
  bool hasPriority = false;    // it has a usable "Priority"
  u64 priority = 0;            // that "Priority", not yet limited to 4
  std::set<u64> dependencies;  // its "Dependencies"
};

ResourceManager::ResourceManager(Core::Scheduler& scheduler) : m_Scheduler(scheduler) {}

ResourceManager::~ResourceManager() {
  HelpUntilZero(loadsInFlight, false);
  if (g_ActiveManager == this) g_ActiveManager = nullptr;
}

ResourceManager* ResourceManager::Active() { return g_ActiveManager; }

void ResourceManager::SetActive(ResourceManager* manager) {
  if (!Core::CheckMainThread("ResourceManager::SetActive")) return;
  g_ActiveManager = manager;
}

// ---- Types and registration ----

void ResourceManager::RegisterType(const ResourceTypeEntry& entry) {
  if (!Core::CheckMainThread("ResourceManager::RegisterType")) return;
  if (entry.extension == nullptr || entry.factory == nullptr) {
    Core::Log::App()->error("A resource type without extension or factory cannot be registered.");
    return;
  }
  types.emplace(entry.extension, &entry);
}

const ResourceTypeEntry* ResourceManager::TypeOfPath(const std::string& path) const {
  const auto it = types.find(Core::GetExtensionString(path));
  return it == types.end() ? nullptr : it->second;
}

std::shared_ptr<Resource> ResourceManager::FindResource(u64 guid) const {
  std::shared_lock<std::shared_mutex> lock(m_RegistryMutex);
  const auto it = resources.find(guid);
  return it == resources.end() ? nullptr : it->second;
}

void ResourceManager::RegisterAssets() {
  if (!Core::CheckMainThread("ResourceManager::RegisterAssets")) return;
  Core::Log::App()->info("Loading resources...");
  WalkAssets(false);
  Core::Log::App()->info("Resources loaded.");
  ScanAssets();
}

void ResourceManager::ScanAssets() { WalkAssets(true); }

void ResourceManager::WalkAssets(bool announce) {
  Core::ForEachFileRecursive(kAssetsFolder, [&](const fs::path& file) {
    const std::string path = Core::ToEnginePath(file);
    if (guidsByPath.count(path) != 0 || TypeOfPath(path) == nullptr) return;
    if (announce) Core::Log::App()->warn("New resource detected at {0}", path);
    Register(path, announce);
  });
}

u64 ResourceManager::RegisterAssetFile(const std::string& path) { return Register(path, false); }

u64 ResourceManager::CreateResource(const std::string& path) { return Register(path, true); }

u64 ResourceManager::NewGuid() const {
  // A random 64-bit number is practically never taken; a few tries cover a system that fails.
  for (int attempt = 0; attempt < 8; ++attempt) {
    Core::GUID id;
    id.Generate();
    if (id.num != 0 && resources.count(id.num) == 0) return id.num;
  }
  return 0;
}

bool ResourceManager::ReadMeta(const std::string& metaPath, Resource& resource, MetaContent& content) {
  const Core::UserFileRead read =
      Core::ReadUserFile(metaPath, Core::FileKinds::Meta, [&](const rapidjson::Document& document) {
        std::vector<std::string> own;
        bool ownKnown = false;
        for (auto m = document.MemberBegin(); m != document.MemberEnd(); ++m) {
          const std::string_view key(m->name.GetString(), m->name.GetStringLength());
          if (key == "Version" || key == "GUID" || key == "Priority" || key == "Dependencies") continue;
          if (!ownKnown) {
            own = OwnMetaKeys(resource);
            ownKnown = true;
          }
          if (std::find(own.begin(), own.end(), key) != own.end()) continue;
          Core::NoteNotTaken("the key \"{0}\" is not one a \".meta\" file has; it is not read", std::string(key));
        }
        const rapidjson::Value* version = Core::JsonArchive::FindMember(document, "Version");
        if (version != nullptr && !version->IsUint()) {
          Core::NoteNotTaken("\"Version\" is {0}, not a version number", Core::JsonKindName(*version));
        }
        const rapidjson::Value* guid = Core::JsonArchive::FindMember(document, "GUID");
        if (guid != nullptr && guid->IsUint64() && guid->GetUint64() != 0) {
          content.guid = guid->GetUint64();
        } else {
          Core::NoteNotTaken("its \"GUID\" is missing or not a GUID; its asset gets a new GUID");
        }
        if (const rapidjson::Value* priority = Core::JsonArchive::FindMember(document, "Priority")) {
          if (!priority->IsUint64()) {
            Core::NoteNotTaken("its \"Priority\" is {0}, not a number from 0 to 4", Core::JsonKindName(*priority));
          } else {
            content.hasPriority = true;
            content.priority = priority->GetUint64();
            if (content.priority > kLowestPriority) {
              Core::NoteNotTaken("it asks for priority {0}; priorities are 0 to 4, so it loads at priority 4",
                                 content.priority);
            }
          }
        }
        if (const rapidjson::Value* dependencies = Core::JsonArchive::FindMember(document, "Dependencies")) {
          if (!dependencies->IsArray()) {
            Core::NoteNotTaken("its \"Dependencies\" is {0}, not a list of GUIDs", Core::JsonKindName(*dependencies));
          } else {
            for (rapidjson::SizeType i = 0; i < dependencies->Size(); ++i) {
              const rapidjson::Value& v = (*dependencies)[i];
              if (v.IsUint64()) {
                content.dependencies.insert(v.GetUint64());
              } else {
                Core::NoteNotTaken("element {0} of its \"Dependencies\" is {1}, not a GUID", i, Core::JsonKindName(v));
              }
            }
          }
        }
        resource.ReadMetaFields(document);
      });
  return read.Taken();
}

u64 ResourceManager::Register(const std::string& path, bool announce) {
  const ResourceTypeEntry* type = TypeOfPath(path);
  if (type == nullptr || guidsByPath.count(path) != 0) {
    if (announce)
      Core::Log::App()->warn("Failed to create resource at the given path \"{0}\".", path);
    return 0;
  }

  std::shared_ptr<Resource> resource = type->factory();
  MetaContent meta;
  const bool hasMeta = ReadMeta(path + ".meta", *resource, meta);
  // A ".meta" file whose GUID cannot be used gives its asset a new one; the file is kept as a
  // backup by the first save over it (Core::SaveUserFile), so the old GUID is never lost.
  const bool hasGuid = hasMeta && meta.guid != 0;
  bool writeMeta = !hasGuid;
  u64 guid = hasGuid ? meta.guid : 0;
  u8 priority = kNewFilePriority;
  if (hasMeta && (meta.hasPriority || hasGuid)) {
    priority = static_cast<u8>(std::min(meta.priority, kLowestPriority));
  }
  if (hasGuid) {
    const auto taken = resources.find(guid);
    if (taken != resources.end()) {
      // Usually an asset copied together with its ".meta" file: the copy becomes an asset of
      // its own instead of silently standing for the original.
      const u64 fresh = NewGuid();
      Core::Log::App()->warn(
          "\"{0}\" has the GUID {1} of \"{2}\" in its \".meta\" file; it gets the new GUID {3}.",
          path, guid, taken->second->path, fresh);
      guid = fresh;
    }
  } else {
    guid = NewGuid();
  }
  if (guid == 0) {
    Core::Log::App()->error("No GUID could be made for \"{0}\"; it is not registered.", path);
    return 0;
  }
  writeMeta = writeMeta || guid != meta.guid;

  resource->guid = guid;
  resource->path = path;
  resource->loaded.store(false);
  resource->priority = priority;
  resource->dependents.store(0);
  // Everything is in place before the resource is published: load tasks may find it at once.
  if (hasMeta) resource->dependencies = std::move(meta.dependencies);
  {
    std::unique_lock<std::shared_mutex> lock(m_RegistryMutex);
    resources.emplace(guid, resource);
    requiredCounts.emplace(guid, 0);
    guidsByPath.emplace(path, guid);
    guidsByExtension[Core::GetExtensionString(path)].insert(guid);
  }
  if (writeMeta) WriteMeta(guid);
  return guid;
}

void ResourceManager::WriteMeta(u64 guid) {
  if (!Core::CheckMainThread("ResourceManager::WriteMeta")) return;
  const std::shared_ptr<Resource> resource = FindResource(guid);
  if (!resource) return;
  const ResourceTypeEntry* type = TypeOfPath(resource->path);
  Core::JsonArchive archive;
  MetaWriter& writer = archive.GetWriter();
  writer.StartObject();
  archive.WriteUint("Version", type != nullptr ? type->metaVersion : 1);
  archive.WriteUint64("GUID", resource->guid);
  archive.WriteUint("Priority", resource->priority);
  writer.Key("Dependencies");
  writer.StartArray();
  for (const u64 dependency : resource->dependencies) writer.Uint64(dependency);
  writer.EndArray();
  resource->WriteMetaFields(writer);
  writer.EndObject();
  // A file that already holds this text is left alone: shutdown writes every ".meta" file, and
  // each save is flushed to disk. Otherwise it is written beside the old file and renamed over
  // it, so a failed save keeps the previous file.
  Core::SaveUserFile(resource->path + ".meta", archive.GetString(), Core::FileKinds::Meta, Core::SaveMode::UnlessSame);
}

// ---- Loading and unloading ----

void ResourceManager::LoadResource(u64 guid, bool asynchronous) {
  std::shared_ptr<Resource> resource;
  {
    std::shared_lock<std::shared_mutex> lock(m_RegistryMutex);
    const auto it = resources.find(guid);
    if (it == resources.end()) return;
    // Taken under the lock, so deletion and renaming (which hold it exclusively) see either no
    // task or a counted one.
    if (it->second->pending.exchange(true, std::memory_order_acq_rel)) return;
    resource = it->second;
  }
  // Only a task holding the mark changes `loaded`, so this reading stays true.
  if (resource->loaded.load(std::memory_order_acquire)) {
    resource->pending.store(false, std::memory_order_release);
    return;
  }
  const bool priorityZero = resource->priority == 0;
  loadsInFlight.fetch_add(1);
  if (priorityZero) priorityZeroLoadsInFlight.fetch_add(1);
  if (!asynchronous) {
    RunLoadTask(resource, false);
    FinishLoad(*resource);
    return;
  }
  if (priorityZero) m_PriorityZeroLoadsQueued.fetch_add(1);
  const u8 jobPriority = static_cast<u8>(std::min<u64>(resource->priority, kLowestPriority));
  auto* job = new Core::Scheduler::CallableJob(Core::Scheduler::JobOptions{0, 2, jobPriority},
                                               [this, resource, priorityZero] {
                                                 if (priorityZero)
                                                   m_PriorityZeroLoadsQueued.fetch_sub(1);
                                                 RunLoadTask(resource, true);
                                                 FinishLoad(*resource);
                                               });
  if (!m_Scheduler.PushJob(job)) {
    Core::Log::App()->error("The load of \"{0}\" could not be queued.", resource->path);
    if (priorityZero) m_PriorityZeroLoadsQueued.fetch_sub(1);
    FinishLoad(*resource);
  }
}

void ResourceManager::RunLoadTask(const std::shared_ptr<Resource>& resource, bool asynchronous) {
  if (!resource->Load()) {
    Core::Log::App()->warn("Resource at \"{0}\" failed to load properly.", resource->path);
    resource->loadFailed.store(true, std::memory_order_release);
    return;
  }
  resource->loadFailed.store(false, std::memory_order_release);
  resource->loaded.store(true, std::memory_order_release);
  for (const u64 dependency : resource->dependencies) {
    const std::shared_ptr<Resource> other = FindResource(dependency);
    if (!other) continue;
    LoadResource(dependency, asynchronous);
    other->dependents.fetch_add(1);
  }
}

void ResourceManager::FinishLoad(Resource& resource) {
  const bool priorityZero = resource.priority == 0;
  resource.pending.store(false, std::memory_order_release);
  if (priorityZero) priorityZeroLoadsInFlight.fetch_sub(1);
  // The last thing a task does with the manager: a waiter may destroy it once this reaches 0.
  loadsInFlight.fetch_sub(1);
}

void ResourceManager::UnloadResource(u64 guid, bool asynchronous) {
  if (!Core::CheckMainThread("ResourceManager::UnloadResource")) return;
  std::shared_ptr<Resource> resource;
  {
    std::shared_lock<std::shared_mutex> lock(m_RegistryMutex);
    const auto it = resources.find(guid);
    if (it == resources.end()) return;
    resource = it->second;
  }
  const i32 dependents = resource->dependents.load();
  if (dependents != 0) {
    Core::Log::App()->warn("Unable to unload resource \"{0}\" with {1} resources dependent on it!",
                           resource->path, dependents);
    return;
  }
  if (!resource->loaded.load(std::memory_order_acquire)) return;
  {
    std::shared_lock<std::shared_mutex> lock(m_RegistryMutex);
    if (resources.count(guid) == 0) return;
    if (resource->pending.exchange(true, std::memory_order_acq_rel)) return;
  }
  if (!resource->loaded.load(std::memory_order_acquire)) {
    resource->pending.store(false, std::memory_order_release);
    return;
  }
  loadsInFlight.fetch_add(1);
  if (!asynchronous) {
    RunUnloadTask(resource);
    FinishUnload(*resource);
    return;
  }
  const u8 jobPriority = static_cast<u8>(std::min<u64>(resource->priority, kLowestPriority));
  auto* job = new Core::Scheduler::CallableJob(Core::Scheduler::JobOptions{0, 2, jobPriority},
                                               [this, resource] {
                                                 RunUnloadTask(resource);
                                                 FinishUnload(*resource);
                                               });
  if (!m_Scheduler.PushJob(job)) {
    Core::Log::App()->error("The unload of \"{0}\" could not be queued.", resource->path);
    FinishUnload(*resource);
  }
}

void ResourceManager::RunUnloadTask(const std::shared_ptr<Resource>& resource) {
  if (!resource->Unload()) {
    Core::Log::App()->warn("Resource at \"{0}\" failed to unload properly.", resource->path);
    return;
  }
  resource->loaded.store(false, std::memory_order_release);
  for (const u64 dependency : resource->dependencies) {
    if (const std::shared_ptr<Resource> other = FindResource(dependency))
      other->dependents.fetch_sub(1);
  }
}

void ResourceManager::FinishUnload(Resource& resource) {
  resource.pending.store(false, std::memory_order_release);
  loadsInFlight.fetch_sub(1);
}

void ResourceManager::LoadAllResources(bool asynchronous) {
  if (!Core::CheckMainThread("ResourceManager::LoadAllResources")) return;
  // A snapshot: a resource's Load may register files, which would invalidate a walk of the map.
  std::vector<u64> managed;
  managed.reserve(resources.size());
  for (const auto& [guid, resource] : resources) {
    const ResourceTypeEntry* type = TypeOfPath(resource->path);
    if (type != nullptr && !type->onDemand) managed.push_back(guid);
  }
  for (const u64 guid : managed) {
    const auto count = requiredCounts.find(guid);
    if (count != requiredCounts.end() && count->second != 0) {
      LoadResource(guid, asynchronous);
    } else {
      UnloadResource(guid, asynchronous);
    }
  }
  HelpUntilZero(priorityZeroLoadsInFlight, true);
}

// ---- Deleting, renaming, shutting down ----

std::shared_ptr<Resource> ResourceManager::ClaimForChange(
    u64 guid, std::unique_lock<std::shared_mutex>& lock) {
  for (;;) {
    lock = std::unique_lock<std::shared_mutex>(m_RegistryMutex);
    const auto it = resources.find(guid);
    if (it == resources.end()) {
      lock.unlock();
      return nullptr;
    }
    if (!it->second->pending.exchange(true, std::memory_order_acq_rel)) return it->second;
    lock.unlock();
    HelpOnce();
  }
}

void ResourceManager::DeleteResource(u64 guid) {
  if (!Core::CheckMainThread("ResourceManager::DeleteResource")) return;
  std::unique_lock<std::shared_mutex> lock;
  const std::shared_ptr<Resource> resource = ClaimForChange(guid, lock);
  if (!resource) return;
  lock.unlock();
  // The mark stays taken until the resource is out of the maps, so no task of it can start.
  if (resource->loaded.load(std::memory_order_acquire)) {
    const i32 dependents = resource->dependents.load();
    if (dependents != 0) {
      Core::Log::App()->warn(
          "Unable to unload resource \"{0}\" with {1} resources dependent on it!", resource->path,
          dependents);
    } else {
      loadsInFlight.fetch_add(1);
      RunUnloadTask(resource);
      loadsInFlight.fetch_sub(1);
    }
  }
  lock.lock();
  const std::string extension = Core::GetExtensionString(resource->path);
  const auto set = guidsByExtension.find(extension);
  if (set != guidsByExtension.end()) set->second.erase(guid);
  const auto byPath = guidsByPath.find(resource->path);
  if (byPath != guidsByPath.end() && byPath->second == guid) guidsByPath.erase(byPath);
  resources.erase(guid);
  lock.unlock();
  resource->pending.store(false, std::memory_order_release);
}

void ResourceManager::RenameResource(const std::string& oldPath, const std::string& newPath) {
  if (!Core::CheckMainThread("ResourceManager::RenameResource")) return;
  const auto byPath = guidsByPath.find(oldPath);
  if (byPath == guidsByPath.end()) return;
  const u64 guid = byPath->second;
  std::unique_lock<std::shared_mutex> lock;
  // A running task reads the path, so the change waits for it.
  const std::shared_ptr<Resource> resource = ClaimForChange(guid, lock);
  if (!resource) return;
  resource->path = newPath;
  guidsByPath.emplace(newPath, guid);
  if (oldPath != newPath) guidsByPath.erase(oldPath);
  resource->pending.store(false, std::memory_order_release);
}

void ResourceManager::Shutdown() {
  if (!Core::CheckMainThread("ResourceManager::Shutdown")) return;
  HelpUntilZero(loadsInFlight, false);
  std::vector<u64> all;
  all.reserve(resources.size());
  for (const auto& [guid, resource] : resources) all.push_back(guid);
  for (const u64 guid : all) {
    const std::shared_ptr<Resource> resource = FindResource(guid);
    const ResourceTypeEntry* type = resource ? TypeOfPath(resource->path) : nullptr;
    if (type != nullptr && !type->onDemand) UnloadResource(guid, true);
  }
  HelpUntilZero(loadsInFlight, false);
  for (const u64 guid : all) WriteMeta(guid);
  std::unordered_map<u64, std::shared_ptr<Resource>> released;
  {
    std::unique_lock<std::shared_mutex> lock(m_RegistryMutex);
    released.swap(resources);
  }
  // The objects not held elsewhere are destroyed here, outside the lock.
}

// ---- Waiting ----

void ResourceManager::HelpOnce() {
  Core::Scheduler::QueuedJob taken = m_Scheduler.PopJob();
  if (taken) {
    Core::Scheduler::RunJob(taken);
  } else {
    std::this_thread::yield();
  }
}

void ResourceManager::HelpUntilZero(const std::atomic<i32>& counter, bool priorityZeroOnly) {
  while (counter.load() != 0) {
    if (priorityZeroOnly && m_PriorityZeroLoadsQueued.load() == 0) {
      // Every priority-0 load has started on some thread: wait for them without taking on
      // other work.
      std::this_thread::yield();
      continue;
    }
    HelpOnce();
  }
}
