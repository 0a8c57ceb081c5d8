// Loading, unloading, saving, enabling and disabling sub-scenes, and the filing of entities
// into them (see Subscene.h).
#include "scene/Subscene.h"

#include <unordered_map>
#include <vector>

#include "core/FileUtils.h"
#include "core/JsonArchive.h"
#include "core/Log.h"
#include "core/Scheduler.h"
#include "core/UserFile.h"
#include "ecs/Tags.h"
#include "ecs/World.h"
#include "resources/ResourceManager.h"
#include "scene/Children.h"
#include "scene/Hierarchy.h"
#include "scene/Scene.h"
#include "scene/SceneManager.h"

namespace {

constexpr const char* kEntitiesKey = "Entities";

// True when the parent links above `id` end at a live entity without a parent. False when a
// link names a missing entity or the links come back on themselves or never end (a cycle read
// from a file): such an entity is destroyed by no root. Every entity walked is remembered in
// `known` with its answer, so one unload walks each link once however deep its hierarchies are.
bool ReachesRoot(Zolt::World& world, u64 id, std::unordered_map<u64, bool>& known) {
  std::vector<u64> path;  // the entities walked, each marked "no" until the answer is known
  u64 current = id;
  bool reaches = false;
  for (u32 steps = 0; steps < Quor::Hierarchy::kMaxLinks; ++steps) {
    if (const auto found = known.find(current); found != known.end()) {
      reaches = found->second;  // an earlier answer, or a cycle back into this walk
      break;
    }
    const Quor::Children* links = Zolt::World::GetComponent<Quor::Children>(&world, current);
    if (links == nullptr) {
      reaches = true;  // a root
      break;
    }
    known.emplace(current, false);
    path.push_back(current);
    current = links->Parent.num;
    if (!world.entityManager.EntityExists(current)) break;
  }
  for (const u64 walked : path) known[walked] = reaches;
  return reaches;
}

// Notes every entity of `ids` whose parent links loop.
void NoteParentCycles(Zolt::World& world, const std::vector<u64>& ids) {
  for (const u64 id : ids) {
    if (Quor::Hierarchy::InParentCycle(world, id)) {
      Core::NoteNotTaken("the parent links of entity {0} form a cycle", id);
    }
  }
}

// The registered sub-scene `guid`, or null, without warnings.
std::shared_ptr<Subscene> FindQuietly(u64 guid) {
  ResourceManager* resources = SceneManager::ActiveResources();
  return resources != nullptr && guid != 0
             ? std::dynamic_pointer_cast<Subscene>(resources->FindResource(guid))
             : nullptr;
}

}  // namespace

bool Subscene::Load() {
  if (!Core::CheckMainThread("Subscene::Load")) return false;
  Zolt::World* world = SceneManager::ActiveWorld();
  if (world == nullptr) {
    Core::Log::App()->error("Sub-scene \"{0}\" cannot load: no scene manager is active", path);
    return false;
  }
  // A loaded sub-scene starts enabled; its scene's file disables it (Scene::Load). So the flag
  // of an earlier load never outlives the unload.
  disabled = false;
  Core::ReadUserFile(path, Core::FileKinds::Subscene, [&](const rapidjson::Value& root) {
    Core::NoteUnknownKeys(root, {kEntitiesKey}, "the root object");
    const rapidjson::Value* list = Core::JsonArchive::FindMember(root, kEntitiesKey);
    if (list == nullptr) return;
    if (!list->IsArray()) {
      Core::NoteNotTaken("\"{0}\" is {1}, not an array; no entity is loaded", kEntitiesKey,
                         Core::JsonKindName(*list));
      return;
    }
    const std::size_t before = entities.size();
    for (rapidjson::SizeType i = 0; i < list->Size(); ++i) {
      u64 id = 0;
      // A record skipped in part or whole would be lost by the next save.
      if (!world->entityManager.ReadEntity((*list)[i], id)) {
        Core::NoteNotTaken("record {0} of \"{1}\" was not read whole", i, kEntitiesKey);
      }
    }
    const std::vector<u64> all = entities.ToVector();
    NoteParentCycles(*world, std::vector<u64>(all.begin() + static_cast<std::ptrdiff_t>(std::min(before, all.size())),
                                              all.end()));
  });
  // Records keep every tag, Zolt::SceneDisabled too; whether the entities are disabled is the
  // scene's to say, so the tag follows the flag from here on.
  for (const u64 id : entities) {
    if (Zolt::World::HasComponent<Zolt::SceneDisabled>(world, id)) {
      Zolt::World::RemoveComponent<Zolt::SceneDisabled>(world, id);
    }
  }
  return true;
}

bool Subscene::Unload() {
  if (!Core::CheckMainThread("Subscene::Unload")) return false;
  if (Zolt::World* world = SceneManager::ActiveWorld()) {
    Zolt::EntityManager& manager = world->entityManager;
    std::unordered_map<u64, bool> known;  // which walked entities reach a root
    for (const u64 id : entities) {
      if (!manager.EntityExists(id)) continue;
      if (!Zolt::World::HasComponent<Quor::Children>(world, id) || !ReachesRoot(*world, id, known)) {
        manager.DestroyEntity(id);
      }
    }
  }
  entities.clear();
  return true;
}

bool Subscene::Save() {
  if (!Core::CheckMainThread("Subscene::Save")) return false;
  if (!loaded && Core::PathExists(path)) {
    Core::Log::App()->error(
        "Sub-scene \"{0}\" is not loaded, so it does not hold the file's entities; not saved",
        path);
    return false;
  }
  return WriteSubsceneFile(path, entities);
}

bool WriteSubsceneFile(const std::string& path, const EntityList& entities) {
  if (!Core::CheckMainThread("WriteSubsceneFile")) return false;
  Zolt::World* world = SceneManager::ActiveWorld();
  if (world == nullptr) {
    Core::Log::App()->error("Sub-scene \"{0}\" cannot save: no scene manager is active", path);
    return false;
  }
  Core::JsonArchive archive;
  Core::JsonWriter& writer = archive.GetWriter();
  writer.StartObject();
  writer.Key(kEntitiesKey);
  writer.StartArray();
  for (const u64 id : entities) {
    if (!world->entityManager.EntityExists(id)) continue;
    writer.StartObject();
    world->WriteEntity(id, archive);
    writer.EndObject();
  }
  writer.EndArray();
  writer.EndObject();
  return archive.SaveToFile(path, Core::FileKinds::Subscene);
}

void Subscene::Enable() {
  if (!Core::CheckMainThread("Subscene::Enable")) return;
  if (!disabled) return;
  if (Zolt::World* world = SceneManager::ActiveWorld()) {
    for (const u64 id : entities) {
      if (Zolt::World::HasComponent<Zolt::SceneDisabled>(world, id)) {
        Zolt::World::RemoveComponent<Zolt::SceneDisabled>(world, id);
      }
    }
  }
  disabled = false;
}

void Subscene::Disable() {
  if (!Core::CheckMainThread("Subscene::Disable")) return;
  if (disabled) return;
  if (Zolt::World* world = SceneManager::ActiveWorld()) {
    for (const u64 id : entities) {
      if (world->entityManager.EntityExists(id) &&
          !Zolt::World::HasComponent<Zolt::SceneDisabled>(world, id)) {
        Zolt::World::AddComponent<Zolt::SceneDisabled>(world, id);
      }
    }
  }
  disabled = true;
}

bool RemoveEntityFromSubscene(u64 entity, u64 subscene) {
  const std::shared_ptr<Subscene> target = FindQuietly(subscene);
  if (!target) return false;
  return target->entities.Remove(entity);
}

void AddEntityToSubscene(u64 entity, u64 subscene) {
  if (const std::shared_ptr<Subscene> target = FindQuietly(subscene)) {
    target->entities.push_back(entity);
  }
}
