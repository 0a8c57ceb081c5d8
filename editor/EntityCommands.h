// The undoable edits of the entity structure: delete, duplicate, create, the Static and Disable
// tags, re-parenting, moving between sub-scenes, the sub-scene switches and gizmo moves. Each is
// an ICommand (editor/ICommand.h): build it, hand it to PostCommand, and the history executes it
// at once and undoes and redoes it later, in history order:
//
//   PostCommand(std::make_shared<DeleteEntityCmd>(id));
//   auto link = std::make_shared<LinkParentEntityCmd>(subscene, dropped, parent);
//   link->CollectMovedEntities();  // the selection (or the dropped entity), top-most only
//   PostCommand(link);
//
// Every command acts on the active world and scene manager (SceneManager::Active) and names
// entities and sub-scenes by GUID only. Execute and Undo first check that what they act on still
// exists and return false, changing nothing, when it does not. An entity queued for destruction
// counts as gone (EntityAlive); commands destroy at once (DestroyEntityNow), so an undo in the
// same frame finds the entity gone and brings it back, and nothing is ever made under an id the
// entity table still holds.
//
// Ids stay stable across undo and redo: a deleted entity returns with its whole subtree under
// the old ids, with its parent, place among its siblings, sub-scenes and components (its prefab
// link and UI components included); a duplicate returns under the id of its first run; a created
// entity keeps the id of its first run.
//
// Main thread only (inside the editor's frame).
#pragma once
#include <functional>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/Math.h"
#include "core/Types.h"
#include "ecs/Tags.h"
#include "editor/ICommand.h"
#include "scene/Transform.h"

class SceneManager;

namespace Zolt {
class World;
}  // namespace Zolt

namespace Quor::Editor {

// The entity exists in the active world and is not queued for destruction.
bool EntityAlive(u64 entity);
// The current scene of `scenes` lists the sub-scene.
bool SubSceneExists(SceneManager* scenes, u64 subscene);

// Deletes an entity with its descendants. Execute keeps a record of the subtree (every entity's
// components, as a sub-scene file holds them), the parent, the place among the siblings and each
// entity's sub-scene, then destroys the subtree; Undo makes it again from that record.
class DeleteEntityCmd final : public ICommand {
public:
  explicit DeleteEntityCmd(u64 entity_) : entity(entity_) {}
  // False when the entity is gone.
  bool Execute() override;
  // False when the entity exists (nothing to bring back) or nothing was deleted.
  bool Undo() override;

  u64 entity = 0;  // the deleted entity

private:
  struct Saved {
    u64 id = 0;        // an entity of the subtree (the entity first, parents before children)
    u64 subscene = 0;  // the sub-scene that listed it; 0 for none
  };
  std::string m_Records;       // the subtree's entity records, a JSON array in m_Tree's order
  std::vector<Saved> m_Tree;   // the subtree
  u64 m_Parent = 0;            // the entity's parent; 0 for a root
  u32 m_SiblingIndex = 0;      // how many siblings came before it
};

// Copies an entity with its descendants and places the copy at `position` (world space),
// selected. The copy keeps the id of its first run; its C# objects are its own.
class DuplicateEntityCmd final : public ICommand {
public:
  DuplicateEntityCmd(u64 source_, u64 copy_, const Core::Math::Vec3& position_)
      : source(source_), copy(copy_), position(position_) {}
  // False when the source is gone or the copy's id is held by a live entity.
  bool Execute() override;
  // Destroys the copy; false when it is gone.
  bool Undo() override;

  u64 source = 0;               // the entity copied
  u64 copy = 0;                 // the copy; 0 until the first Execute
  Core::Math::Vec3 position{};  // where the copy goes
};

// Sets or clears a tag: StaticEntityCmd for Zolt::Static, DisableEntityCmd for Zolt::Disabled.
template <typename Tag>
class TagEntityCmd final : public ICommand {
public:
  TagEntityCmd(u64 entity_, bool value_) : entity(entity_), value(value_) {}
  // The tag present when `value`, absent otherwise; false when the entity is gone.
  bool Execute() override { return Apply(value); }
  // The opposite.
  bool Undo() override { return Apply(!value); }

  u64 entity = 0;      // the entity
  bool value = false;  // the tag's state after Execute

private:
  bool Apply(bool present);
};
using StaticEntityCmd = TagEntityCmd<Zolt::Static>;
using DisableEntityCmd = TagEntityCmd<Zolt::Disabled>;

// Creates an entity with a Transform and the components `Extra` (none, MeshRenderer, Camera or
// Light), runs the set-up callback on it and selects it. A redo makes it again under the id of
// the first run, so later commands naming it still find it.
template <typename... Extra>
class CreateEntityCmd final : public ICommand {
public:
  using SetUp = std::function<void(u64 entity)>;
  explicit CreateEntityCmd(SetUp setUp_ = {}) : setUp(std::move(setUp_)) {}
  // False when the id of the first run is held by a live entity.
  bool Execute() override;
  // Destroys the entity; false when it is gone.
  bool Undo() override;

  u64 entity = 0;  // the created entity; 0 until the first Execute
  SetUp setUp;     // called with the new entity; may be empty
};

// What a move changed of one entity, for its undo.
struct MovedEntityRecord {
  bool wasDisabled = false;  // it carried Zolt::Disabled before the move
  u64 formerSubscene = 0;    // the sub-scene that listed it
  u64 formerParent = 0;      // its parent; 0 for a root
};

// The base of the two drop commands: the moved entities are the selection when the dropped
// entity is part of it, else the dropped entity alone, keeping only the top-most of them (a
// selected child goes along with its selected parent).
class MoveEntitiesCmd : public ICommand {
public:
  MoveEntitiesCmd(u64 subscene_, u64 dropped_) : subscene(subscene_), dropped(dropped_) {}
  // Fills `moved` and the former parents (call once, after building the command).
  void CollectMovedEntities();
  // Puts every moved entity back into its former sub-scene and under its former parent, with
  // its Zolt::Disabled as it was; entities that are gone are skipped (false).
  bool Undo() override;

  u64 subscene = 0;                                    // the target sub-scene
  u64 dropped = 0;                                     // the entity the user dropped
  std::set<u64> moved;                                 // the entities moved, in id order
  std::unordered_map<u64, MovedEntityRecord> records;  // per moved entity

protected:
  // Moves `entity` and its descendants into the target sub-scene, detached from its parent;
  // writes its record's former sub-scene and was-disabled flag.
  void MoveOne(u64 entity);
};

// Drops entities onto another entity: each moved entity becomes the new parent's first child,
// in the target sub-scene, and disabled when the parent is. Refused when the new parent is one
// of the moved entities or lies below one (the link would close a cycle).
class LinkParentEntityCmd final : public MoveEntitiesCmd {
public:
  LinkParentEntityCmd(u64 subscene_, u64 dropped_, u64 parent_) : MoveEntitiesCmd(subscene_, dropped_), parent(parent_) {}
  // False, changing nothing, when the dropped entity or the parent is gone, the scene does not
  // list the sub-scene, or the link would close a cycle.
  bool Execute() override;

  u64 parent = 0;  // the new parent
};

// Drops entities onto a sub-scene: each moved entity becomes a root of it.
class MoveEntityToSubsceneCmd final : public MoveEntitiesCmd {
public:
  MoveEntityToSubsceneCmd(u64 subscene_, u64 dropped_) : MoveEntitiesCmd(subscene_, dropped_) {}
  // False when the dropped entity is gone or the scene does not list the sub-scene.
  bool Execute() override;
};

// Makes another sub-scene the one new entities are filed into.
class ChangeActiveSubSceneCmd final : public ICommand {
public:
  // The old one is the current scene's active sub-scene now.
  explicit ChangeActiveSubSceneCmd(u64 newSubscene_);
  // False when the scene does not list the new (or, for Undo, the old) sub-scene.
  bool Execute() override;
  bool Undo() override;

  u64 newSubscene = 0;
  u64 oldSubscene = 0;
};

// Enables or disables a sub-scene (Subscene::Enable and Disable); false when the scene does not
// list it.
class EnableSubSceneCmd final : public ICommand {
public:
  explicit EnableSubSceneCmd(u64 subscene_) : subscene(subscene_) {}
  bool Execute() override;  // enables
  bool Undo() override;     // disables
  u64 subscene = 0;
};
class DisableSubSceneCmd final : public ICommand {
public:
  explicit DisableSubSceneCmd(u64 subscene_) : subscene(subscene_) {}
  bool Execute() override;  // disables
  bool Undo() override;     // enables
  u64 subscene = 0;
};

// A gizmo drag of the selected entities: the transforms before and after. Execute writes the
// after poses, Undo the before poses (world position, rotation and scale, the local ones
// following from the parent). Every entity is checked before any is written: one that is gone
// makes it false with nothing changed.
class GizmoMove final : public ICommand {
public:
  using Poses = std::unordered_map<u64, Transform>;
  GizmoMove(Poses before_, Poses after_) : before(std::move(before_)), after(std::move(after_)) {}
  bool Execute() override { return Apply(after); }
  bool Undo() override { return Apply(before); }

  Poses before;
  Poses after;

private:
  static bool Apply(const Poses& poses);
};

}  // namespace Quor::Editor
