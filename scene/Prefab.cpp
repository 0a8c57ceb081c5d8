// Prefabs: loading and saving master trees, making prefabs from entities, and reverting and
// applying instances (see Prefab.h).
#include "scene/Prefab.h"

#include <filesystem>
#include <system_error>
#include <unordered_set>
#include <vector>

#include "core/FileUtils.h"
#include "core/JsonArchive.h"
#include "core/Log.h"
#include "core/Scheduler.h"
#include "core/UserFile.h"
#include "ecs/Entity.h"
#include "ecs/Query.h"
#include "ecs/Tags.h"
#include "ecs/World.h"
#include "resources/ResourceManager.h"
#include "scene/Children.h"
#include "scene/Hierarchy.h"
#include "scene/SceneManager.h"
#include "scene/Subscene.h"
#include "scene/Transform.h"

namespace {

constexpr const char* kPrefabKey = "Prefab";
constexpr const char* kExtension = ".prefab";

using InstanceQuery =
    Zolt::Query<Zolt::Components<const Zolt::Entity, const Zolt::PrefabInstance>>;

// The roots whose Zolt::PrefabInstance names `master`, except `except`, with the standard
// exclusions, collected before anyone changes the world.
std::vector<u64> InstancesOf(Zolt::World& world, u64 master, u64 except) {
  std::vector<u64> ids;
  InstanceQuery* query = world.entityManager.GetQuery<InstanceQuery>();
  if (query == nullptr || master == 0) return ids;
  query->ForEach([&](const Zolt::Entity& entity, const Zolt::PrefabInstance& instance) {
    if (instance.Entity.num == master && entity.id != except) ids.push_back(entity.id);
  });
  return ids;
}

// `root` and its descendants, depth first.
std::vector<u64> TreeOf(Zolt::World& world, u64 root) {
  std::vector<u64> tree{root};
  Quor::Hierarchy::ForEachDescendant(world, root, [&](u64 id) { tree.push_back(id); });
  return tree;
}

// Takes the states of one scene and one editor session off a new master tree: a master made
// from a selected entity, or from one in a disabled sub-scene, would otherwise hand the
// selection or the disabling to every instance cloned from it.
void DropSessionTags(Zolt::World& world, const std::vector<u64>& tree) {
  for (const u64 id : tree) {
    if (Zolt::World::HasComponent<Tag_Selected>(&world, id)) {
      Zolt::World::RemoveComponent<Tag_Selected>(&world, id);
    }
    if (Zolt::World::HasComponent<Zolt::SceneDisabled>(&world, id)) {
      Zolt::World::RemoveComponent<Zolt::SceneDisabled>(&world, id);
    }
  }
}

// The world position of the entity's Transform; false when it has none.
bool WorldPosition(Zolt::World& world, u64 id, Core::Math::Vec3& position) {
  const Quor::Transform* t = Zolt::World::GetComponent<Quor::Transform>(&world, id);
  if (t == nullptr) return false;
  position = t->Position;
  return true;
}

// Stores a world position as the Transform setter does (the local one follows the parent).
void SetWorldPosition(Zolt::World& world, u64 id, const Core::Math::Vec3& position) {
  if (Quor::Transform* t = Zolt::World::GetComponent<Quor::Transform>(&world, id)) {
    t->SetPosition(position);
  }
}

// Where an instance root sits, so that its re-created tree goes back there.
struct Place {
  u64 parent = 0;                      // its parent; 0 for a top-level entity
  u32 index = 0;                       // its place among the parent's children, from 0
  u64 subscene = 0;                    // the sub-scene of the current scene listing it; 0 for none
  bool hasPosition = false;            // it has a Transform
  Core::Math::Vec3 position{0, 0, 0};  // its world position
};

Place PlaceOf(Zolt::World& world, SceneManager* scenes, u64 id) {
  Place place;
  if (const Quor::Children* links = Zolt::World::GetComponent<Quor::Children>(&world, id)) {
    place.parent = links->Parent.num;
    // Count the siblings before it (bounded: the links may come from a file).
    u64 previous = links->Previous.num;
    while (previous != 0 && place.index < Quor::Hierarchy::kMaxLinks) {
      const Quor::Children* p = Zolt::World::GetComponent<Quor::Children>(&world, previous);
      if (p == nullptr || p->Parent.num != place.parent) break;
      ++place.index;
      previous = p->Previous.num;
    }
  }
  place.subscene = scenes != nullptr ? scenes->SubsceneOf(id) : 0;
  place.hasPosition = WorldPosition(world, id, place.position);
  return place;
}

// Puts the re-created tree at `root` back where the old one was.
void Restore(Zolt::World& world, SceneManager* scenes, u64 root, const Place& place) {
  if (place.parent != 0 && world.entityManager.EntityExists(place.parent) &&
      Quor::Hierarchy::SetParent(world, place.parent, root)) {
    for (u32 i = 0; i < place.index; ++i) {
      if (!Quor::Hierarchy::MoveDown(world, root)) break;
    }
  }
  if (place.hasPosition) SetWorldPosition(world, root, place.position);

  const std::vector<u64> tree = TreeOf(world, root);
  const bool underMaster =
      place.parent != 0 &&
      (Zolt::World::HasComponent<Zolt::MasterPrefab>(&world, place.parent) ||
       Zolt::World::HasComponent<Zolt::MasterPrefabChild>(&world, place.parent));
  if (underMaster) {
    // A nested instance of a master tree is part of that master (which takes it out of every
    // sub-scene through the scene manager's handlers).
    for (const u64 id : tree) Zolt::World::AddComponent<Zolt::MasterPrefabChild>(&world, id);
    return;
  }
  if (scenes == nullptr) return;
  // The clone was filed into the active sub-scene; the tree belongs where the old one was.
  for (const u64 id : tree) {
    scenes->RemoveEntityFromSubscenes(id);
    if (place.subscene != 0) AddEntityToSubscene(id, place.subscene);
  }
  const std::shared_ptr<Subscene> subscene =
      place.subscene != 0 && scenes->context.resources != nullptr
          ? std::dynamic_pointer_cast<Subscene>(scenes->context.resources->FindResource(place.subscene))
          : nullptr;
  if (subscene && subscene->disabled) {
    for (const u64 id : tree) Zolt::World::AddComponent<Zolt::SceneDisabled>(&world, id);
  }
}

// The master root named by the instance's Zolt::PrefabInstance when both exist and the instance
// is not inside that master's tree; else 0.
u64 MasterOf(Zolt::World& world, u64 instance) {
  const Zolt::PrefabInstance* link =
      Zolt::World::GetComponent<Zolt::PrefabInstance>(&world, instance);
  if (link == nullptr) return 0;
  const u64 master = link->Entity.num;
  if (master == 0 || master == instance || !world.entityManager.EntityExists(master)) return 0;
  if (Quor::Hierarchy::IsAncestor(world, master, instance)) {
    Core::Log::App()->warn("Entity {0} is an instance inside the tree of its own master {1}",
                           instance, master);
    return 0;
  }
  return master;
}

// The ids a record names in "EntityGUID" (0 for one that asks for a new id), or none.
std::vector<u64> RecordIds(const rapidjson::Value& record) {
  std::vector<u64> ids;
  const rapidjson::Value* value = Core::JsonArchive::FindMember(record, "EntityGUID");
  if (value == nullptr) {
    ids.push_back(0);
  } else if (value->IsUint64()) {
    ids.push_back(value->GetUint64());
  } else if (value->IsArray()) {
    for (const rapidjson::Value& each : value->GetArray()) {
      if (each.IsUint64()) ids.push_back(each.GetUint64());
    }
  }
  return ids;
}

// Reads the records of a prefab file into `world`; the master root's id, or 0 when no master
// could be made (every entity made is then destroyed again). What is not kept is noted.
u64 ReadPrefabFile(Zolt::World& world, const rapidjson::Value& root) {
  Zolt::EntityManager& entities = world.entityManager;
  Core::NoteUnknownKeys(root, {kPrefabKey}, "the root object");
  const rapidjson::Value* list = Core::JsonArchive::FindMember(root, kPrefabKey);
  if (list == nullptr) return 0;
  if (!list->IsArray()) {
    Core::NoteNotTaken("\"{0}\" is {1}, not an array; it loads no master", kPrefabKey, Core::JsonKindName(*list));
    return 0;
  }
  if (list->Empty()) return 0;

  std::vector<u64> made;            // every entity the records made, in file order
  std::vector<rapidjson::SizeType> recordOf;  // the record each of them came from
  for (rapidjson::SizeType i = 0; i < list->Size(); ++i) {
    const rapidjson::Value& record = (*list)[i];
    std::vector<u64> wanted = RecordIds(record);
    std::vector<bool> existed(wanted.size());
    for (std::size_t k = 0; k < wanted.size(); ++k) existed[k] = wanted[k] != 0 && entities.EntityExists(wanted[k]);
    u64 id = 0;
    if (!entities.ReadEntity(record, id)) Core::NoteNotTaken("record {0} of \"{1}\" was not read whole", i, kPrefabKey);
    if (wanted.size() == 1 && wanted[0] == 0) wanted[0] = id;
    for (std::size_t k = 0; k < wanted.size(); ++k) {
      if (wanted[k] == 0 || existed[k] || !entities.EntityExists(wanted[k])) continue;
      made.push_back(wanted[k]);
      recordOf.push_back(i);
    }
    if (i == 0 && made.empty()) {
      // Without its root the descendants would be orphans; none is made.
      Core::NoteNotTaken("the master record cannot be read; it loads no master");
      return 0;
    }
  }
  const std::unordered_set<u64> fromFile(made.begin(), made.end());
  auto destroyAll = [&] {
    for (const u64 id : made) {
      if (entities.EntityExists(id)) entities.DestroyEntity(id);
    }
  };

  // The master is the root of the first record's tree: normally that entity itself.
  u64 master = made.front();
  for (u32 steps = 0; steps < Quor::Hierarchy::kMaxLinks; ++steps) {
    const Quor::Children* links = Zolt::World::GetComponent<Quor::Children>(&world, master);
    if (links == nullptr || fromFile.count(links->Parent.num) == 0 || links->Parent.num == made.front()) break;
    master = links->Parent.num;
  }
  if (master != made.front()) {
    Core::NoteNotTaken("the first record (entity {0}) is not the root of the tree; its root {1} is the master",
                       made.front(), master);
  }
  const std::vector<u64> tree = TreeOf(world, master);
  for (const u64 id : tree) {
    if (fromFile.count(id) != 0) continue;
    // Saving this tree would take an entity of the scene into the prefab.
    Core::NoteNotTaken("the links of the master's tree reach entity {0}, which is not in the file; it loads no master",
                       id);
    destroyAll();
    return 0;
  }
  const std::unordered_set<u64> inTree(tree.begin(), tree.end());
  for (std::size_t k = 0; k < made.size(); ++k) {
    if (inTree.count(made[k]) != 0) continue;
    Core::NoteNotTaken("entity {0} of record {1} is not in the tree of the master {2}; it is not kept", made[k],
                       recordOf[k], master);
    entities.DestroyEntity(made[k]);
  }
  return master;
}

// The registered resource `guid` as a prefab; null when it is not registered (with the handle's
// warning when `warn`) or is of another kind.
std::shared_ptr<Prefab> FindPrefab(u64 guid, bool warn) {
  ResourceManager* resources = SceneManager::ActiveResources();
  if (guid == 0 || resources == nullptr) return nullptr;
  const std::shared_ptr<Resource> resource = resources->FindResource(guid);
  if (!resource && warn) Core::Log::App()->warn("Failed to fill up resource with guid: {0}", guid);
  return std::dynamic_pointer_cast<Prefab>(resource);
}

// The registered ".prefab" GUIDs.
std::vector<u64> AllPrefabs() {
  std::vector<u64> guids;
  ResourceManager* resources = SceneManager::ActiveResources();
  if (resources == nullptr) return guids;
  const auto it = resources->guidsByExtension.find(kExtension);
  if (it != resources->guidsByExtension.end()) guids.assign(it->second.begin(), it->second.end());
  return guids;
}

}  // namespace

bool Prefab::Load() {
  if (!Core::CheckMainThread("Prefab::Load")) return false;
  Zolt::World* world = SceneManager::ActiveWorld();
  if (world == nullptr) {
    Core::Log::App()->error("Prefab \"{0}\" cannot load: no scene manager is active", path);
    return false;
  }
  Zolt::EntityManager& entities = world->entityManager;
  if (Entity != 0 && entities.EntityExists(Entity)) return true;  // the master is there

  Core::ReadUserFile(path, Core::FileKinds::Prefab,
                     [&](const rapidjson::Value& root) { Entity = ReadPrefabFile(*world, root); });
  return true;
}

bool Prefab::Unload() {
  if (!Core::CheckMainThread("Prefab::Unload")) return false;
  Save();
  if (Zolt::World* world = SceneManager::ActiveWorld()) {
    if (Entity != 0 && world->entityManager.EntityExists(Entity)) {
      world->entityManager.DestroyEntity(Entity);
    }
  }
  return true;
}

bool Prefab::Save() {
  if (!Core::CheckMainThread("Prefab::Save")) return false;
  Zolt::World* world = SceneManager::ActiveWorld();
  if (world == nullptr) {
    Core::Log::App()->error("Prefab \"{0}\" cannot save: no scene manager is active", path);
    return false;
  }
  if (Entity == 0 || !world->entityManager.EntityExists(Entity)) {
    // Nothing to write; a prefab that never had a master is not worth a line.
    if (loaded && Entity != 0) {
      Core::Log::App()->warn("Prefab \"{0}\" has lost its master entity {1}; its file is kept",
                             path, Entity);
    }
    return false;
  }
  SceneManager* scenes = SceneManager::Active();
  Core::JsonArchive archive;
  Core::JsonWriter& writer = archive.GetWriter();
  writer.StartObject();
  writer.Key(kPrefabKey);
  writer.StartArray();
  writer.StartObject();
  world->WriteEntity(Entity, archive);
  writer.EndObject();
  Quor::Hierarchy::ForEachDescendant(*world, Entity, [&](u64 id) {
    if (scenes != nullptr) scenes->RemoveEntityFromSubscenes(id);
    Zolt::World::AddComponent<Zolt::MasterPrefabChild>(world, id);
    writer.StartObject();
    world->WriteEntity(id, archive);
    writer.EndObject();
  });
  writer.EndArray();
  writer.EndObject();
  return archive.SaveToFile(path, Core::FileKinds::Prefab);
}

std::shared_ptr<Prefab> GetPrefab(u64 guid) { return FindPrefab(guid, true); }

u64 CreatePrefab(u64 entity, const std::string& name, const std::string& folder) {
  if (!Core::CheckMainThread("CreatePrefab")) return 0;
  Zolt::World* world = SceneManager::ActiveWorld();
  ResourceManager* resources = SceneManager::ActiveResources();
  if (world == nullptr || resources == nullptr) {
    Core::Log::App()->error("Cannot make prefab \"{0}\": no scene manager is active", name);
    return 0;
  }
  std::string problem;
  if (!Core::IsValidFileName(name, &problem)) {
    Core::Log::App()->warn("Cannot make a prefab named \"{0}\": {1}", name, problem);
    return 0;
  }
  const std::string path = folder + name + kExtension;
  if (const auto it = resources->guidsByPath.find(path); it != resources->guidsByPath.end()) {
    return it->second;
  }
  Zolt::EntityManager& entities = world->entityManager;
  if (!entities.EntityExists(entity)) {
    Core::Log::App()->warn("Cannot make prefab \"{0}\": entity {1} does not exist", path, entity);
    return 0;
  }
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  const u64 guid = resources->CreateResource(path);
  const std::shared_ptr<Prefab> prefab = FindPrefab(guid, false);
  if (!prefab) return 0;  // the registry has logged why

  const u64 master = entities.CloneEntity(entity);
  if (master == 0) {
    Core::Log::App()->error("Prefab \"{0}\": entity {1} could not be copied", path, entity);
    return guid;
  }
  prefab->Entity = master;
  Zolt::World::AddComponent<Zolt::MasterPrefab>(world, master);
  DropSessionTags(*world, TreeOf(*world, master));
  prefab->Save();
  resources->LoadResource(guid, false);  // only marks it loaded: the master exists
  Zolt::World::AddComponent<Zolt::PrefabInstance>(world, entity);
  if (auto* instance = Zolt::World::GetComponent<Zolt::PrefabInstance>(world, entity)) {
    instance->Entity = master;
  }
  return guid;
}

void LoadAllPrefabs() {
  if (!Core::CheckMainThread("LoadAllPrefabs")) return;
  ResourceManager* resources = SceneManager::ActiveResources();
  if (resources == nullptr) return;
  for (const u64 guid : AllPrefabs()) resources->LoadResource(guid, false);
}

bool SaveAllPrefabs() {
  if (!Core::CheckMainThread("SaveAllPrefabs")) return false;
  Zolt::World* world = SceneManager::ActiveWorld();
  bool saved = true;
  for (const u64 guid : AllPrefabs()) {
    const std::shared_ptr<Prefab> prefab = FindPrefab(guid, false);
    if (!prefab) continue;
    // A prefab without a master (never loaded, or its master lost) keeps its file: no failure.
    const bool hasMaster = world != nullptr && prefab->Entity != 0 && world->entityManager.EntityExists(prefab->Entity);
    if (!prefab->Save() && hasMaster) saved = false;
  }
  return saved;
}

void ForEachPrefabInstance(u64 prefab, const std::function<void(u64)>& f) {
  if (!Core::CheckMainThread("ForEachPrefabInstance")) return;
  Zolt::World* world = SceneManager::ActiveWorld();
  const std::shared_ptr<Prefab> resource = FindPrefab(prefab, true);
  if (world == nullptr || !resource) return;
  for (const u64 id : InstancesOf(*world, resource->Entity, 0)) f(id);
}

void RevertPrefabInstance(u64 instance) {
  if (!Core::CheckMainThread("RevertPrefabInstance")) return;
  Zolt::World* world = SceneManager::ActiveWorld();
  if (world == nullptr) return;
  const u64 master = MasterOf(*world, instance);
  if (master == 0) return;
  SceneManager* scenes = SceneManager::Active();
  const Place place = PlaceOf(*world, scenes, instance);
  // At once, so that the instance's id is free for the new tree.
  world->entityManager.DestroyEntityNow(instance);
  const u64 root = world->entityManager.CloneEntity(master, instance);
  if (root == 0) {
    Core::Log::App()->error("Instance {0} could not be rebuilt from its master {1}", instance,
                            master);
    return;
  }
  Restore(*world, scenes, root, place);
}

void ApplyPrefabInstance(u64 instance) {
  if (!Core::CheckMainThread("ApplyPrefabInstance")) return;
  Zolt::World* world = SceneManager::ActiveWorld();
  if (world == nullptr) return;
  const u64 master = MasterOf(*world, instance);
  if (master == 0) return;
  Core::Math::Vec3 position{0, 0, 0};
  const bool hasPosition = WorldPosition(*world, master, position);
  world->entityManager.DestroyEntityNow(master);
  const u64 root = world->entityManager.CloneEntity(instance, master);
  if (root == 0) {
    Core::Log::App()->error("Instance {0} could not be copied as the master {1}", instance,
                            master);
    return;
  }
  Zolt::World::RemoveComponent<Zolt::PrefabInstance>(world, root);
  Zolt::World::AddComponent<Zolt::MasterPrefab>(world, root);
  const std::vector<u64> tree = TreeOf(*world, root);
  for (std::size_t i = 1; i < tree.size(); ++i) {
    Zolt::World::AddComponent<Zolt::MasterPrefabChild>(world, tree[i]);
  }
  DropSessionTags(*world, tree);
  if (hasPosition) SetWorldPosition(*world, root, position);
  for (const u64 other : InstancesOf(*world, master, instance)) RevertPrefabInstance(other);
}
