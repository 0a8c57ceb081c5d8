// The entity and sub-scene commands.
#include "editor/EntityCommands.h"

#include <algorithm>
#include <memory>

#include <rapidjson/document.h>

#include "core/JsonArchive.h"
#include "ecs/Archetype.h"
#include "ecs/Entity.h"
#include "ecs/Query.h"
#include "ecs/World.h"
#include "editor/Selection.h"
#include "graphics/Camera.h"
#include "graphics/Light.h"
#include "graphics/MeshRenderer.h"
#include "scene/Children.h"
#include "scene/Hierarchy.h"
#include "scene/Parent.h"
#include "scene/Scene.h"
#include "scene/SceneManager.h"
#include "scene/Subscene.h"
#include "scripting/Script.h"

namespace Quor::Editor {

namespace {

// Carries out the editor's undoable edits of entities and sub-scenes: deleting, duplicating,
// creating, tagging, moving and posing. The commands look up the active world each time they run
// and hold entities by id, so undo and redo can bring an entity back under the id that other
// commands in the history refer to. Several keep what Undo needs while Execute or
// CollectMovedEntities runs, so those must come first. An entity queued for destruction counts as
// gone: EntityAlive tests for that, and FreeQueuedId completes the removal before an id is used
// again. A false result means the edit was refused or not done in full.
Zolt::World* ActiveWorld() { return SceneManager::ActiveWorld(); }

// Destroys a queued entity now, so its id is free again. True when the id is free.
bool FreeQueuedId(Zolt::World& world, u64 id) {
  // Id 0 means that no id is asked for yet, as on a command's first run, so there is nothing to
  // free.
  if (id == 0 || !world.entityManager.EntityExists(id)) return true;
  // An entity still in use is never destroyed to make room; the caller has to give up instead.
  if (EntityAlive(id)) return false;
  world.entityManager.DestroyEntityNow(id);
  return !world.entityManager.EntityExists(id);
}

// The entity's parent, or 0.
u64 ParentOf(Zolt::World& world, u64 id) {
  // Despite its name, Children also holds the entity's own link to its parent, so an entity
  // without the component is a root.
  const Children* links = Zolt::World::GetComponent<Children>(&world, id);
  return links != nullptr ? links->Parent.num : 0;
}

// How many siblings come before `id` under its parent.
u32 SiblingIndex(Zolt::World& world, u64 id) {
  const u64 parent = ParentOf(world, id);
  // Roots have no parent whose children could be counted, so their index is 0.
  if (parent == 0) return 0;
  u32 index = 0;
  bool found = false;
  Hierarchy::ForEachChild(world, parent, [&](u64 child) {
    // Set before the count, so the entity itself is not counted. Among children A, B, C, asking
    // for C counts A and B and gives 2.
    if (child == id) found = true;
    if (!found) ++index;
  });
  return found ? index : 0;
}

// Makes `id` a root whose local pose is its stored world pose (its parent is gone).
void MakeRoot(Zolt::World& world, u64 id) {
  if (Zolt::World::HasComponent<Children>(&world, id)) Zolt::World::RemoveComponent<Children>(&world, id);
  if (Transform* t = Zolt::World::GetComponent<Transform>(&world, id)) {
    // With the parent's part reset to identity, local and world pose are the same thing. Copying
    // the world values into the local ones therefore keeps the entity where it stands.
    t->ParentMatrix = Core::Math::Mat4x4::Identity();
    t->ParentPosition = Core::Math::Vec3(0.0f, 0.0f, 0.0f);
    t->ParentScale = Core::Math::Vec3(1.0f, 1.0f, 1.0f);
    t->ParentRotation = Core::Math::Quaternion();
    t->ParentEulerAngles = Core::Math::Vec3(0.0f, 0.0f, 0.0f);
    t->LocalPosition = t->Position;
    t->LocalScale = t->Scale;
    t->LocalRotation = t->Rotation;
    t->LocalEulerAngles = t->EulerAngles;
    t->MarkAllDirty();
  }
}

// Sets or clears Zolt::Disabled.
void SetDisabled(Zolt::World& world, u64 id, bool disabled) {
  // Looked up first, so a tag is not added twice and a missing one is not removed.
  const bool has = Zolt::World::HasComponent<Zolt::Disabled>(&world, id);
  if (disabled && !has) Zolt::World::AddComponent<Zolt::Disabled>(&world, id);
  if (!disabled && has) Zolt::World::RemoveComponent<Zolt::Disabled>(&world, id);
}

// Moves `id` and then its descendants into `subscene`.
void MoveTreeToSubscene(Zolt::World& world, SceneManager& scenes, u64 id, u64 subscene) {
  scenes.MoveEntityToSubscene(id, subscene);
  Hierarchy::ForEachDescendant(world, id, [&](u64 d) { scenes.MoveEntityToSubscene(d, subscene); });
}

}  // namespace

bool EntityAlive(u64 entity) {
  Zolt::World* world = ActiveWorld();
  if (world == nullptr || entity == 0 || !world->entityManager.EntityExists(entity)) return false;
  // The list of queued entities is shared, so it is read under its mutex. A std::mutex is not
  // recursive: a caller that already holds it must not call this.
  std::lock_guard<std::mutex> lock(world->entityManager.pendingMutex);
  const std::vector<u64>& pending = world->entityManager.pendingDestroy;
  return std::find(pending.begin(), pending.end(), entity) == pending.end();
}

bool SubSceneExists(SceneManager* scenes, u64 subscene) {
  if (scenes == nullptr || subscene == 0) return false;
  const std::shared_ptr<Scene> scene = scenes->GetCurrentScene();
  return scene && scene->subscenes.count(subscene) != 0;
}

// ---- DeleteEntityCmd ----

bool DeleteEntityCmd::Execute() {
  Zolt::World* world = ActiveWorld();
  if (world == nullptr || !EntityAlive(entity)) return false;
  SceneManager* scenes = SceneManager::Active();
  // A redo runs Execute again, so the tree from the earlier run is dropped first.
  m_Tree.clear();
  // The entity comes first and its descendants after it, each with its own sub-scene, since a tree
  // may be spread over several.
  m_Tree.push_back({entity, scenes != nullptr ? scenes->SubsceneOf(entity) : 0});
  Hierarchy::ForEachDescendant(*world, entity, [&](u64 d) {
    m_Tree.push_back({d, scenes != nullptr ? scenes->SubsceneOf(d) : 0});
  });
  // Parent and position have to be read while the entity is still linked.
  m_Parent = ParentOf(*world, entity);
  m_SiblingIndex = SiblingIndex(*world, entity);
  Core::JsonArchive archive;
  Core::JsonWriter& writer = archive.GetWriter();
  // One array with an object per entity, in the order of m_Tree.
  writer.StartArray();
  for (const Saved& saved : m_Tree) {
    writer.StartObject();
    world->WriteEntity(saved.id, archive);
    writer.EndObject();
  }
  writer.EndArray();
  m_Records = archive.GetString();
  // The last step, because the records, links and sub-scenes above can only be read while the
  // entity exists.
  world->entityManager.DestroyEntityNow(entity);
  return true;
}

bool DeleteEntityCmd::Undo() {
  Zolt::World* world = ActiveWorld();
  // Refused while the id is in use, since restoring would make a second entity under it.
  if (world == nullptr || m_Tree.empty() || EntityAlive(entity)) return false;
  // Entities of the tree may still be queued for destruction; they are removed now so that the
  // records can be read back under their old ids.
  for (const Saved& saved : m_Tree) FreeQueuedId(*world, saved.id);
  rapidjson::Document records;
  records.Parse(m_Records.c_str(), m_Records.size());
  if (records.HasParseError() || !records.IsArray()) return false;
  for (rapidjson::SizeType i = 0; i < records.Size(); ++i) {
    u64 id = 0;
    world->entityManager.ReadEntity(records[i], id);
  }
  if (!world->entityManager.EntityExists(entity)) return false;
  // The entity's own link names its old siblings: it is linked again from scratch.
  if (Children* links = Zolt::World::GetComponent<Children>(world, entity)) {
    links->Parent = 0;
    links->Previous = 0;
    links->Next = 0;
  }
  // The safe starting point if the old parent is gone: the entity then stays a root at its stored
  // world pose.
  MakeRoot(*world, entity);
  if (m_Parent != 0 && EntityAlive(m_Parent) && Hierarchy::SetParent(*world, m_Parent, entity)) {
    // Counts on SetParent linking the entity as the first child. With an old index of 2 and
    // siblings A, B, D, two moves down put it between B and D. If there are fewer siblings now,
    // the loop stops at the end.
    for (u32 i = 0; i < m_SiblingIndex; ++i) {
      if (!Hierarchy::MoveDown(*world, entity)) break;
    }
  }
  if (SceneManager* scenes = SceneManager::Active()) {
    for (const Saved& saved : m_Tree) {
      // 0 means the entity had no sub-scene, or there was no scene manager, when it was deleted.
      if (saved.subscene != 0 && world->entityManager.EntityExists(saved.id)) {
        scenes->MoveEntityToSubscene(saved.id, saved.subscene);
      }
    }
  }
  return true;
}

// ---- DuplicateEntityCmd ----

bool DuplicateEntityCmd::Execute() {
  Zolt::World* world = ActiveWorld();
  if (world == nullptr || !EntityAlive(source)) return false;
  // On a redo `copy` still holds the id from the first run. It is freed and asked for again, so
  // that later commands in the history still find their entity.
  if (!FreeQueuedId(*world, copy)) return false;
  const u64 made = world->entityManager.CloneEntity(source, copy);
  if (made == 0) return false;
  copy = made;
  if (Transform* t = Zolt::World::GetComponent<Transform>(world, copy)) t->SetPosition(position);
  SelectEntity(copy);
  // The copy's scripts get C# objects of their own (a clone's slots alias the source's).
  const auto ownObjects = [world](u64 id) {
    if (Script* script = Zolt::World::GetComponent<Script>(world, id)) {
      for (ScriptBase& slot : script->Scripts) {
        // A slot without an object is cleared rather than recreated, so an empty slot stays empty.
        if (slot.Instance.object != nullptr) {
          slot.Instance.Recreate();
        } else {
          slot.Instance.ClearObject();
        }
      }
    }
  };
  ownObjects(copy);
  // The clone includes the children, and their script slots need the same treatment.
  Hierarchy::ForEachDescendant(*world, copy, ownObjects);
  return true;
}

bool DuplicateEntityCmd::Undo() {
  Zolt::World* world = ActiveWorld();
  if (world == nullptr || !EntityAlive(copy)) return false;
  // `copy` is left as it is, because Execute asks for the same id on a redo.
  world->entityManager.DestroyEntityNow(copy);
  return true;
}

// ---- Tags ----

template <typename Tag>
bool TagEntityCmd<Tag>::Apply(bool present) {
  Zolt::World* world = ActiveWorld();
  if (world == nullptr || !EntityAlive(entity)) return false;
  if (present) {
    Zolt::World::AddComponent<Tag>(world, entity);
  } else {
    Zolt::World::RemoveComponent<Tag>(world, entity);
  }
  return true;
}

// The template's body is in this source file, so other files can link only against the tags
// instantiated here. A new tag needs its own line.
template class TagEntityCmd<Zolt::Static>;
template class TagEntityCmd<Zolt::Disabled>;

// ---- CreateEntityCmd ----

template <typename... Extra>
bool CreateEntityCmd<Extra...>::Execute() {
  Zolt::World* world = ActiveWorld();
  // `entity` is 0 on the first run and the earlier id on a redo, which is freed here if it is
  // still queued.
  if (world == nullptr || !FreeQueuedId(*world, entity)) return false;
  Zolt::Archetype* base = world->entityManager.GetBaseArchetype();
  if (base == nullptr) return false;
  const u64 made = base->CreateEntity(entity);
  if (made == 0) return false;
  entity = made;
  Zolt::World::AddComponent<Transform>(world, entity);
  (Zolt::World::AddComponent<Extra>(world, entity), ...);
  // Called once all components are there, so it can fill them in. It runs again on each redo and
  // must give the same result then.
  if (setUp) setUp(entity);
  SelectEntity(entity);
  return true;
}

template <typename... Extra>
bool CreateEntityCmd<Extra...>::Undo() {
  Zolt::World* world = ActiveWorld();
  if (world == nullptr || !EntityAlive(entity)) return false;
  world->entityManager.DestroyEntityNow(entity);
  return true;
}

// With no extra types the entity gets just a Transform; the other three add one component to it.
template class CreateEntityCmd<>;
template class CreateEntityCmd<MeshRenderer>;
template class CreateEntityCmd<Camera>;
template class CreateEntityCmd<Light>;

// ---- Moves ----

void MoveEntitiesCmd::CollectMovedEntities() {
  moved.clear();
  records.clear();
  Zolt::World* world = ActiveWorld();
  if (world == nullptr) return;
  using Selected = Zolt::Query<Zolt::Components<const Zolt::Entity>, Zolt::Tags<Tag_Selected>, Zolt::NoExclusions>;
  bool droppedSelected = false;
  if (Selected* query = world->entityManager.GetQuery<Selected>()) {
    query->ForEach([&](const Zolt::Entity& e) {
      moved.insert(e.id);
      if (e.id == dropped) droppedSelected = true;
    });
  }
  // Dragging an entity outside the selection moves that entity alone and leaves the selected ones
  // where they are.
  if (!droppedSelected) {
    moved.clear();
    moved.insert(dropped);
  }
  // Noted before any move, as MoveOne cuts the link to the parent.
  for (const u64 id : moved) records[id].formerParent = ParentOf(*world, id);
  if (moved.size() < 2) return;
  // Only the top-most: an entity whose ancestor moves goes along with it.
  for (auto it = moved.begin(); it != moved.end();) {
    bool below = false;
    u64 up = ParentOf(*world, *it);
    // Climbs until a moved ancestor, a root or kMaxLinks steps, so that a loop in the links cannot
    // hang the editor. With A, its child B and B's child C selected, C is dropped even if B has
    // gone from the set already, because the climb goes on to A.
    for (u32 steps = 0; up != 0 && steps < Hierarchy::kMaxLinks && !below; ++steps) {
      below = moved.count(up) != 0;
      up = ParentOf(*world, up);
    }
    if (below) {
      records.erase(*it);
      // Erasing invalidates the iterator, so the loop carries on from the one that erase returns.
      it = moved.erase(it);
    } else {
      ++it;
    }
  }
}

// The callers have to make sure that the world and the scene manager exist. The entity ends up as
// a root in `subscene`, and its record gets the sub-scene and disabled state from before.
void MoveEntitiesCmd::MoveOne(u64 entity) {
  Zolt::World* world = ActiveWorld();
  SceneManager* scenes = SceneManager::Active();
  MovedEntityRecord& record = records[entity];
  if (ParentOf(*world, entity) != 0) Hierarchy::Unparent(*world, entity);
  Hierarchy::ForEachDescendant(*world, entity, [&](u64 d) { scenes->MoveEntityToSubscene(d, subscene); });
  record.formerSubscene = scenes->MoveEntityToSubscene(entity, subscene);
  // Read before LinkParentEntityCmd may disable the entity, so that Undo can restore the real
  // former state.
  record.wasDisabled = Zolt::World::HasComponent<Zolt::Disabled>(world, entity);
}

bool MoveEntitiesCmd::Undo() {
  Zolt::World* world = ActiveWorld();
  SceneManager* scenes = SceneManager::Active();
  if (world == nullptr || scenes == nullptr) return false;
  bool result = true;
  for (const u64 e : moved) {
    if (!EntityAlive(e)) {
      // An entity that is gone makes the result false, but the others are still put back.
      result = false;
      continue;
    }
    const MovedEntityRecord record = records[e];
    if (ParentOf(*world, e) != 0) Hierarchy::Unparent(*world, e);
    if (record.formerSubscene != 0) MoveTreeToSubscene(*world, *scenes, e, record.formerSubscene);
    // If the former parent no longer exists, the entity stays a root.
    if (record.formerParent != 0 && EntityAlive(record.formerParent)) {
      Hierarchy::SetParent(*world, record.formerParent, e);
    }
    SetDisabled(*world, e, record.wasDisabled);
  }
  return result;
}

bool LinkParentEntityCmd::Execute() {
  Zolt::World* world = ActiveWorld();
  SceneManager* scenes = SceneManager::Active();
  // SubSceneExists is false for a null scene manager, so this test also covers the one MoveOne
  // uses.
  if (world == nullptr || !EntityAlive(dropped) || !EntityAlive(parent) || !SubSceneExists(scenes, subscene)) {
    return false;
  }
  // Under itself or one of its own descendants: refused before anything changes.
  for (const u64 e : moved) {
    // Checked for all entities in a loop of its own, so that a refusal leaves none of them moved.
    if (e == parent || Hierarchy::IsAncestor(*world, e, parent)) return false;
  }
  const bool parentDisabled = Zolt::World::HasComponent<Zolt::Disabled>(world, parent);
  for (const u64 e : moved) {
    if (!EntityAlive(e)) continue;
    MoveOne(e);
    Hierarchy::SetParent(*world, parent, e);
    // An entity put under a disabled parent becomes disabled too; an enabled parent leaves its
    // state alone.
    if (parentDisabled) SetDisabled(*world, e, true);
  }
  return true;
}

bool MoveEntityToSubsceneCmd::Execute() {
  Zolt::World* world = ActiveWorld();
  SceneManager* scenes = SceneManager::Active();
  if (world == nullptr || !EntityAlive(dropped) || !SubSceneExists(scenes, subscene)) return false;
  for (const u64 e : moved) {
    // MoveOne unparents the entity first, so it arrives in the new sub-scene as a root with its
    // descendants.
    if (EntityAlive(e)) MoveOne(e);
  }
  return true;
}

// ---- Sub-scenes ----

ChangeActiveSubSceneCmd::ChangeActiveSubSceneCmd(u64 newSubscene_) : newSubscene(newSubscene_) {
  SceneManager* scenes = SceneManager::Active();
  const std::shared_ptr<Scene> scene = scenes != nullptr ? scenes->GetCurrentScene() : nullptr;
  // Taken when the command is made, so running Execute again on a redo cannot overwrite it. With
  // no scene it is 0, which SubSceneExists rejects, and Undo then returns false.
  oldSubscene = scene ? scene->activeSubscene : 0;
}

namespace {

bool SetActiveSubscene(u64 subscene) {
  SceneManager* scenes = SceneManager::Active();
  if (!SubSceneExists(scenes, subscene)) return false;
  // No null check is needed: SubSceneExists has just found the sub-scene in the current scene.
  scenes->GetCurrentScene()->activeSubscene = subscene;
  return true;
}

bool SetSubsceneEnabled(u64 guid, bool enabled) {
  if (!SubSceneExists(SceneManager::Active(), guid)) return false;
  const std::shared_ptr<Subscene> subscene = GetSubscene(guid);
  // Being listed in the scene does not promise an object, so the lookup is checked as well.
  if (!subscene) return false;
  if (enabled) {
    subscene->Enable();
  } else {
    subscene->Disable();
  }
  return true;
}

}  // namespace

bool ChangeActiveSubSceneCmd::Execute() { return SetActiveSubscene(newSubscene); }
bool ChangeActiveSubSceneCmd::Undo() { return SetActiveSubscene(oldSubscene); }
// Enabling and disabling undo each other, so these commands need to keep nothing but the
// sub-scene.
bool EnableSubSceneCmd::Execute() { return SetSubsceneEnabled(subscene, true); }
bool EnableSubSceneCmd::Undo() { return SetSubsceneEnabled(subscene, false); }
bool DisableSubSceneCmd::Execute() { return SetSubsceneEnabled(subscene, false); }
bool DisableSubSceneCmd::Undo() { return SetSubsceneEnabled(subscene, true); }

// ---- GizmoMove ----

bool GizmoMove::Apply(const Poses& poses) {
  Zolt::World* world = ActiveWorld();
  if (world == nullptr) return false;
  // All entities are checked before the first one is changed, so a false result means that no pose
  // was applied.
  for (const auto& [id, pose] : poses) {
    if (!EntityAlive(id) || !Zolt::World::HasComponent<Transform>(world, id)) return false;
  }
  for (const auto& [id, pose] : poses) {
    // Not tested for null, because the loop above has made sure that each entity has a Transform.
    Transform* t = Zolt::World::GetComponent<Transform>(world, id);
    t->SetPosition(pose.Position);
    t->SetRotation(pose.Rotation);
    t->SetScale(pose.Scale);
  }
  return true;
}

}  // namespace Quor::Editor
